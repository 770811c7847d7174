#pragma once
// The main run loop and serial queues. Work posted to a run loop runs on the thread that runs
// it, in order; timers fire on that thread too. A SerialQueue owns one worker thread.
// RunLoop is the real MainLoop and SerialQueue the real serial Executor (Executor.hpp).
// A toolkit's event loop (Qt's, on the desktop) can drive a RunLoop: the loop then runs its
// work inside the toolkit's loop, and run, runUntil and stop are the toolkit's.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/TimerHandle.hpp"

namespace foundation {

// The event loop that runs a RunLoop's work once installed with RunLoop::setDriver.
class RunLoopDriver {
public:
    virtual ~RunLoopDriver() = default;
    // Thread-safe: work was posted or a timer scheduled; call RunLoop::runDueWork soon on the
    // loop's thread.
    virtual void wake() = 0;
    virtual void run() = 0;
    virtual bool runUntil(const std::function<bool()>& done, double timeoutSeconds) = 0;
    virtual void stop() = 0;  // thread-safe
};

class RunLoop final : public MainLoop {
public:
    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop; run it on the main thread.
    static RunLoop& main();

    // Thread-safe: may be called from any thread.
    void post(std::function<void()> work) override;
    TimerHandle postAfter(double seconds, std::function<void()> work) override;
    TimerHandle scheduleRepeating(double intervalSeconds, std::function<void()> work) override;
    void stop() override;

    // Run on the loop's own thread.
    void run() override;  // until stop()
    // Runs until `done()` is true (checked after each piece of work) or the time is up;
    // returns whether `done()` became true.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds) override;
    void runFor(double seconds) override;

    // Hands running to `driver` (none gives it back); set before the loop runs, on its thread.
    // The driver must outlive its installation.
    void setDriver(RunLoopDriver* driver);
    // For the driver: runs the posted work and the timers due now, and returns the seconds
    // until the next timer (none when no timer waits).
    std::optional<double> runDueWork();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class SerialQueue final : public Executor {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();  // runs what is queued, then joins
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;
    void async(std::function<void()> work);
    TimerHandle asyncAfter(double seconds, std::function<void()> work);
    void post(std::function<void()> work) override { async(std::move(work)); }
    TimerHandle postAfter(double seconds, std::function<void()> work) override {
        return asyncAfter(seconds, std::move(work));
    }
    // Runs `work` on the queue and waits for it; exceptions pass to the caller.
    void sync(const std::function<void()>& work);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
