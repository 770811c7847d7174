/*
 * Hands a web address to the desktop and, if the desktop reports failure, logs it and offers the
 * address to copy. The installed pointers are shared by the whole process and read when the
 * failure arrives, not when the page is requested.
 */
#include "Sources/Quendra/Basics/PageOpening.hpp"

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

namespace quendra::PageOpening {
namespace {

struct Installed {
    appkit::Panels* panels = nullptr;
    appkit::Pasteboard* pasteboard = nullptr;
};

Installed& installed() {
    static Installed shared;
    return shared;
}

void notOpened(const std::string& url) {
    appLog("open page: the desktop could not open " + url + " (no web browser?); its address is offered to copy");
    const Installed& desktop = installed();
    if (!desktop.panels) return;
    // The answer is the index of the pressed button, so 0 must stay Copy Address in
    // notOpenedAlert. Without a clipboard the notice still shows.
    if (desktop.panels->runModal(notOpenedAlert(url)) != 0 || !desktop.pasteboard) return;
    desktop.pasteboard->clearContents();
    desktop.pasteboard->setString(url);
}

}  // namespace

void install(appkit::Panels* panels, appkit::Pasteboard* pasteboard) { installed() = {panels, pasteboard}; }

void open(appkit::Workspace& workspace, const std::string& url) {
    // The callback holds its own copy of the address, so it does not depend on the caller's
    // string.
    workspace.openPage(url, [url] { notOpened(url); });
}

appkit::Alert notOpenedAlert(const std::string& url) {
    appkit::Alert alert;
    alert.messageText = "Quendra couldn't open the page";
    alert.informativeText = "No web browser opened it. Copy the address and open it in your browser:\n" + url;
    alert.buttons = {"Copy Address", "OK"};
    alert.style = appkit::AlertStyle::informational;
    alert.cancelButton = 1;
    return alert;
}

}  // namespace quendra::PageOpening
