#pragma once
// Runs a RunLoop's work (the process's main loop) inside Qt's event loop: posted work and timers
// become queued calls and one Qt timer for the next due time, and run, runUntil and stop spin
// Qt's loop, so the toolkit's own events (windows, D-Bus, the tray) are handled in between.
// Make it after the QApplication and before the loop runs, on the main thread.
#include <memory>

#include "Platform/Foundation/RunLoop.hpp"

namespace qtdesktop {

class QtRunLoopDriver final : public foundation::RunLoopDriver {
public:
    explicit QtRunLoopDriver(foundation::RunLoop& loop);  // installs itself
    ~QtRunLoopDriver() override;                          // gives the loop back
    QtRunLoopDriver(const QtRunLoopDriver&) = delete;
    QtRunLoopDriver& operator=(const QtRunLoopDriver&) = delete;

    void wake() override;
    void run() override;
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds) override;
    void stop() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qtdesktop
