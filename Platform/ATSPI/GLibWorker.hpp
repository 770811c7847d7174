#pragma once
// A thread of its own turning a GLib main loop on a main context of its own, so a library that
// does its work on a GLib context (libatspi) is never served by another thread's loop, Qt's
// included. Work is handed over with a time limit: a caller waits at most that long, and work
// still running then finishes on the thread unwatched (what it writes must be shared with it).
#include <functional>
#include <memory>

namespace accessibility {

class GLibWorker {
public:
    // `setUp` runs on the thread before any work; `tearDown` after the last, before the thread ends.
    GLibWorker(std::function<void()> setUp, std::function<void()> tearDown);
    ~GLibWorker();  // waits for the work under way, runs tearDown and ends the thread
    GLibWorker(const GLibWorker&) = delete;
    GLibWorker& operator=(const GLibWorker&) = delete;

    // Runs `work` on the thread after the work handed over before it; true when it finished
    // within `seconds`.
    bool perform(std::function<void()> work, double seconds);

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace accessibility
