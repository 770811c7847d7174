#pragma once
// A real bar for the self-test mode, on panels in memory over the test screen (x 0, y 25,
// 1440 × 900 visible) and the process's main loop, drawing off screen; its switches read no
// settings. Main thread.
#include <memory>

namespace quendra {

class Overlay;

class SelfTestBar {
public:
    SelfTestBar();
    ~SelfTestBar();
    SelfTestBar(const SelfTestBar&) = delete;
    SelfTestBar& operator=(const SelfTestBar&) = delete;

    Overlay& bar() const;
    // Draws the bar's view into an image of its bounds, placing its corner and bars.
    void render() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quendra
