#pragma once
// The application delegate's operations on voice commands and the live line: the spoken privacy
// command, the privacy switch it shares with links, the language check of a live line and why
// "delete that" cannot undo. It holds the dictation session (its state and operations live in
// Dictation/) and answers the link commands' calls with it. All of it runs on the main loop.
#include "Sources/Quendra/Dictation/CommandResult.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Dictation/FinishPipeline.hpp"
#include "Sources/Quendra/Hotkey/IdleSend.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Insertion/BrowserAddressReader.hpp"
#include "Sources/Quendra/Learner/Watcher.hpp"
#include "Sources/Quendra/Shell/DictationControl.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace foundation {
class Dispatcher;
class Executor;
class LanguagePreferences;
class MainLoop;
}  // namespace foundation

namespace quendra {

class Settings;

class AppDelegate final : public DictationControl {
public:
    using CommandDone = quendra::CommandDone;

    // `mainQueue` is the main loop's queue; `languages` the user's preferred languages.
    AppDelegate(Settings& settings, foundation::Executor& mainQueue, const foundation::LanguagePreferences& languages);
    ~AppDelegate();

    // Turns wake-phrase listening off (the stored setting, which the listener follows) and logs
    // it with the source ("link", "voice command").
    void privacyListeningOff(std::string_view source);

    // On the main loop: reads the candidate as a spoken command; for the privacy command turns
    // listening off and hands `done` its report; for any other text hands `done` nothing and
    // changes nothing. `done` runs on the main loop.
    void handlePrivacyCommand(std::string candidate, std::set<VoiceCommand> enabledCommands,
                              std::map<VoiceCommand, std::string> commandPhrases,
                              std::function<void(std::optional<CommandDone>)> done);

    // False, with a log line, when a re-recognized live line is in a language the user does not
    // use: the bar then keeps the line it shows.
    bool liveLineFits(std::string_view line) const;

    // Why "delete that" cannot undo the last dictation; nothing when it can.
    static std::optional<std::string> undoReason(const IdleSend::Outcome& outcome);

    // The keeper of cancelled recordings, made on first use with the bar's notice; its four
    // operations go through the finishing pipeline once there is one.
    CancelKeeper& cancelKeep(CancelledNotice& notice, foundation::Dispatcher& dispatcher);

    // Makes the dictation session over `ground` once the desktop's services are there, with the
    // delegate's wake listener; before that the dictation is loading and the link commands' calls
    // do nothing. `connect` then connects the caller's hooks to the session's parts. With
    // `finishing`, the session's finished recordings and Paste Last Dictation go through the
    // finishing pipeline, and every hook or service the caller leaves empty gets the delegate's
    // own: spoken commands through
    // handlePrivacyCommand, the end phrases' statistics in PhraseStats::shared(), the intent of
    // LiveCommand::spot, the correction learner (watching after a paste, looking at a press) and
    // the browser address reader (primed at a press, read at the finish). The learner takes `knownWord` as its known words
    // (the spell checker's, SpellChecking.hpp); without one only numbers and capitals mark a typed
    // word as special. The learner and the reader
    // are made once, at the first call, and live as long as the delegate.
    void startDictation(DictationSession::Ground ground, const std::function<void(DictationSession&)>& connect = {},
                        std::optional<FinishPipeline::Services> finishing = std::nullopt,
                        Learner::KnownWord knownWord = {});
    DictationSession* dictation() { return dictation_.get(); }
    // The correction learner, made by the first startDictation (none before).
    Learner::Watcher* learner() { return learner_.get(); }
    // The wake listener, made with the dictation session (AppDelegateListener.cpp). From the
    // first call of followListening (at launch) it runs while wake listening is on, on the
    // router's wake microphone with the wake phrase, and follows their changes.
    Listener* listener() { return listener_.get(); }
    void followListening();

    // What the voice detector of the wake listener failing to load changes outside the
    // delegate: the menu's problem line (its text; none clears it) and a notice on the bar.
    struct VoiceDetectorReports {
        std::function<void(std::optional<std::string>)> problem;
        std::function<void(const std::string&)> notice;
    };
    void reportVoiceDetector(VoiceDetectorReports reports) { voiceDetectorReports_ = std::move(reports); }
    // The listener's detector; the bundled or downloaded one unless given.
    void useVoiceDetectorLoader(Listener::DetectorLoader loader) { detectorLoader_ = std::move(loader); }
    // The listener's load failure: it stops, and is tried again after 15, 30, 60, 120, 240, then
    // every 300 s; the menu says so until the next start, the bar at the first failure only.
    void voiceDetectorFailed(std::exception_ptr error);
    // Try Download Again: the count starts afresh and the listener is tried at once.
    void retryVoiceDetector();
    FinishPipeline* finishing() { return finishing_.get(); }

    State state() const override;
    std::optional<appkit::RunningApplication> targetApp() const override;
    void setTargetApp(std::optional<appkit::RunningApplication> app) override;
    void hotkeyPressed() override;
    void startHandsFree() override;
    void cancelPendingFinish() override;
    void finishRecording(std::string_view how) override;
    bool endFinishOnStop() override;
    void toggleListening(ListenSource source) override;
    void markStartedByLink(std::chrono::system_clock::time_point receivedAt) override;

private:
    Settings& settings_;
    foundation::Executor& mainQueue_;
    const foundation::LanguagePreferences& languages_;
    // Give the empty services their defaults (once the learner and the reader exist).
    void fillFinishing(FinishPipeline::Services& finishing);
    void makeLearning(const DictationSession::Ground& ground, Learner::KnownWord knownWord);
    // The session's hooks into the finishing pipeline, the learner and the address reader.
    void connectFinishing(DictationSession& session);
    void makeListener(DictationSession::Ground& ground);
    void wireListener(const DictationSession::Ground& ground);

    // The pipeline's and the session's services call these; they outlive both.
    std::unique_ptr<Learner::Watcher> learner_;
    std::shared_ptr<foundation::Executor> addressQueue_;  // the reader's priming
    std::unique_ptr<BrowserURL::AddressReader> addressReader_;
    std::unique_ptr<DictationSession> dictation_;
    std::unique_ptr<FinishPipeline> finishing_;
    std::unique_ptr<CancelKeeper> cancelKeep_;
    // Stopped before the session goes: the listener's calls reach the session.
    std::unique_ptr<Listener> listener_;
    MicRouter* router_ = nullptr;
    foundation::MainLoop* mainLoop_ = nullptr;
    foundation::TimerHandle pendingFollow_;
    std::string listeningPhrase_;
    bool listeningPaused_ = false;  // on, without a microphone to listen on
    bool following_ = false;
    foundation::Subscription listenerWatch_, settingsWatch_;
    Listener::DetectorLoader detectorLoader_;
    VoiceDetectorReports voiceDetectorReports_;
    int voiceDetectorAttempts_ = 0;
    foundation::TimerHandle voiceDetectorRetry_;
};

}  // namespace quendra
