#pragma once
// A main loop whose time is a ManualClock: nothing runs until a test calls advance() (or the
// run calls, which advance the clock instead of waiting). Timers fire in due order, each with
// the clock set to its due time, so delays and repeating timers are deterministic. Work may be
// posted from any thread; it runs on the thread that advances the loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"

namespace foundation {

class ManualRunLoop final : public MainLoop {
public:
    explicit ManualRunLoop(ManualClock& clock);
    ~ManualRunLoop() override;

    void post(std::function<void()> work) override;
    TimerHandle postAfter(double seconds, std::function<void()> work) override;
    TimerHandle scheduleRepeating(double intervalSeconds, std::function<void()> work) override;
    void stop() override;
    void run() override;  // runs what is due now and what it posts, until stop() or nothing is left
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds) override;
    void runFor(double seconds) override;

    // Runs everything due within `seconds` from now, moving the clock along, and ends with the
    // clock exactly `seconds` later.
    void advance(double seconds);
    // Runs the work that is due now (posted work and timers whose time has come).
    void runPending();
    // Seconds until the next live timer; none when no timer is waiting.
    std::optional<double> secondsToNextTimer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A Dispatcher of a ManualClock and a ManualRunLoop; its serial queues run on that loop (in
// order, under their labels), so a whole service with its queues is deterministic.
class ManualDispatcher final : public Dispatcher {
public:
    ManualDispatcher();
    ~ManualDispatcher() override;
    Clock& clock() override { return clock_; }
    MainLoop& mainLoop() override { return loop_; }
    std::shared_ptr<Executor> makeSerialQueue(std::string label) override;

    ManualClock& manualClock() { return clock_; }
    ManualRunLoop& manualLoop() { return loop_; }
    void advance(double seconds) { loop_.advance(seconds); }

    // Work posted from now on to the queues labelled `label` waits, as work that never returns
    // keeps a queue busy, until releaseQueue hands it to the loop in the order posted (their
    // delayed work runs as ever).
    void holdQueue(const std::string& label);
    void releaseQueue(const std::string& label);
    // The pieces of work waiting in the queues labelled `label`.
    size_t heldWork(const std::string& label) const;

    struct Holds;

private:
    ManualClock clock_;
    ManualRunLoop loop_;
    std::shared_ptr<Holds> holds_;
};

}  // namespace foundation
