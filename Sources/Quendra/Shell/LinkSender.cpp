/*
 * Climbs from a process to its parents until it meets the desktop portal or an application with a
 * foreign identifier, and tells whether an identifier stands for a browser. Both functions use
 * desktopPortalSender, so the portal passes the browser check whatever the browser list holds.
 */
#include "Sources/Quendra/Shell/LinkSender.hpp"

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/ProcessTable.hpp"
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

namespace quendra {

std::optional<std::string> linkSender(std::optional<int32_t> forwardingProcess, const foundation::ProcessTable& processes,
                                      const appkit::Workspace& workspace, const std::optional<std::string>& ownIdentifier) {
    constexpr int kMostProcesses = 64;  // a table that loops stops here
    if (!forwardingProcess || *forwardingProcess <= 1) return std::nullopt;
    int32_t pid = *forwardingProcess;
    for (int step = 0; step < kMostProcesses; ++step) {
        auto entry = processes.entry(pid);
        if (!entry) return std::nullopt;
        if (entry->commandName == "xdg-desktop-portal") return desktopPortalSender;
        auto app = workspace.runningApplication(pid);
        // An application without an identifier is passed over like our own, and the climb goes on.
        if (app && app->bundleIdentifier && app->bundleIdentifier != ownIdentifier) return app->bundleIdentifier;
        // Catches a self-parented process at once; longer loops run into the step limit.
        if (entry->parentIdentifier <= 1 || entry->parentIdentifier == pid) return std::nullopt;
        pid = entry->parentIdentifier;
    }
    return std::nullopt;
}

bool isWebBrowserSender(const std::string& sender) {
    return sender == desktopPortalSender || BrowserURL::browsers().contains(sender);
}

}  // namespace quendra
