/*
 * Turns link addresses into calls on the dictation control, the settings' listening switch and the
 * application delegate. handleLinks reads, screens and dispatches each link; a start goes on to
 * dictateFromLink, a stop to stopFromLink, and a toggle to one of them by the current state. Three
 * pieces of state last between links: the last other application seen in front, the order of
 * starts and stops, and whether a repeated start has been logged.
 */
#include "Sources/Quendra/Shell/LinkRouter.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/LinkCommand.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/AppDelegate.hpp"
#include "Sources/Quendra/Shell/DictationControl.hpp"
#include "Sources/Quendra/Shell/LinkSender.hpp"

namespace quendra {
namespace {

constexpr double kSecondBringBackSeconds = 0.4;

// Gives "?" both when there is no application and when it has no name, so log lines can always be
// formed.
std::string nameOf(const std::optional<appkit::RunningApplication>& app) {
    return app && app->localizedName ? *app->localizedName : "?";
}

}  // namespace

LinkRouter::LinkRouter(Desktop desktop, Settings& settings, AppDelegate& delegate, DictationControl& dictation)
    : desktop_(std::move(desktop)), settings_(settings), delegate_(delegate), dictation_(dictation) {
    activations_ = desktop_.workspace.notificationCenter().addObserver(
        appkit::workspaceDidActivateApplicationNotification, [this](const foundation::Notification& notification) {
            if (auto* app = notification.value<appkit::RunningApplication>(appkit::workspaceApplicationKey))
                otherAppActivated(*app);
        });
}

void LinkRouter::otherAppActivated(const appkit::RunningApplication& app) {
    // This application's own activations are skipped, so opening its window does not overwrite the
    // application used before it.
    if (app.processIdentifier == desktop_.ownProcessIdentifier) return;
    if (!LinkCommand::isFromOtherApp(app.bundleIdentifier, app.activationPolicy == appkit::ActivationPolicy::regular))
        return;
    lastOtherApp_ = app;
}

void LinkRouter::handleLinks(const std::vector<std::string>& urls, std::optional<int32_t> senderProcess,
                             std::optional<int64_t> invokedAt) {
    using Kind = LinkCommand::Kind;
    for (const auto& url : urls) {
        // A link that cannot be read is logged and passed over; the links after it still run.
        auto command = LinkCommand::fromURL(url);
        if (!command) {
            appLog("link ignored: " + LinkCommand::scheme(url).value_or("?") + " link with an unknown command");
            continue;
        }
        const bool recording = dictation_.state().isRecording();
        // Cleared by the first readable link seen outside a recording, so the next recording logs
        // its own first repeat. This must stand before the test below, which would otherwise use
        // the note of an earlier recording.
        if (!recording) repeatedStartNoted_ = false;
        // A key held down repeats its start: the first repeat is logged, the others change nothing.
        if (command->kind == Kind::start && recording && repeatedStartNoted_) continue;
        // This application's own identifier lets linkSender pass over it and go on to the parent
        // that sent the link.
        auto self = desktop_.workspace.runningApplication(desktop_.ownProcessIdentifier);
        auto sender = linkSender(senderProcess, desktop_.processes, desktop_.workspace,
                                 self ? self->bundleIdentifier : std::nullopt);
        const std::string raw(command->rawValue());
        // Depends on the command, not on the state: a browser's toggle is refused even when it
        // would stop a recording, while its stop goes through.
        if (command->opensMicrophone() && sender && isWebBrowserSender(*sender)) {
            appLog("link " + raw + " refused: sent by a web browser (" + *sender + ")");
            continue;
        }
        appLog("link: " + raw + (sender ? " from " + *sender : ""));
        auto receivedAt = desktop_.clock.now();
        switch (command->kind) {
        case Kind::start:
            // With a stop invoked at 2000 already handled, a start invoked at 1000 is dropped and
            // one at 3000 goes ahead.
            if (order_.startIsStale(invokedAt)) appLog("link: start dropped: invoked before the last stop");
            else dictateFromLink(receivedAt);
            break;
        case Kind::stop:
            // Noted even when there is nothing to stop, since a stop that overtakes its start
            // finds the application idle.
            order_.stopHandled(invokedAt);
            stopFromLink();
            break;
        case Kind::toggle:
            // While a finish runs the toggle is a stop too: it ends a finish that stalled.
            if (const auto state = dictation_.state();
                state.isRecording() || state.value == DictationControl::State::Case::processing)
                stopFromLink();
            else
                dictateFromLink(receivedAt);
            break;
        case Kind::listenOn:
            // toggleListening only flips the switch, so the setting is tested first; otherwise a
            // second listen-on would turn listening off.
            if (!settings_.listenTest.get()) dictation_.toggleListening(DictationControl::ListenSource::other);
            break;
        case Kind::listenOff:
            if (settings_.listenTest.get()) dictation_.toggleListening(DictationControl::ListenSource::other);
            break;
        case Kind::privacy: delegate_.privacyListeningOff("link"); break;
        }
    }
}

void LinkRouter::dictateFromLink(std::chrono::system_clock::time_point receivedAt) {
    if (auto state = dictation_.state(); state.value != DictationControl::State::Case::idle) {
        appLog("link: start ignored: app is " + state.description());
        // Set only for a recording: starts that come while loading or processing are each logged.
        repeatedStartNoted_ = state.isRecording();
        return;
    }
    dictation_.hotkeyPressed();
    // The press may decline to record; then nothing is marked, and no target is chosen.
    if (dictation_.state() != DictationControl::State{DictationControl::State::Case::recording, false}) return;
    auto target = dictation_.targetApp();
    // The press may have picked this application or one that is no dictation target; the last
    // other application then takes its place, even if none is known yet. A press that found no
    // target is left as it is.
    if (target && (target->processIdentifier == desktop_.ownProcessIdentifier ||
                   !LinkCommand::isFromOtherApp(target->bundleIdentifier,
                                                target->activationPolicy == appkit::ActivationPolicy::regular))) {
        target = lastOtherApp_;
        dictation_.setTargetApp(target);
    }
    appLog("link: dictating into " + nameOf(target));
    dictation_.markStartedByLink(receivedAt);
    dictation_.startHandsFree();
    putTargetBackInFront();
    // The step holds only a weak reference to alive_, which goes with the router, so a step that
    // fires later does nothing instead of using a destroyed router.
    desktop_.mainQueue.postAfter(kSecondBringBackSeconds, [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) putTargetBackInFront();
    });
}

void LinkRouter::putTargetBackInFront() {
    // Runs at once and again later, by which time the recording may have ended; the front
    // application is then left alone.
    if (!dictation_.state().isRecording()) return;
    bool oursInFront = desktop_.application.isActive() || (desktop_.isSettingsWindowKey && desktop_.isSettingsWindowKey());
    auto target = dictation_.targetApp();
    // Another application in front is not pushed aside: the target is activated only when this one
    // covers it.
    if (!oursInFront || !target) return;
    // Looked up afresh because the target may have quit since the recording began.
    auto running = desktop_.workspace.runningApplication(target->processIdentifier);
    if (!running || running->isTerminated) return;
    desktop_.workspace.activate(target->processIdentifier);
    appLog("link: put " + nameOf(target) + " back in front");
}

void LinkRouter::stopFromLink() {
    const auto state = dictation_.state();
    if (state.value == DictationControl::State::Case::processing) {
        // The recording has ended already: a finish still under way is ended, not typed.
        if (dictation_.endFinishOnStop()) appLog("link: stop: the finish is ended, not typed");
        else appLog("link: stop: the recording has ended, its text is on its way");
        return;
    }
    // Idle and loading end here, so the two calls below run for a recording only, whether held or
    // hands-free.
    if (!state.isRecording()) return;
    dictation_.cancelPendingFinish();
    dictation_.finishRecording("link");
}

}  // namespace quendra
