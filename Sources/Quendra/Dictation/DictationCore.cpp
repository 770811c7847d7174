#include "Sources/Quendra/Dictation/DictationCore.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

DictationCore::DictationCore(Services services)
    : s_(std::move(services)),
      transcriptions_(s_.dispatcher.makeSerialQueue("Quendra.dictation.transcribe")),
      selectionQueue_(s_.dispatcher.makeSerialQueue("Quendra.selection")),
      alive_(std::make_shared<char>()) {}

DictationCore::~DictationCore() {
    alive_.reset();
    pendingFinish.invalidate();
}

std::atomic<bool>& DictationCore::dictationBusy() {
    static std::atomic<bool> busy{false};
    return busy;
}

void DictationCore::setState(DictationState next) {
    auto previous = state;
    state = next;
    if (stateChanged) stateChanged(previous);
}

void DictationCore::returnToRest() { setState(modelReady() ? DictationState::idle() : DictationState::loading()); }

void DictationCore::setModelReady(bool ready) {
    if (state.isAtRest() && (state.value == DictationState::Case::idle) != ready) returnToRest();
}

bool DictationCore::modelReady() const { return hooks.modelReady && hooks.modelReady(); }

bool DictationCore::languageModelAvailable() const { return hooks.languageModelAvailable && hooks.languageModelAvailable(); }

DictationCore::Date DictationCore::now() const { return s_.dispatcher.clock().now(); }

double DictationCore::secondsSince(Date moment) const { return std::chrono::duration<double>(now() - moment).count(); }

std::optional<appkit::RunningApplication>& DictationCore::targetApp() { return s_.delivery.targetApp; }

std::optional<std::string> DictationCore::targetName() const {
    const auto& target = s_.delivery.targetApp;
    return target ? target->localizedName : std::nullopt;
}

std::string DictationCore::appNameForMessages() const {
    if (auto name = targetName()) return *name;
    if (auto front = s_.workspace.frontmostApplication(); front && front->localizedName) return *front->localizedName;
    return s_.workspace.frontWindowName().value_or("unknown");
}

std::string DictationCore::hotkeyName() const {
    if (!hooks.hearsKeys || hooks.hearsKeys()) return s_.settings.hotkey.get().compactName();
    return hooks.desktopShortcutKey ? hooks.desktopShortcutKey() : std::string();
}

bool DictationCore::keyIsTheDesktops() const {
    return hooks.hearsKeys && !hooks.hearsKeys() && !hotkeyName().empty();
}

std::string DictationCore::handsFreeNote() const {
    if (!hooks.hearsKeys || hooks.hearsKeys())
        return "Hands-free — tap " + s_.settings.hotkey.get().compactName() + " to finish, double-tap or Esc to cancel";
    const std::string key = hotkeyName();
    if (!key.empty()) return "Hands-free — tap " + key + " to finish, double-tap to cancel";
    // The links alone: a key bound to them may be held (start on its press, stop on its release) or
    // tapped (toggle), which nothing here can tell apart.
    return "Recording — your shortcut ends it (quendra://stop or quendra://toggle)";
}

void DictationCore::hideBarUnlessOutcome() {
    if (!s_.bar.showsOutcome()) s_.bar.hide();
}

void DictationCore::showNoticeLayout(const std::optional<appkit::RunningApplication>& app) {
    s_.bar.showRecording(app ? app->localizedName : std::nullopt, hotkeyName(), false, std::nullopt, std::nullopt,
                         [] { return 0.0f; });
    s_.bar.showAppIcon(barIcon(app));
}

std::optional<appkit::Image> DictationCore::barIcon(const std::optional<appkit::RunningApplication>& app) const {
    return app ? s_.workspace.applicationIcon(*app, 32) : std::nullopt;
}

void DictationCore::showNotice(const std::string& text) {
    if (state != DictationState::idle() || !s_.settings.showOverlay.get()) return;
    showNoticeLayout(s_.workspace.frontmostApplication());
    s_.bar.finish(DictationBar::Outcome(DictationBar::Outcome::Kind::notice, text));
}

void DictationCore::showStatusNote(std::string note) {
    s_.delivery.statusNote = std::move(note);
    updateMenu();
}

void DictationCore::clearStatusNote() {
    if (!modelReady()) return;
    s_.delivery.statusNote.reset();
    updateMenu();
}

std::optional<std::string>& DictationCore::statusNote() { return s_.delivery.statusNote; }

const std::optional<std::string>& DictationCore::statusNote() const { return s_.delivery.statusNote; }

void DictationCore::updateMenu() {
    if (hooks.updateMenu) hooks.updateMenu();
}

void DictationCore::rememberLastText(const std::string& text) {
    lastText = text;
    lastTextCancelled = false;
    ++lastTextVersion;
}

void DictationCore::cancelPendingFinish() {
    pendingFinish.invalidate();
    pendingFinish = {};
    finishPending = false;
}

void DictationCore::markStartedByLink(Date receivedAt) {
    startedByLink = true;
    linkReceivedAt = receivedAt;
}

void DictationCore::transcribeInBackground(std::vector<float> samples, std::function<void(std::string)> done) {
    auto& mainLoop = s_.dispatcher.mainLoop();
    transcriptions_->post([alive = std::weak_ptr(alive_), transcribe = s_.transcribe, &mainLoop,
                           samples = std::move(samples), done = std::move(done)] {
        std::string text;
        try {
            if (transcribe) text = transcribe(samples);
        } catch (...) {
            text.clear();  // a failed recognition reads as nothing heard
        }
        mainLoop.post([alive, text = std::move(text), done] {
            if (!alive.expired()) done(text);
        });
    });
}

std::function<void()> DictationCore::whileAlive(std::function<void()> work) const {
    return [alive = std::weak_ptr(alive_), work = std::move(work)] {
        if (!alive.expired()) work();
    };
}

}  // namespace quendra
