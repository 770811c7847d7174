#include "Sources/Quendra/Shell/LinkSender.hpp"

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/ProcessTable.hpp"
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

namespace quendra {

std::optional<std::string> linkSender(std::optional<int32_t> forwardingProcess, const foundation::ProcessTable& processes,
                                      const appkit::Workspace& workspace) {
    constexpr int kMostParents = 64;  // a table that loops stops here
    if (!forwardingProcess) return std::nullopt;
    int32_t pid = *forwardingProcess;
    for (int step = 0; step < kMostParents; ++step) {
        auto entry = processes.entry(pid);
        if (!entry || entry->parentIdentifier <= 1 || entry->parentIdentifier == pid) return std::nullopt;
        pid = entry->parentIdentifier;
        auto parent = processes.entry(pid);
        if (parent && parent->commandName == "xdg-desktop-portal") return desktopPortalSender;
        if (auto app = workspace.runningApplication(pid); app && app->bundleIdentifier) return app->bundleIdentifier;
    }
    return std::nullopt;
}

bool isWebBrowserSender(const std::string& sender) {
    return sender == desktopPortalSender || BrowserURL::browsers().contains(sender);
}

}  // namespace quendra
