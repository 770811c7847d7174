#pragma once
// The parts of the workspace that need no window system: opening links and folders with the
// user's chosen applications (xdg-open, started from an argument vector, never a shell line, and
// not waited for), and sleep and wake as logind announces them on the system bus
// (PrepareForSleep), the name of a process as the workspaces show it, and an application's icon
// (its desktop file's Icon=, a file path or a name looked up in the icon theme). The front app
// and the running apps come with the X11 and Wayland backends.
#include <functional>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Image.hpp"

namespace foundation {
class NotificationCenter;
}

namespace qtdesktop {

class DesktopFileIds;

// Hands a web or file URL, or a folder path, to xdg-open; false when it could not be started.
bool openWithDesktop(const std::string& urlOrPath);
// xdg-open on a page, watched to its end: `failed` runs on the main loop when it could not start
// or ended with an error (it found no browser). An opener still running when the application
// quits is ended then; the browser it started goes on.
void openPageWithDesktop(const std::string& url, std::function<void()> failed);
// Shows the files selected in the desktop's file manager (org.freedesktop.FileManager1's
// ShowItems on the session bus, asked without waiting), else hands their folder to xdg-open
// (also when the file manager fails or has not answered within 5 s). False for no files, or
// without a session bus when xdg-open could not be started.
bool showItemsInFileManager(const std::vector<std::filesystem::path>& files);
// Starts the program arguments[0] (looked up in PATH) with the other arguments, not waited for;
// false when there is no program or it could not be started.
bool startDetached(const std::vector<std::string>& arguments);

// A running application's name: its process name (comm) under `procRoot`; none when the process
// is gone.
std::optional<std::string> processName(int pid, const std::string& procRoot = "/proc");

// The icon of the desktop file with this id at `pixels` square: its Icon= as a file path, else as
// a name in the icon theme; none without an id, a file, the key or a drawable icon.
std::optional<appkit::Image> desktopFileIcon(DesktopFileIds& desktopFiles, const std::optional<std::string>& id,
                                             int pixels);

// Posts appkit::workspaceDidWakeNotification on `center` each time logind says the machine
// woke. Without a system bus or logind it reports that once and stays quiet.
class LogindWakeWatcher {
public:
    LogindWakeWatcher(foundation::NotificationCenter& center, std::function<void(const std::string&)> report);
    ~LogindWakeWatcher();
    LogindWakeWatcher(const LogindWakeWatcher&) = delete;
    LogindWakeWatcher& operator=(const LogindWakeWatcher&) = delete;
    bool isWatching() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qtdesktop
