#pragma once
// Every "open a page" action (Get Help, the support and log pages, the release page) opens its
// web address through the desktop. When the desktop cannot (no browser), a notice shows the
// address with Copy Address, which puts it on the clipboard, and the log says so. The shell
// installs the alerts and the clipboard once its desktop is made; before that, and in tests
// that install none, a failure is only logged.
#include <string>

#include "Platform/AppKit/Panels.hpp"

namespace appkit {
class Pasteboard;
class Workspace;
}  // namespace appkit

namespace quendra::PageOpening {

// Both outlive every page opened after; null for either uninstalls.
void install(appkit::Panels* panels, appkit::Pasteboard* pasteboard);

void open(appkit::Workspace& workspace, const std::string& url);

// The notice for an address no browser opened: Copy Address (0) and OK (1).
appkit::Alert notOpenedAlert(const std::string& url);

}  // namespace quendra::PageOpening
