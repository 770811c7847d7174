#pragma once
// Where work runs. An Executor runs posted work in order (a serial queue, the main queue); a
// MainLoop is the executor that owns the thread it runs on and carries the repeating timers.
// The real main loop is RunLoop; ManualRunLoop runs the same calls under a ManualClock. A
// Dispatcher hands out the clock, the main loop and labelled serial queues, so services take
// one object and tests swap all three at once.
#include <functional>
#include <memory>
#include <string>

#include "Platform/Foundation/TimerHandle.hpp"

namespace foundation {

class Clock;

class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> work) = 0;  // thread-safe
    virtual TimerHandle postAfter(double seconds, std::function<void()> work) = 0;
};

class MainLoop : public Executor {
public:
    virtual TimerHandle scheduleRepeating(double intervalSeconds, std::function<void()> work) = 0;
    virtual void stop() = 0;
    // Run on the loop's own thread.
    virtual void run() = 0;  // until stop()
    // Runs until `done()` is true (checked after each piece of work) or the time is up;
    // returns whether `done()` became true.
    virtual bool runUntil(const std::function<bool()>& done, double timeoutSeconds) = 0;
    virtual void runFor(double seconds) = 0;
};

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual Clock& clock() = 0;
    virtual MainLoop& mainLoop() = 0;
    virtual std::shared_ptr<Executor> makeSerialQueue(std::string label) = 0;
};

// The process's real clock, RunLoop::main() and thread-backed SerialQueues.
Dispatcher& systemDispatcher();

}  // namespace foundation
