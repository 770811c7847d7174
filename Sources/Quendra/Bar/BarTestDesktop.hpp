#pragma once
// For tests: a bar on in-memory panels over one test screen, on a manual main loop, drawing off
// screen.
#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"

#include <memory>

namespace quendra::testing {

struct BarTestDesktop {
    struct QtApplicationFirst {
        QtApplicationFirst() { offscreenQtApplication(); }
    } qtApplication;  // before any widget
    // The test screen: visible area x 0, y 25, 1440 × 900 under a menu bar.
    appkit::Screen screen{"UUID-A", "Studio Display", {{0, 0}, {1440, 925}}, {{0, 25}, {1440, 900}}};
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    desktop::MemoryPanels panels;
    std::unique_ptr<Overlay> bar = std::make_unique<Overlay>(
        Overlay::Environment{panels, [this] { return std::vector<appkit::Screen>{screen}; }, loop, clock});

    void record(bool liveText = false) {
        bar->showRecording(std::nullopt, "Right Alt", liveText, std::nullopt, std::nullopt, [] { return 0.0f; });
    }
};

}  // namespace quendra::testing
