#pragma once
// The tray application: the delegate the desktop application runs with. At launch it runs the
// launch sequence in its fixed order (the ask-at-login question, the log trim, the main menu,
// the task-bar watch, the status item and its menu, the launch route with What's New or the
// send-phrase offer, the install location check, the microphone router, the setup or the
// permission checks, the settings subscriptions, the settings line 10 s later and hourly, the
// retry requests, the speech model's load, the dictation session with its key monitor and the
// first dictation's preparation); then it answers the status menu's rows, quit
// requests (a quit from the task bar while a window is open only closes the windows) and reopen
// (Settings). It works on the platform interfaces only, so the in-memory desktop runs it whole;
// the windows that belong to other folders above it come in as hooks.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Application.hpp"
#include "Sources/Quendra/Dictation/DictationBar.hpp"
#include "Sources/Quendra/Dictation/DictationState.hpp"
#include "Sources/Quendra/Menu/StatusMenuAction.hpp"
#include "Sources/Quendra/Sounds/WordNoticeBoard.hpp"
#include "Sources/Quendra/Menu/StatusMenuState.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Shell/ShellParts.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class DesktopShortcut;
class KeyboardEvents;
class Menu;
class Panels;
class Pasteboard;
class SpellChecker;
class StatusBar;
class StatusItem;
class UserNotifications;
class Workspace;
}  // namespace appkit
namespace avfoundation {
class AudioOutput;
}
namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
class InstanceChannel;
class LanguagePreferences;
class ProcessTable;
class NotificationCenter;
class ProcessInfo;
}  // namespace foundation

namespace quendra {

struct DictionarySuggestion;
class MicRouter;
class Sounds;
class AppDelegate;
class DesktopShortcutStatus;
class DictationSession;
class KeyValueStore;
class ReadingVoice;
class Settings;
class Speaker;

// What the application runs on: the desktop's services and the windows of other folders.
struct ApplicationDesktop {
    appkit::Application& application;
    appkit::StatusBar& statusBar;
    appkit::Panels& panels;
    appkit::Workspace& workspace;
    accessibility::AccessibilityService& accessibility;
    appkit::KeyboardEvents& keyboard;
    appkit::Pasteboard& pasteboard;
    coreaudio::AudioHardware& hardware;
    avfoundation::AudioOutput& audioOutput;  // the sounds
    foundation::Dispatcher& dispatcher;
    foundation::ProcessInfo& process;
    foundation::NotificationCenter& notifications;  // the application's own notices
    foundation::InstanceChannel& instance;
    const foundation::ProcessTable& processes;
    const foundation::LanguagePreferences& languages;
    Settings& settings;
    KeyValueStore& defaults;
    std::string version = {};  // the running version; empty: the one compiled in
    // Where the speech models come from (empty: the model sources, the download's progress shown).
    Transcriber::ModelLoader models = {};
    // The install location check's read-only test (empty: statvfs).
    std::function<bool(const std::filesystem::path&)> readOnlyVolume = {};
    // The windows above the shell's own: each empty one does nothing.
    std::function<bool()> askAtLogin = {};           // false: the user declined to start
    std::function<void(bool tips)> openOnboarding = {};  // the setup window, or its tips
    std::function<void(const std::optional<std::string>& from)> showWhatsNew = {};
    std::function<void()> showShortcuts = {};
    // The paster's short waits (empty: the thread sleeps).
    std::function<void(double seconds)> sleep = {};
    // The reader of Read Aloud (none: Speaker::shared(), on the system's sound output and voice).
    Speaker* reader = nullptr;
    // The reading voice's download state: a read waits for it (none: ReadingVoice::shared()), and
    // it is checked against the disk once, when the speech model is first ready (none: no check).
    ReadingVoice* readingVoice = nullptr;
    // The correction learner's everyday words (none: only numbers and capitals make a typed word
    // special).
    const appkit::SpellChecker* spellChecker = nullptr;
    // The menu's Check for Updates…: the check's window (empty: the application only comes forward).
    std::function<void()> checkForUpdates = {};
    // The primary selection, which the xterm family pastes (none: such terminals get the clipboard).
    appkit::Pasteboard* primarySelection = nullptr;
    // Called once at launch, when the shell's own parts exist (empty: nothing).
    std::function<void(const ShellParts&)> partsReady = {};
    // The desktop's own dictation shortcut (the GlobalShortcuts portal on Wayland), started with
    // the key monitor: its press and release are the dictation key's (none: the monitor alone).
    appkit::DesktopShortcut* desktopShortcut = nullptr;
    // Where the desktop's shortcut stands, kept up to date as the desktop answers, for the
    // places where the user sets the dictation key (none: not published).
    DesktopShortcutStatus* desktopShortcutStatus = nullptr;
    // The desktop's notification server: where the bar is never shown, its notices go there
    // (none: they are lost there).
    appkit::UserNotifications* desktopNotices = nullptr;
    // The download whose progress the setup window and the menu show, without `models` (empty:
    // the model sources); it reports under any name.
    std::function<velomir::AsrModels(velomir::AsrModelVersion, const ModelDownloadObserver&)> downloadModels = {};
};

class ApplicationShell final : public appkit::ApplicationDelegate {
public:
    explicit ApplicationShell(ApplicationDesktop desktop);
    ~ApplicationShell() override;
    ApplicationShell(const ApplicationShell&) = delete;
    ApplicationShell& operator=(const ApplicationShell&) = delete;

    // "--ask" among them makes the launch ask whether to start.
    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

    void applicationDidFinishLaunching() override;
    appkit::TerminateReply applicationShouldTerminate(const std::optional<appkit::QuitEvent>& event) override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    void applicationOpenURLs(const std::vector<std::string>& urls, std::optional<int32_t> sender) override;
    // Links with the moment their start was invoked (see LinkInvocation.hpp).
    void openLinks(const std::vector<std::string>& urls, std::optional<int32_t> sender, std::optional<int64_t> invokedAt);

    // The status menu: rebuilt from a fresh snapshot; its rows' actions.
    void updateMenu();
    StatusMenu::State statusMenuState() const;
    void perform(StatusMenu::Action action);
    const std::shared_ptr<appkit::Menu>& statusMenu() const;
    // Shows the Option rows exactly while Option is held (every 0.1 s while the menu is open).
    void showOptionAlternates();
    // The dictation's state (loading until the session exists and the model is ready).
    DictationState dictationState() const;
    const DictationBar& recordingBar() const;
    WordNoticeBoard& wordNotices();

private:
    // What's New 3 s on, then every 10 s while a dictation runs, given up after 30 more tries.
    void scheduleWhatsNew(std::optional<std::string> from, int attempt);
    void copyLastDictation();
    SpeechModel::Places modelPlaces() const;  // the models of the defaults given
    // The dictation (ApplicationDictation.cpp): its parts, made with the shell; the session with
    // the shell's hooks, its key monitor and the notices' observers, made at launch; the word
    // notice board's hooks.
    void makeDictationParts();
    void startDictationSession();
    void connectDictation(DictationSession& session);
    void reportVoiceDetector(AppDelegate& delegate);
    void startHotkey();
    void startDesktopShortcut();
    void connectWordNotices();
    void observeNotices();
    void prepareFirstDictation();
    void switchToPreparedModel();
    // The speech model's download moved on: the setup window's status and the menu follow it.
    void modelDownloadMoved();
    // Microphone access answered (on the main loop): the menu, and once granted the recorder
    // warmed on the chosen microphone and the wake listener following.
    void microphoneAnswered(bool granted);
    void observeWake();
    // This start found the session's accessibility off and switched it on: the apps open before
    // that are told to the user, in the log and the desktop's notices.
    void tellAccessibilitySwitchedOn();

    struct Parts;
    ApplicationDesktop d_;
    std::vector<std::string> arguments_;
    std::unique_ptr<Parts> parts_;
};

// Whether something the user chose reads other apps' fields through accessibility: Read Aloud
// (the selection) or website profiles (the page's address). Typing needs only the key backend, so
// only then does the menu ask for accessibility.
bool accessibilityWanted(const Settings& settings);

// The instance check (a later start hands its "quendra:" link to the running one, a bare start
// asks it to reopen, "--ask" stays quiet; each ends with `status`), then the shell made as the
// application's delegate, a link of its own posted for once it has launched.
struct StartedApplication {
    std::unique_ptr<ApplicationShell> shell;  // none for a later start
    int status = 0;
};
StartedApplication startApplication(const std::vector<std::string>& arguments, ApplicationDesktop desktop);

// The whole run: the instance check first (a later start hands its "quendra:" link to the
// running one, or nothing, and ends 0 quietly), then the shell on this desktop until it quits.
int runApplication(const std::vector<std::string>& arguments, ApplicationDesktop desktop);

}  // namespace quendra
