/*
 * Tells from the executable's path and its volume's read-only flag whether the program runs from a
 * disk image or a hidden copy, and at launch offers to quit so that it can be moved. The flag
 * comes from statvfs or, at launch, from a reader given by the caller; the path rules themselves
 * touch no file system.
 */
#include "Sources/Quendra/Shell/InstallLocation.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <sys/statvfs.h>

namespace quendra::InstallLocation {
namespace {

bool beginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool fileSystemIsReadOnly(const std::filesystem::path& path) {
    struct statvfs facts {};
    return ::statvfs(path.c_str(), &facts) == 0 && (facts.f_flag & ST_RDONLY) != 0;
}

}  // namespace

Kind isTranslocated(const std::string& path, bool volumeIsReadOnly) {
    // Tested before the volume, so a hidden copy under "/Volumes/" is translocated, and a writable
    // one is too.
    if (path.find("/AppTranslocation/") != std::string::npos) return Kind::translocated;
    if (volumeIsReadOnly) {
        // These count only at the start of the path, and only when read-only: a USB stick mounted
        // writable is fine. The last has no closing slash because the mount's own name goes on
        // from there.
        for (const char* mounts : {"/Volumes/", "/media/", "/run/media/", "/tmp/.mount_"})
            if (beginsWith(path, mounts)) return Kind::diskImage;
    }
    return Kind::fine;
}

Kind classify(const std::filesystem::path& executable) {
    return isTranslocated(executable.string(), fileSystemIsReadOnly(executable));
}

bool checkAtLaunch(const Launch& launch) {
    const bool readOnly = launch.readOnly ? launch.readOnly(launch.executable) : fileSystemIsReadOnly(launch.executable);
    const Kind kind = isTranslocated(launch.executable.string(), readOnly);
    if (kind == Kind::fine) return false;
    appLog(std::string("running from ") +
           (kind == Kind::diskImage ? "the disk image" : "a hidden copy (app translocation)") + ": " +
           launch.executable.string());
    appkit::Alert alert;
    alert.messageText = "Move Quendra to your Applications folder";
    alert.informativeText =
        "Quendra is running from the download, not your Applications folder, so your system won't keep its permissions "
        "and it can't update itself.\n\nQuit, drag Quendra into Applications, then open it from there.";
    alert.buttons = {"Quit and Open Applications", "Keep Using It Here"};
    alert.style = appkit::AlertStyle::informational;
    launch.application.activate();
    // 0 is the first button; any other answer lets the launch go on.
    if (launch.panels.runModal(alert) != 0) return false;
    launch.workspace.open((foundation::Folders::home() / "Applications").string());
    launch.application.terminate();
    return true;
}

}  // namespace quendra::InstallLocation
