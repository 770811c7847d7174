#pragma once
// The main run loop and serial queues. Work posted to a run loop runs on the thread that runs
// it, in order; timers fire on that thread too. A SerialQueue owns one worker thread.
#include <functional>
#include <memory>
#include <string>

namespace foundation {

// Cancels a posted delay or a repeating timer; copies share the same timer.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
    void invalidate() const { if (cancelled_) *cancelled_ = true; }
    bool isValid() const { return cancelled_ && !*cancelled_; }

private:
    std::shared_ptr<bool> cancelled_;  // read and written on the owning loop's thread
};

class RunLoop {
public:
    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop; run it on the main thread.
    static RunLoop& main();

    // Thread-safe: may be called from any thread.
    void post(std::function<void()> work);
    TimerHandle postAfter(double seconds, std::function<void()> work);
    TimerHandle scheduleRepeating(double intervalSeconds, std::function<void()> work);
    void stop();

    // Run on the loop's own thread.
    void run();  // until stop()
    // Runs until `done()` is true (checked after each piece of work) or the time is up;
    // returns whether `done()` became true.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    void runFor(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();  // runs what is queued, then joins
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;
    void async(std::function<void()> work);
    TimerHandle asyncAfter(double seconds, std::function<void()> work);
    // Runs `work` on the queue and waits for it; exceptions pass to the caller.
    void sync(const std::function<void()>& work);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
