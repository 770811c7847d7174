#pragma once
// The setup window's state and rules, plain C++ over the settings, the grants, the permission
// guide and the microphone test: the run's pages, navigation (Back, Next, Skip, Done or Finish),
// the 0.5 s refresh that polls both grants, the model page's 60 s wait, the reactions to
// dictations delivered while the window is open, and what finishing setup stores, writes and
// posts. The window (OnboardingWindow) draws it and calls it. Main loop only.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Onboarding/MicTest.hpp"
#include "Sources/Quendra/Onboarding/MicVerdict.hpp"
#include "Sources/Quendra/Onboarding/WrongKeyWatcher.hpp"
#include "Sources/Quendra/SetupWindow/SetupPages.hpp"
#include "Sources/Quendra/SetupWindow/SetupPreview.hpp"

namespace appkit {
class Application;
class KeyboardEvents;
}
namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
}
namespace servicemanagement {
class LoginItem;
}

namespace quendra {

class DesktopShortcutStatus;
class KeyValueStore;
class PermissionGrants;
class PermissionGuide;
class Settings;
class ShortcutRecorder;

// Posted on the default centre: accessibility newly granted (no user info), and a notice for the
// recording bar (its text under `noticeTextKey`).
inline constexpr const char* accessibilityGrantedNotification = "QuendraAccessibilityGranted";
inline constexpr const char* showNoticeNotification = "QuendraShowNotice";
inline constexpr const char* noticeTextKey = "object";

class OnboardingModel {
public:
    struct Services {
        Settings& settings;
        foundation::Dispatcher& dispatcher;  // the main loop's timers and the clock
        coreaudio::AudioHardware& hardware;  // the microphone test
        const KeyValueStore& defaults;       // the test's automatic choice
        PermissionGrants& grants;
        PermissionGuide* guide;                    // none: no guide opens
        appkit::Application& application;          // activation and its window news
        foundation::NotificationCenter& center;    // deliveries in, the two notices out
        servicemanagement::LoginItem& loginItem;   // asking at login
        std::function<bool()> modelOnDisk;         // speechModelOnDisk
        std::function<void(bool)> applyReadingVoice;  // hands the reading-voice choice on
        // This application's key events: the start-and-stop page's shortcut recorder and
        // wrong-key hint. None: neither exists.
        appkit::KeyboardEvents* keyboard = nullptr;
        // Why wake-word listening, switched on, is paused now (no microphone serves it); none
        // while it can listen. Empty: never paused.
        std::function<std::optional<std::string>()> wakePausedReason = {};
        // Where the desktop's own dictation shortcut stands, told on the start-and-stop page
        // (none: not told).
        DesktopShortcutStatus* desktopShortcut = nullptr;
    };
    static constexpr double refreshSeconds = 0.5;
    static constexpr double modelWaitSeconds = 60;
    static constexpr double grantAdvanceSeconds = 0.8;
    static constexpr double focusDelaySeconds = 0.25;
    static constexpr double returnLitSeconds = 0.8;
    static constexpr double phraseSendWindowSeconds = 3;
    // How long after a practice dictation was told its text may take to reach the start-and-stop
    // box and tick its task.
    static constexpr double practiceTextSeconds = 5;

    // With a preview the model is a still picture of that state: it reads neither the grants nor
    // the microphone, the clock or the watcher, starts nothing and writes no setting.
    OnboardingModel(Services services, SetupFlow flow, std::function<void()> close,
                    std::optional<SetupPreview> preview = std::nullopt);
    ~OnboardingModel();
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    // The window's events: shown first (starts the timer and runs the page's start), gone.
    void appeared();
    void disappeared();
    void refresh();

    // The footer.
    void back();
    void next();
    void skip();
    void openSystemSettings();  // the guide for the page's pane
    void setReadingVoice(bool on);
    void setAskAtLogin(bool on) { askAtLogin_ = on; }
    void chooseMicrophone(const std::string& uid);
    // The practice boxes' texts, kept without a redraw (the boxes show them already). A change of
    // the start-and-stop box's text soon after a dictation there was told ticks its task: a
    // dictation whose text never reached the box ticks nothing.
    void setStartStopText(std::string text);
    void setDraft(std::string text) { practice_.draft = std::move(text); }
    void setWakeText(std::string text) { practice_.wakeText = std::move(text); }
    // The practice chat's send: a blank draft changes nothing; within 3 s of a phrase send it
    // counts as sent by the phrase, otherwise as sent by hand.
    void sendDraft();
    // The sending page's offer when no send phrase is set: the command word and " send".
    std::string offeredSendPhrase() const;
    void useOfferedSendPhrase();  // stores it, logs "send phrase set from setup"
    // The wake page's switch: stores `listenTest` and logs "wake phrase listening on (setup page)".
    void setListening(bool on);
    // What the wrong-key watcher asks of the windows at each key (set by the window).
    void setWindowFacts(WrongKeyWatcher::Windows windows) { windows_ = std::move(windows); }

    SetupFlow flow() const { return flow_; }
    const std::vector<SetupPage>& pages() const { return pages_; }
    SetupPage page() const { return page_; }
    PermissionState microphone() const { return microphone_; }
    PermissionState accessibility() const { return accessibility_; }
    const Practice& practice() const { return practice_; }
    // For 0.8 s after a dictation on the sending page pressed Return by itself.
    bool returnLit() const { return returnLit_; }
    std::chrono::system_clock::time_point lastPhraseSend() const { return lastPhraseSend_; }
    bool askAtLogin() const { return askAtLogin_; }
    bool readingVoice() const;
    bool readingVoiceApplied() const { return readingVoiceApplied_; }
    const MicTest& micTest() const { return micTest_; }
    const SetupPreview* preview() const { return preview_ ? &*preview_ : nullptr; }
    Settings& settings() const { return services_.settings; }
    // The microphone page's readings: the test's, or the preview's.
    const std::vector<Microphone>& micDevices() const;
    std::string micChoice() const;
    float micLevel() const;
    // What the pages show of the settings, or of the preview.
    const HotkeyChoice& hotkey() const;
    std::string sendPhrase() const;
    std::string wakePhrase() const;
    bool listening() const;
    // Why the switched-on listening is paused; none while it is off or can listen.
    std::optional<std::string> wakePaused() const;
    // The start-and-stop page's recorder (none without a keyboard) and the wrong-key hint.
    ShortcutRecorder* shortcutRecorder() const { return recorder_.get(); }
    std::optional<std::string> wrongKeyHint() const;
    // What the desktop's shortcut needs of the user (the links to bind until it has a key), or
    // its key and where to change it; never in a preview.
    std::optional<std::string> desktopShortcutNote() const;
    // The one warning of the practice pages (accessibility off, or the model not ready); never in
    // a preview.
    std::optional<std::string> practiceWarning() const;

    std::string stepLabel() const { return quendra::stepLabel(flow_, pages_, page_); }
    size_t stepIndex() const { return quendra::stepIndex(pages_, page_); }
    bool isLastPage() const { return !pages_.empty() && pages_.back() == page_; }
    std::string mainButtonTitle() const { return quendra::mainButtonTitle(flow_, pages_, page_); }
    bool mainButtonEnabled() const;
    bool mainButtonIsDefault() const { return !isPracticePage(page_); }
    bool showsBack() const { return pageBefore(pages_, page_).has_value(); }
    bool showsSkip() const { return isPracticePage(page_) && !isLastPage(); }
    bool showsModelStatusLine() const { return page_ != SetupPage::model; }
    std::optional<std::string> openSettingsButton() const;  // its title, when the page has one
    ModelStep modelStep() const;
    std::string modelDownloadSize() const;  // as the model's status gives it
    std::optional<ModelDownload> modelDownload() const;  // the same
    // The model page's "You can continue now…" caption.
    bool modelWaitOver() const;
    MicVerdict micVerdict() const;
    std::string micName() const;

    // Told at once after any change of what the window shows.
    [[nodiscard]] foundation::Subscription subscribeChanges(std::function<void()> observer);
    // Told 0.25 s after a practice page is shown which box should take the keyboard.
    [[nodiscard]] foundation::Subscription subscribeFocus(std::function<void(const PracticeField&)> observer);

private:
    void goTo(SetupPage page);
    void advance(double afterSeconds);
    void finish();
    void pageShown();
    void syncMicTest();
    void applyReadingVoice();
    void delivered(const foundation::Notification& notification);
    PermissionState systemMicrophone() const;
    double secondsOnModelPage() const;
    void changed() { changes_.notify(); }

    Services services_;
    std::optional<SetupPreview> preview_;
    SetupFlow flow_;
    std::function<void()> close_;
    std::vector<SetupPage> pages_;
    SetupPage page_;
    PermissionState microphone_, accessibility_;
    bool askAtLogin_ = true;
    Practice practice_;
    std::optional<bool> modelOnDisk_;
    std::chrono::system_clock::time_point modelPageSince_, now_;
    bool readingVoiceApplied_ = false;
    MicTest micTest_;
    bool returnLit_ = false;
    std::chrono::system_clock::time_point lastPhraseSend_{};
    foundation::TimerHandle timer_, advance_, returnUnlit_, focusSoon_;
    // A start-and-stop dictation told whose text the box has not received yet: hands-free or held.
    std::optional<bool> untypedPractice_;
    foundation::TimerHandle untypedPracticeExpiry_;
    std::unique_ptr<ShortcutRecorder> recorder_;
    WrongKeyWatcher::Windows windows_;
    std::unique_ptr<WrongKeyWatcher> wrongKey_;
    std::vector<foundation::Subscription> subscriptions_;
    foundation::ObserverToken deliveredToken_, activeToken_, resignKeyToken_;
    foundation::ObserverList<> changes_;
    foundation::ObserverList<PracticeField> focusChanges_;
};

}  // namespace quendra
