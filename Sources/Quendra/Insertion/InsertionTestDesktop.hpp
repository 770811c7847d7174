#pragma once
// The in-memory desktop with the paster's services on it; the paster's sleeps move the manual
// clock, and its log lines are kept.
#include <string>
#include <vector>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"

namespace quendra {

struct InsertionTestDesktop {
    desktop::MemoryDesktop desktop;
    std::vector<std::string> lines;
    EnhancedAccessibility enhanced{desktop.accessibility(), desktop.workspace()};
    Paster paster{services(), enhanced, [this](const std::string& line) { lines.push_back(line); }};

    InsertionDesktop services() {
        return {desktop.pasteboards().general(), desktop.keyboard(), desktop.accessibility(), desktop.workspace(),
                desktop.dispatcher(),
                [this](double seconds) { desktop.dispatcher().manualClock().advance(seconds); },
                &desktop.pasteboards().primarySelection()};
    }
    // An app in front whose focused field is `field`; it acts on keys after `keyResponse` s.
    desktop::MemoryDesktop::LaunchedApp front(int32_t pid, std::string bundleIdentifier, std::string name,
                                              desktop::TextField field = {}, double keyResponse = 0.05) {
        auto app = desktop.launchApp(pid, std::move(bundleIdentifier), std::move(name), std::move(field));
        desktop.model().app(pid)->keyResponseSeconds = keyResponse;
        desktop.workspace().activate(pid);
        desktop.advance(0);
        return app;
    }
};

}  // namespace quendra
