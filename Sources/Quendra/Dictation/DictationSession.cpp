#include "Sources/Quendra/Dictation/DictationSession.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Dictation/WakeListening.hpp"
#include "Sources/Quendra/ReadAloud/Speaker.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

DictationSession::DictationSession(Services services)
    : s_(std::move(services)),
      transcriptions_(s_.dispatcher.makeSerialQueue("Quendra.dictation.transcribe")),
      selectionQueue_(s_.dispatcher.makeSerialQueue("Quendra.selection")),
      self_(std::make_shared<DictationSession*>(this)) {}

DictationSession::~DictationSession() {
    *self_ = nullptr;
    for (auto* timer : {&liveTimer, &micWait, &paragraphTimer, &pendingFinish}) timer->invalidate();
}

std::atomic<bool>& DictationSession::dictationBusy() {
    static std::atomic<bool> busy{false};
    return busy;
}

void DictationSession::setState(DictationState next) {
    auto previous = state;
    state = next;
    refreshBar(previous);
}

void DictationSession::returnToRest() { setState(modelReady() ? DictationState::idle() : DictationState::loading()); }

void DictationSession::setModelReady(bool ready) {
    if (state.isAtRest() && (state.value == DictationState::Case::idle) != ready) returnToRest();
}

std::optional<appkit::RunningApplication>& DictationSession::targetApp() { return s_.delivery.targetApp; }

void DictationSession::markStartedByLink(Date receivedAt) {
    startedByLink = true;
    linkReceivedAt = receivedAt;
}

bool DictationSession::modelReady() const { return s_.modelReady && s_.modelReady(); }

DictationSession::Date DictationSession::now() const { return s_.dispatcher.clock().now(); }

double DictationSession::secondsSince(Date moment) const {
    return std::chrono::duration<double>(now() - moment).count();
}

bool DictationSession::readingGoesOn() const { return s_.speaker.isReading() || waitingRead.has_value(); }

std::optional<std::string> DictationSession::targetName() const {
    const auto& target = s_.delivery.targetApp;
    return target ? target->localizedName : std::nullopt;
}

std::string DictationSession::hotkeySymbol() const {
    return !s_.hearsKeys || s_.hearsKeys() ? s_.settings.hotkey.get().symbol() : std::string();
}

MicRouter::WakeState DictationSession::wakeState() const { return wakeListening(s_.settings, s_.router); }

void DictationSession::hideBarUnlessOutcome() {
    if (!s_.bar.showsOutcome()) s_.bar.hide();
}

void DictationSession::rememberLastText(const std::string& text) {
    lastText = text;
    lastTextCancelled = false;
    ++lastTextVersion;
}

void DictationSession::showNoticeLayout(const std::optional<appkit::RunningApplication>& app) {
    s_.bar.showRecording(app ? app->localizedName : std::nullopt, hotkeySymbol(), false, std::nullopt, std::nullopt,
                         [] { return 0.0f; });
    s_.bar.showAppIcon(barIcon(app));
}

void DictationSession::showNotice(const std::string& text) {
    if (state != DictationState::idle() || !s_.settings.showOverlay.get()) return;
    showNoticeLayout(s_.workspace.frontmostApplication());
    s_.bar.finish(DictationBar::Outcome(DictationBar::Outcome::Kind::notice, text));
}

std::optional<appkit::Image> DictationSession::barIcon(const std::optional<appkit::RunningApplication>& app) const {
    return app ? s_.workspace.applicationIcon(*app, 32) : std::nullopt;
}

void DictationSession::cancelPendingFinish() {
    pendingFinish.invalidate();
    pendingFinish = {};
    finishPending = false;
}

void DictationSession::transcribeInBackground(std::vector<float> samples,
                                              std::function<void(DictationSession&, std::string)> done) {
    auto& mainLoop = s_.dispatcher.mainLoop();
    transcriptions_->post([weak = std::weak_ptr(self_), transcribe = s_.transcribe, &mainLoop,
                           samples = std::move(samples), done = std::move(done)] {
        std::string text;
        try {
            if (transcribe) text = transcribe(samples);
        } catch (...) {
            text.clear();  // a failed recognition reads as nothing heard
        }
        mainLoop.post([weak, text = std::move(text), done] {
            auto self = weak.lock();
            if (self && *self) done(**self, text);
        });
    });
}

}  // namespace quendra
