#pragma once
// Which installed desktop file a window's class belongs to (an X11 WM_CLASS, a Wayland app id),
// for windows that name no desktop file themselves: the file whose StartupWMClass is the class,
// else the one whose id is the class with its case ignored; and what a desktop file runs (Exec). A desktop-file id is the file's path under an applications
// folder, folders joined by '-', without ".desktop" (org.gnome.Terminal).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qtdesktop {

// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS' applications folders (with the XDG
// defaults ~/.local/share and /usr/local/share:/usr/share).
std::vector<std::string> applicationFolders();

// A desktop file the user chose: its id (its path under the first of `folders` holding it, else
// its file name, without ".desktop") and its Name. None for a file that is not a readable
// desktop file with a [Desktop Entry] group.
struct DesktopFileApp {
    std::string id;
    std::optional<std::string> name;
    bool operator==(const DesktopFileApp&) const = default;
};
std::optional<DesktopFileApp> desktopFileApp(const std::string& path, const std::vector<std::string>& folders);

class DesktopFileIds {
public:
    explicit DesktopFileIds(std::vector<std::string> folders) : folders_(std::move(folders)) {}
    // Files are read once per class asked about.
    std::optional<std::string> idForWindowClass(const std::string& windowClass);
    // The Exec value of the desktop file with this id, as written; none without the file or the
    // key. Read once per id.
    std::optional<std::string> execLine(const std::string& id);
    // The Icon value of the desktop file with this id (a theme icon name or a file path); none
    // without the file or the key. Read once per id.
    std::optional<std::string> iconName(const std::string& id);

private:
    using Values = std::map<std::string, std::optional<std::string>>;
    std::optional<std::string> search(const std::string& windowClass) const;
    std::optional<std::string> mainGroupValueOf(const std::string& id, const std::string& key, Values& known) const;
    std::vector<std::string> folders_;
    Values known_;
    Values execs_;
    Values icons_;
};

}  // namespace qtdesktop
