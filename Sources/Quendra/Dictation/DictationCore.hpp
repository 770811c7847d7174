#pragma once
// What one dictation's parts share: its state (idle, loading, recording held or hands-free,
// processing) with the refresh that follows every change, the facts of the recording now
// running (when the key went down, how it started, the selection, the wake listener's audio at
// its start), the text Paste Last Dictation pastes, the last dictation on a headset, and the
// helpers every part uses (the clock, the menu's status note, the bar's notice layout, the
// serial queues of the transcriptions and of the selection). The finish pipeline delivers through
// the same services. Main loop only; transcriptions run on their queue and come back to the main
// loop while the core lives.
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Dictation/DictationBar.hpp"
#include "Sources/Quendra/Dictation/DictationState.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class Dispatcher;
class Executor;
}  // namespace foundation

namespace quendra {

class Cleaner;
class Delivery;
class Paster;
class Settings;

class DictationCore {
public:
    using Date = std::chrono::system_clock::time_point;
    static constexpr int sampleRate = 16000;

    // All must outlive the core.
    struct Services {
        foundation::Dispatcher& dispatcher;  // the clock, the main loop, the queues
        Settings& settings;
        appkit::Workspace& workspace;  // the app in front and the apps' icons
        DictationBar& bar;
        Delivery& delivery;  // the target app, the status note, the last paste
        Cleaner& cleaner;    // the finishing step (the live checks' paragraph passes, the pipeline)
        Paster& paster;      // the selection, posted keys
        // Blocking recognition of 16 kHz samples; throws when it fails. Run off the main loop.
        std::function<std::string(const std::vector<float>&)> transcribe = {};
    };
    // What the application answers, connected once the core is made; each one left empty is
    // skipped.
    struct Hooks {
        std::function<bool()> modelReady = {};
        std::function<bool()> languageModelAvailable = {};  // the on-device rewrite model
        std::function<void()> updateMenu = {};              // rebuilds the status menu with the note
        std::function<bool()> hearsKeys = {};  // false: no key is heard, only links (empty: true)
        // The desktop's own dictation shortcut as it names it ("Meta+Space"), where no key is
        // heard but the desktop gives one (empty or "": none).
        std::function<std::string()> desktopShortcutKey = {};
    };

    explicit DictationCore(Services services);
    ~DictationCore();
    DictationCore(const DictationCore&) = delete;
    DictationCore& operator=(const DictationCore&) = delete;
    const Services& services() const { return s_; }
    foundation::Dispatcher& dispatcher() const { return s_.dispatcher; }
    Settings& settings() const { return s_.settings; }
    appkit::Workspace& workspace() const { return s_.workspace; }
    DictationBar& bar() const { return s_.bar; }
    Delivery& delivery() const { return s_.delivery; }
    Cleaner& cleaner() const { return s_.cleaner; }
    Paster& paster() const { return s_.paster; }

    // While true, a dictation runs (recording or processing); the correction learner holds back.
    static std::atomic<bool>& dictationBusy();

    // A change of the state, followed by `stateChanged` (the bar and status refresh).
    void setState(DictationState next);
    std::function<void(DictationState previous)> stateChanged;
    Hooks hooks;
    // Back to idle, or loading when the model is not ready.
    void returnToRest();
    // The model became ready, or stopped being so: a state at rest follows it.
    void setModelReady(bool ready);
    bool modelReady() const;
    bool languageModelAvailable() const;

    Date now() const;
    double secondsSince(Date moment) const;
    // The application the dictation goes into (noted at the press), and its name.
    std::optional<appkit::RunningApplication>& targetApp();
    std::optional<std::string> targetName() const;
    // The name messages give the app a dictation goes into: the target's, else the front app's,
    // else the front window's own (its class or title, for a window whose process is not
    // known), else "unknown".
    std::string appNameForMessages() const;
    // The key as the bar names it: the dictation key, side and all ("Right Alt"), or where the
    // keyboard hears no session keys the desktop's own shortcut; empty where neither is there (links only).
    std::string hotkeyName() const;
    // The key the bar names is the desktop's shortcut, the only key heard.
    bool keyIsTheDesktops() const;
    // How the hands-free recording now running is finished, for the status note.
    std::string handsFreeNote() const;

    // The bar: hidden unless it shows an outcome; the recording layout for a notice (no live
    // line, a level of zero); the app's icon at the bar's size (16 pt at twice the pixels).
    void hideBarUnlessOutcome();
    void showNoticeLayout(const std::optional<appkit::RunningApplication>& app);
    std::optional<appkit::Image> barIcon(const std::optional<appkit::RunningApplication>& app) const;
    // A notice of the application on the bar (for the app in front), shown only while the
    // dictation is idle and the bar is switched on; otherwise dropped.
    void showNotice(const std::string& text);

    // The menu's status note: shown (the menu rebuilt), cleared once the model is ready (with
    // the menu rebuilt then), or set for a rebuild that comes later.
    void showStatusNote(std::string note);
    void clearStatusNote();
    std::optional<std::string>& statusNote();
    const std::optional<std::string>& statusNote() const;
    void updateMenu();

    // The text Paste Last Dictation pastes: a delivered dictation's (not a kept cancel's).
    void rememberLastText(const std::string& text);
    // The hands-free tap's finish, waiting for a second tap.
    void cancelPendingFinish();
    // The recording now running was started by a link received at that moment.
    void markStartedByLink(Date receivedAt);

    // Runs the recognition on the transcription queue and hands its text (empty on failure) to
    // `done` on the main loop, while the core exists.
    void transcribeInBackground(std::vector<float> samples, std::function<void(std::string)> done);
    // `work` wrapped to do nothing once the core is gone (for timers and queued work).
    std::function<void()> whileAlive(std::function<void()> work) const;
    // Expires with the core: work that takes arguments checks it before it runs.
    std::weak_ptr<char> lifetime() const { return alive_; }
    // "Quendra.selection": another app's selection is asked here, one question at a time.
    foundation::Executor& selectionQueue() { return *selectionQueue_; }

    DictationState state = DictationState::loading();
    std::optional<std::string> lastText;
    bool lastTextCancelled = false;
    int64_t lastTextVersion = 0;
    std::string liveHeard;  // the newest live text of the recording
    struct HeadsetDictation {
        std::string uid, name;
        Date endedAt;
    };
    std::optional<HeadsetDictation> lastHeadsetDictation;
    Date pressedAt{}, handsFreeAt{};
    foundation::TimerHandle pendingFinish;
    bool finishPending = false;
    bool startedByWake = false;
    bool wakeAfterSpeech = false;
    bool startedByLink = false;
    std::optional<Date> linkReceivedAt;
    std::optional<std::string> selection;  // the selection read at the press
    // The wake listener's audio at the recording's start: where it begins in the listener's
    // stream until it is taken, then its length in samples (and what the live checks still count).
    std::optional<int64_t> wakeAudioFrom;
    size_t wakeAudioCount = 0;
    size_t liveWakeAudio = 0;
    bool readWarmAsked = false;  // the live text asked for a read: the reading voice warms up

private:
    Services s_;
    std::shared_ptr<foundation::Executor> transcriptions_;
    std::shared_ptr<foundation::Executor> selectionQueue_;
    std::shared_ptr<char> alive_;  // timers and queued work hold this weakly
};

}  // namespace quendra
