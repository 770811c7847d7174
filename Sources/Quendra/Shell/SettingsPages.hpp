#pragma once
// The application's Settings window: every page of it, built from the services the launch hands
// over, and the one entry that opens it (at a page, or at the page shown last). The launch calls
// `configure` once it has its services and installs `open` as `SettingsView`'s opener; a page
// whose services are missing shows its title and what it lacks. Main loop only.
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"

#include <functional>
#include <optional>
#include <string>

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class Application;
class KeyboardEvents;
class Panels;
class Pasteboard;
class Workspace;
}
namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
class NotificationCenter;
}

namespace quendra {

class DesktopShortcutStatus;
struct DictionarySuggestion;
struct ShellParts;
class History;
class KeyValueStore;
class PermissionGrants;
class MicRouter;
class ReadingVoice;
class Settings;
class SettingsHighlight;
class SettingsWindow;
class Sounds;
class WordNoticeBoard;

namespace SettingsPages {

// Empty members take the application's shared ones where there are such (settings, standard
// user defaults, the system dispatcher, the shared history, the shared highlight); the others
// leave the pages that need them to their titles.
struct Services {
    Settings* settings = nullptr;
    KeyValueStore* defaults = nullptr;
    foundation::Dispatcher* dispatcher = nullptr;
    SettingsHighlight* highlight = nullptr;
    History* history = nullptr;
    MicRouter* router = nullptr;
    coreaudio::AudioHardware* hardware = nullptr;
    accessibility::AccessibilityService* accessibility = nullptr;
    appkit::Workspace* workspace = nullptr;
    appkit::Pasteboard* pasteboard = nullptr;  // the general pasteboard
    foundation::NotificationCenter* applicationCenter = nullptr;  // window news, dictations heard
    appkit::KeyboardEvents* keyboard = nullptr;  // this application's keys: the General page's shortcut recorder
    Sounds* sounds = nullptr;
    WordNoticeBoard* board = nullptr;
    PermissionGrants* grants = nullptr;  // none: made over the hardware and accessibility when both are given
    ReadingVoice* readingVoice = nullptr;  // none: the shared one over the shared settings, else no Read Aloud section
    appkit::Panels* panels = nullptr;    // the file panels and questions of the vocabulary pages
    std::string ownIdentifier{};         // this application's desktop-file id, never offered as an app
    // The learner's Add and Ignore of a suggested dictionary word.
    std::function<void(const DictionarySuggestion&)> acceptSuggestion{}, dismissSuggestion{};
    std::function<void()> runSetup{};   // opens the setup window on its setup flow
    std::function<void()> openHistory{};  // opens the history window
    // Quitting for the previous-version install (none: the Troubleshooting page has no
    // previous-version section), and Get Help's listening switch.
    appkit::Application* application = nullptr;
    std::function<void()> toggleListening{};
    // Where the desktop's dictation shortcut stands, told under the General page's picker (none:
    // nothing told).
    DesktopShortcutStatus* desktopShortcut = nullptr;
};

// Replaces the services the pages are built from (a window already open keeps its pages until
// they are built again).
void configure(Services services);
// The desktop's services with what the shell made at launch: its microphone router, the word
// notices' board, the sounds, the learner's suggestion actions and the listening switch.
Services adding(Services services, const ShellParts& parts);
// Shows the window at `tab` (none: the page shown last), making it on the first call.
void open(std::optional<SettingsTab> tab);
// The one window, none before the first `open`.
SettingsWindow* window();
// Drops the window and the services (tests, whose services do not outlive them).
void forget();

}  // namespace SettingsPages
}  // namespace quendra
