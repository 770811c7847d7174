#pragma once
// Where this copy runs from. A copy started straight from a mounted, read-only image (a disk
// image, a removable volume, an AppImage's own mount) or from a hidden system copy keeps no
// permissions and cannot update itself: at launch the log says so and an alert offers to quit
// so that the user can install it. A build run from a checkout (anywhere, /tmp included) is fine.
#include <filesystem>
#include <functional>
#include <string>

namespace appkit {
class Application;
class Panels;
class Workspace;
}  // namespace appkit

namespace quendra::InstallLocation {

enum class Kind { fine, translocated, diskImage };

// First rule that matches: "/AppTranslocation/" anywhere is translocated; a read-only volume
// under "/Volumes/", "/media/", "/run/media/" or an AppImage mount ("/tmp/.mount_") is the disk
// image; anything else is fine.
Kind isTranslocated(const std::string& path, bool volumeIsReadOnly);

// The running executable's path classified, its file system read with statvfs (unreadable
// counts as writable).
Kind classify(const std::filesystem::path& executable);

struct Launch {
    appkit::Application& application;
    appkit::Panels& panels;
    appkit::Workspace& workspace;
    std::filesystem::path executable;
    // The volume's read-only flag; statvfs of the executable's file system by default.
    std::function<bool(const std::filesystem::path&)> readOnly = {};
};

// Nothing for a fine copy; otherwise the "running from ..." log line and the alert, whose first
// button opens ~/Applications and quits. Returns true when the application was asked to quit.
bool checkAtLaunch(const Launch& launch);

}  // namespace quendra::InstallLocation
