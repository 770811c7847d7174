#pragma once
// Which installed desktop file an X11 window's WM_CLASS belongs to, for windows that name no
// desktop file themselves: the file whose StartupWMClass is the class, else the one whose id is
// the class with its case ignored. A desktop-file id is the file's path under an applications
// folder, folders joined by '-', without ".desktop" (org.gnome.Terminal).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace x11desktop {

// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS' applications folders (with the XDG
// defaults ~/.local/share and /usr/local/share:/usr/share).
std::vector<std::string> applicationFolders();

class DesktopFileIds {
public:
    explicit DesktopFileIds(std::vector<std::string> folders) : folders_(std::move(folders)) {}
    // Files are read once per class asked about.
    std::optional<std::string> idForWindowClass(const std::string& windowClass);

private:
    std::optional<std::string> search(const std::string& windowClass) const;
    std::vector<std::string> folders_;
    std::map<std::string, std::optional<std::string>> known_;
};

}  // namespace x11desktop
