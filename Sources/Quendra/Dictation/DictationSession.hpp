#pragma once
// One dictation from the dictation key's press to its hand-over: the gates of the press and the
// start of the recorder, the bar and the warm-ups; live transcriptions that catch a spoken
// cancel or clear and the hands-free end and send phrases and feed the live line and the
// paragraph passes; the release (hands-free, a short transcription, or finishing); the 20 ms
// microphone watch that plays the start sound once the microphone hears something; and the
// refresh of the bar and the status icon after every change of the state. The recording leaves
// as a FinishRequest. Everything runs on the main loop; transcriptions run on a serial queue
// of their own and come back to the main loop. The application delegate owns the session.
//
// The operations are spread over one file per role: DictationPress.cpp, DictationLiveChecks.cpp,
// DictationRelease.cpp, DictationRefresh.cpp, DictationMicWait.cpp and DictationWake.cpp (the
// wake listener's side: a wake-started hands-free dictation, its watch, and the busy reason).
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Dictation/DictationBar.hpp"
#include "Sources/Quendra/Dictation/DictationState.hpp"
#include "Sources/Quendra/Dictation/FinishRequest.hpp"
#include "Sources/Quendra/Dictation/LiveEndingCheck.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"
#include "Sources/Quendra/Hotkey/DictationCancel.hpp"
#include "Sources/Quendra/Hotkey/HandsFreeWatch.hpp"
#include "Sources/Quendra/Hotkey/LiveCommand.hpp"
#include "Sources/Quendra/ReadAloud/Speaker.hpp"
#include "Sources/Quendra/Settings/CleanupLevel.hpp"
#include "Sources/Quendra/Sounds/StartCue.hpp"
#include "Sources/Quendra/Sounds/WordNoticeBoard.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class Application;
}
namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
class Executor;
}  // namespace foundation

namespace quendra {

class CancelKeep;
class Cleaner;
class Delivery;
class Listener;
class MicKeepAlive;
class Paster;
class Recorder;
class Settings;
class ReadingVoiceWait;
class Sounds;
namespace ReadAloud {
class NewestReply;
}

class DictationSession {
public:
    using Date = std::chrono::system_clock::time_point;
    static constexpr int sampleRate = 16000;

    // Everything the session works with; all must outlive it. The function members are the
    // application delegate's own services (status line and menu, the speech model, the
    // permission guide, the finishing pipeline...), which sit above the controller.
    struct Services {
        appkit::Workspace& workspace;
        appkit::Application& application;  // the system beep
        accessibility::AccessibilityService& accessibility;
        coreaudio::AudioHardware& hardware;  // microphone access
        foundation::Dispatcher& dispatcher;  // the clock, the main loop, the queues
        Settings& settings;
        Recorder& recorder;
        MicRouter& router;
        MicKeepAlive& readCallHold;
        Cleaner& cleaner;
        Paster& paster;
        Delivery& delivery;  // the target app, the status note, the last paste
        DictationBar& bar;
        Sounds& sounds;
        WordNoticeBoard& notices;
        ReadAloud::Speaker& speaker;
        CancelKeep& cancelKeep;
        ReadAloud::NewestReply& newestReply;  // what a read without a selection reads
        // Blocking recognition of 16 kHz samples; throws when it fails. Run off the main loop.
        std::function<std::string(const std::vector<float>&)> transcribe = {};
        std::function<bool()> modelReady = {};
        std::function<bool()> languageModelAvailable = {};  // the on-device rewrite model
        std::function<void()> updateMenu = {};              // rebuilds the status menu with the note
        std::function<void()> loadSpeechModel = {};         // a new load after a failed one
        std::function<void(int style, bool listening)> setStatusIcon = {};  // 0 idle ... 3 processing
        std::function<void()> showMicrophoneGuide = {};     // the permission guide's microphone page
        std::function<void(FinishRequest)> finishDictation = {};
        std::function<void(const std::string&)> pasteLastDictation = {};
        std::function<std::optional<std::string>()> newestHistoryText = {};
        std::function<void()> checkWatchedField = {};  // the correction learner's look at its field
        std::function<bool()> shiftHeld = {};          // Shift held in the hotkey's machine now
        std::function<bool()> hearsKeys = {};          // false: no key is heard, only links (empty: true)
        std::function<void()> switchToPreparedModel = {};  // a newer speech model waiting, if any
        // False, with its log line, when a live line is in a language the user does not use.
        std::function<bool(const std::string&)> liveLineFits = {};
        // Loads the natural reading voice ahead of a likely read, when it is allowed and installed.
        std::function<void(const std::string& reason)> prewarmVoice = {};
        std::function<bool()> firstUseReady = {};  // the first dictation's preparation is done
        // The address reader's readForDictation: the browser's tree is switched on at the press.
        std::function<void(int32_t pid)> primeBrowserAddress = {};
        // The always-on wake listener, when there is one: a wake-started recording begins with
        // its audio, and it hears no wake in what was said before a dictation ended.
        Listener* listener = nullptr;
        std::function<void(HistoryItem)> appendHistory = {};  // the text a hands-free watch kept
        // The natural reading voice's download state, which a read for that voice waits for;
        // without one such a read starts at once.
        ReadingVoiceWait* readingVoice = nullptr;
    };

    explicit DictationSession(Services services);
    ~DictationSession();
    // What the session works with; the finishing pipeline delivers through the same services.
    const Services& services() const { return s_; }
    DictationSession(const DictationSession&) = delete;
    DictationSession& operator=(const DictationSession&) = delete;

    // While true, a dictation runs (recording or processing); the correction learner holds back.
    static std::atomic<bool>& dictationBusy();

    // The press (DictationPress.cpp).
    void hotkeyPressed();
    void hotkeyCancelled();
    void escapePressed();
    // True when the cancelled recording is kept for Paste Last Dictation.
    bool cancelRecording(std::string_view reason);
    void stopReading(std::string_view reason);
    std::string hotkeyStateDescription() const;
    void toggleListening(WordNoticeBoard::ListeningSwitch source);
    void pasteLast();
    void noteSelection(const std::optional<std::string>& text);
    void microphoneAccessOff();
    void cancelPendingFinish();
    // The model became ready, or stopped being so: a state at rest follows it.
    void setModelReady(bool ready);
    // The application the dictation goes into (noted at the press).
    std::optional<appkit::RunningApplication>& targetApp();
    // The recording now running was started by a link received at that moment.
    void markStartedByLink(Date receivedAt);

    // Live checks (DictationLiveChecks.cpp).
    void startLiveChecks();
    void stopLiveTimers();
    void liveTick();
    struct LiveRequest {
        uint64_t generation = 0;
        Date at;
        bool cut = false;  // older audio was left out of the window
        bool showText = false;
        size_t wakeAudio = 0;  // samples of the listener's audio at the window's start
    };
    void handleLiveText(const std::string& text, const LiveRequest& request);
    // The live line again without the listener's audio at the window's start.
    void redoLiveText(const LiveRequest& request);
    void showLiveLine(const std::string& text, bool cut);
    void clearRecording(const std::string& phrase, const std::string& where);
    void takeWakeAudio();
    void warmVoiceIfReadPhrase(const std::string& text);
    void startParagraphTimer();
    void paragraphTick(CleanupLevel level, const std::string& app);

    // Release and finish (DictationRelease.cpp).
    void hotkeyReleased();
    void startHandsFree();
    void finishOrHandsFree(const std::string& text);
    void finishRecording(std::string_view how, std::optional<std::string> givenText = std::nullopt,
                         std::optional<std::string> liveText = std::nullopt);
    bool keepCancelledRecording(std::vector<float> samples, std::optional<std::string> text, std::string_view reason);
    void discardBySpokenCancel(const std::string& phrase, const std::string& where,
                               std::optional<std::vector<float>> samples, std::optional<std::string> text);
    enum class EndAction { deleteThat, undoThat };
    void applyEndAction(EndAction action, bool act);

    // The wake listener's side (DictationWake.cpp), each on the main loop.
    void wakeHeard();
    void wakeHeardWhileRecording();
    // "dictating hands-free", "dictating", "reading aloud" or nothing.
    std::optional<std::string> handsFreeStatus() const;
    void startHandsFreeWatch();
    void stopHandsFreeWatch();
    void handsFreeTick();
    void endHandsFree(bool limitReached, bool heardAny);
    void keepHandsFreeText(const std::string& heard, const std::string& text, size_t samples);
    // Plays the wake variant of the start sound when asked and sounds are on; true when it played.
    bool playWakeCue(bool wanted);

    // Reading aloud (DictationRead.cpp): the menu's Read Aloud item (a read, or the stop of the
    // one going on), the one start of every read (a known text, else the selection asked on the
    // selection queue, else the newest reply), the read phrase while reading aloud is off.
    void toggleReading();
    void startRead(std::optional<std::string> text, std::string label);
    void readFoundText(const std::optional<std::string>& text, const std::string& label);
    void readCommandWhileOff(bool barShown);
    // The wake listener's read phrase (DictationWake.cpp), with reading aloud on or off.
    void readPhraseHeard();
    void readOffHeard();
    // What the wake listener heard while a text is read (DictationWake.cpp): a stop phrase stops
    // the read, unless it is the reading voice heard saying the words of the text near where it is.
    void heardWhileReading(const std::string& heard);

    // Bar and status (DictationRefresh.cpp).
    void refreshBar(DictationState previous);
    void refreshStatusIcon();
    void updateBar(DictationState previous);
    void noteHeadsetDictation();
    void hideBarUnlessOutcome();
    // A notice of the application on the bar (for the app in front), shown only while the
    // dictation is idle and the bar is switched on; otherwise dropped.
    void showNotice(const std::string& text);
    // The text Paste Last Dictation pastes: a delivered dictation's (not a kept cancel's).
    void rememberLastText(const std::string& text);

    // The start sound and the microphone opening (DictationMicWait.cpp).
    struct MicWait {
        Date startedAt;
        std::optional<StartCue> cue;  // made on the first tick
        double playedAt = 0;
        bool pending = true;  // the start sound is still to come
        bool announced = false;
    };
    void startMicWait();
    void micWaitTick(const std::shared_ptr<MicWait>& wait);
    void logMicStart(const std::string& note);

    // The dictation's state (the application delegate's dictation fields).
    DictationState state = DictationState::loading();
    std::optional<std::string> lastText;
    bool lastTextCancelled = false;
    int64_t lastTextVersion = 0;
    std::string liveHeard;
    struct HeadsetDictation {
        std::string uid, name;
        Date endedAt;
    };
    std::optional<HeadsetDictation> lastHeadsetDictation;
    Date pressedAt{}, handsFreeAt{};
    bool deciding = false;
    foundation::TimerHandle pendingFinish;
    bool finishPending = false;
    bool startedByWake = false;
    bool wakeAfterSpeech = false;
    bool startedByLink = false;
    std::optional<Date> linkReceivedAt;
    std::optional<std::string> selection;
    foundation::TimerHandle liveTimer;
    foundation::TimerHandle micWait;
    LiveEndingCheck liveEndingCheck;
    std::optional<std::string> liveEnding, liveBefore;
    bool liveAlone = false;
    int liveReadHeard = 0;
    bool readWarmAsked = false;
    DictationCancel::Watch liveCancel;
    uint64_t liveGeneration = 0;
    bool liveBusy = false;
    foundation::TimerHandle paragraphTimer;
    bool paragraphBusy = false;
    double paragraphPassAt = 0;
    int paragraphPasses = 0;
    int64_t liveTickCount = 0;
    bool liveWasCommand = false;
    bool liveLabelShown = false;
    std::optional<int64_t> wakeAudioFrom;
    size_t wakeAudioCount = 0;
    size_t liveWakeAudio = 0;
    bool micGuideShown = false;
    std::optional<HandsFreeWatch> handsFreeWatch;
    foundation::TimerHandle handsFreeTimer;
    LiveCommand liveCommand;
    std::optional<LiveCommand::Intent> livePending, liveCommandDone;
    std::optional<foundation::UUID> waitingRead;  // the read waiting for the reading voice

private:
    // State changes, each followed by the refresh.
    void setState(DictationState next);
    // Back to idle, or loading when the model is not ready.
    void returnToRest();
    bool modelReady() const;
    Date now() const;
    double secondsSince(Date moment) const;
    bool readingGoesOn() const;
    std::optional<std::string> targetName() const;
    // Runs `work` on the transcription queue and hands its text (empty on failure) to `done` on
    // the main loop, while the session still exists.
    void transcribeInBackground(std::vector<float> samples, std::function<void(DictationSession&, std::string)> done);
    void resetLiveState();
    // The recording is thrown away by a spoken phrase: the cue, and the "Cleared" notice when
    // nothing was kept.
    void showDiscarded(bool kept);
    void endMicWithError(int32_t status);
    // The bar's recording layout for a notice: no live line, a level of zero.
    void showNoticeLayout(const std::optional<appkit::RunningApplication>& app);
    // The app's icon at the bar's size (16 pt at twice the pixels); none without an app.
    std::optional<appkit::Image> barIcon(const std::optional<appkit::RunningApplication>& app) const;
    MicRouter::WakeState wakeState() const;
    // The key as the bar names it; empty where the keyboard hears no session keys (links only).
    std::string hotkeySymbol() const;
    // The waiting read (DictationRead.cpp): `shown` says whether the bar shows its progress.
    void waitForReadingVoice(const std::string& prepared);
    void watchReadingVoice(foundation::UUID read, std::shared_ptr<bool> shown, const std::string& prepared);
    void readingVoiceProgress(const foundation::UUID& read, bool& shown, double fraction);
    void readWhenVoiceReady(const foundation::UUID& read, bool shown, const std::string& prepared, bool ready);
    void readNow(const std::string& prepared);
    void readAloudEnded();
    void readAloudNote(const ReadAloud::Speaker::Note& note);
    void holdHeadsetForReading();
    // The bar with no app under the name "Reading aloud" (with a plain live line when given).
    void showReadingLayout(const std::optional<std::string>& line);

    Services s_;
    std::shared_ptr<foundation::Executor> transcriptions_;
    std::shared_ptr<foundation::Executor> selectionQueue_;  // "Quendra.selection"
    std::optional<MicInput> lastNotedMic_;  // the router's dictation mic the bar last named
    std::shared_ptr<DictationSession*> self_;  // timers and queued work hold this weakly
};

}  // namespace quendra
