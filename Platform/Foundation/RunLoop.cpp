/*
 * Runs posted work and timers one at a time, either on the thread that runs a RunLoop or on the
 * worker thread of a SerialQueue. Both share WorkQueue: post() and schedule() add work under its
 * mutex, and next() waits for a piece and hands it out. The caller unlocks before running it, so
 * work may itself post more. When a RunLoop has a driver, run(), runUntil() and stop() go to the
 * driver, new work wakes it, and runDueWork() empties the queue without waiting.
 */
#include "Platform/Foundation/RunLoop.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace foundation {
namespace {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::duration toDuration(double seconds) {
    if (seconds < 0) seconds = 0;
    // A century stands for "for ever": run() waits 1e12 s, more nanoseconds than the clock holds.
    if (seconds > 3.2e9) seconds = 3.2e9;
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// Work items and timers shared by the run loop and the serial queue.
struct WorkQueue {
    struct Timer {
        std::function<void()> work;
        // Shared with the TimerHandle; a set flag does not remove the entry, it makes next() drop
        // it when it comes due.
        std::shared_ptr<std::atomic<bool>> cancelled;
        SteadyClock::duration interval{};  // zero for a one-shot delay
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> ready;
    // Sorted by due time, so begin() is the next one due. A multimap, because two timers may fall
    // on the same instant.
    std::multimap<SteadyClock::time_point, Timer> timers;
    // Guarded by mutex. While set, next() returns nothing even if work is queued; that work stays
    // for a later run.
    bool stopping = false;

    void post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex);
            ready.push_back(std::move(work));
        }
        wake.notify_all();
    }

    TimerHandle schedule(double seconds, std::function<void()> work, bool repeating) {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        {
            std::lock_guard lock(mutex);
            Timer timer{std::move(work), cancelled, repeating ? toDuration(seconds) : SteadyClock::duration{}};
            // An interval of zero marks a one-shot timer, so a repeating one asked for with 0 s or
            // less is raised to 1 ms.
            if (repeating && timer.interval <= SteadyClock::duration{})
                timer.interval = std::chrono::milliseconds(1);
            timers.emplace(SteadyClock::now() + toDuration(seconds), std::move(timer));
        }
        wake.notify_all();
        return TimerHandle(cancelled);
    }

    // Waits until a piece of work is due or `deadline` passes; returns it (or nothing).
    std::function<void()> next(std::unique_lock<std::mutex>& lock, SteadyClock::time_point deadline) {
        // The order of the checks sets the priorities: a stop first, then posted work, then due
        // timers, and the deadline last. Work that is already due is therefore returned even when
        // the deadline has passed.
        for (;;) {
            if (stopping) return nullptr;
            if (!ready.empty()) {
                auto work = std::move(ready.front());
                ready.pop_front();
                return work;
            }
            auto now = SteadyClock::now();
            if (!timers.empty() && timers.begin()->first <= now) {
                auto node = timers.extract(timers.begin());
                Timer& timer = node.mapped();
                if (*timer.cancelled) continue;
                if (timer.interval > SteadyClock::duration{}) {
                    auto cancelled = timer.cancelled;
                    auto interval = timer.interval;
                    auto shared = std::make_shared<std::function<void()>>(std::move(timer.work));
                    // The next due time counts from the planned time, not from now, so delays do
                    // not add up. With 10 ms and a timer due at 100 but taken at 125, the runs for
                    // 110 and 120 follow at once and the next waits until 130.
                    timers.emplace(node.key() + interval, Timer{[shared] { (*shared)(); }, cancelled, interval});
                    return [shared, cancelled] { if (!*cancelled) (*shared)(); };
                }
                auto cancelled = timer.cancelled;
                // The flag is tested again when the work runs, as the timer may be cancelled after
                // it was taken from the queue.
                return [work = std::move(timer.work), cancelled] { if (!*cancelled) work(); };
            }
            if (now >= deadline) return nullptr;
            auto until = deadline;
            if (!timers.empty() && timers.begin()->first < until) until = timers.begin()->first;
            // Unlocks while waiting. Waking proves nothing by itself, so the loop checks
            // everything again, including a new timer that is due earlier.
            wake.wait_until(lock, until);
        }
    }
};

}  // namespace

struct RunLoop::Impl {
    WorkQueue queue;
    std::atomic<RunLoopDriver*> driver{nullptr};

    void wakeDriver() {
        // Without a driver there is nothing to do: WorkQueue has already notified a thread waiting
        // in next().
        if (RunLoopDriver* current = driver.load()) current->wake();
    }
};

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}
RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();  // lives until the process ends
    return *loop;
}

void RunLoop::post(std::function<void()> work) {
    impl_->queue.post(std::move(work));
    impl_->wakeDriver();
}

TimerHandle RunLoop::postAfter(double seconds, std::function<void()> work) {
    auto handle = impl_->queue.schedule(seconds, std::move(work), false);
    impl_->wakeDriver();
    return handle;
}

TimerHandle RunLoop::scheduleRepeating(double intervalSeconds, std::function<void()> work) {
    auto handle = impl_->queue.schedule(intervalSeconds, std::move(work), true);
    impl_->wakeDriver();
    return handle;
}

// A null driver returns the loop to its own waiting. The driver is used through a plain pointer
// and not owned, so it must outlive its time here.
void RunLoop::setDriver(RunLoopDriver* driver) {
    impl_->driver.store(driver);
    impl_->wakeDriver();  // work posted before the driver came
}

std::optional<double> RunLoop::runDueWork() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(impl_->queue.mutex);
            impl_->queue.stopping = false;  // a stop() from before the driver came holds nothing back
            // With the present moment as deadline next() does not wait: it returns work that is
            // due or nothing.
            work = impl_->queue.next(lock, SteadyClock::now());
        }
        if (!work) break;
        // Runs without the lock; work that it posts is picked up by the next round, before this
        // method returns.
        work();
    }
    std::lock_guard lock(impl_->queue.mutex);
    auto& timers = impl_->queue.timers;
    while (!timers.empty() && *timers.begin()->second.cancelled) timers.erase(timers.begin());
    // Nothing means no timer is pending; otherwise the result is the number of seconds until the
    // next one, or 0 if it came due meanwhile. Cancelled timers at the front are gone by now, so
    // they cause no needless wake-up.
    if (timers.empty()) return std::nullopt;
    auto wait = std::chrono::duration<double>(timers.begin()->first - SteadyClock::now()).count();
    return wait > 0 ? wait : 0.0;
}

void RunLoop::stop() {
    if (RunLoopDriver* driver = impl_->driver.load()) {
        driver->stop();
        return;
    }
    {
        std::lock_guard lock(impl_->queue.mutex);
        impl_->queue.stopping = true;
    }
    impl_->queue.wake.notify_all();
}

void RunLoop::run() {
    if (RunLoopDriver* driver = impl_->driver.load()) {
        driver->run();
        return;
    }
    runUntil([] { return false; }, 1e12);
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    if (RunLoopDriver* driver = impl_->driver.load()) return driver->runUntil(done, timeoutSeconds);
    auto deadline = SteadyClock::now() + toDuration(timeoutSeconds);
    {
        std::lock_guard lock(impl_->queue.mutex);
        // Forgets an earlier stop(): only one that comes after this point ends the run.
        impl_->queue.stopping = false;
    }
    if (done()) return true;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(impl_->queue.mutex);
            work = impl_->queue.next(lock, deadline);
        }
        // No work means a stop or the deadline, so the condition decides the result one last time.
        if (!work) return done();
        work();
        // The condition is tested after each piece of work, not while waiting. A change made on
        // another thread must be followed by a post to be seen before the deadline.
        if (done()) return true;
    }
}

void RunLoop::runFor(double seconds) { runUntil([] { return false; }, seconds); }

namespace {

// The worker thread named for its queue, as the process's thread list shows it (top -H, a
// debugger): the label without the application's prefix, in the 15 bytes a name holds
// ("Quendra.dictation.finish" is "dictation.finis").
void nameThisThread(const std::string& label) {
    // Searching backwards from position 0 can match only at the start, so a "Quendra." further
    // inside the label stays.
    std::string name = label.rfind("Quendra.", 0) == 0 ? label.substr(8) : label;
    if (name.empty()) return;
    // pthread_setname_np refuses a longer name instead of cutting it.
    name.resize(std::min<size_t>(name.size(), 15));
    pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace

struct SerialQueue::Impl {
    std::string label;
    WorkQueue queue;
    std::thread worker;
    bool draining = false;  // under queue.mutex: the destructor is waiting for the queue to empty
};

SerialQueue::SerialQueue(std::string label) : impl_(std::make_unique<Impl>()) {
    impl_->label = std::move(label);
    impl_->worker = std::thread([impl = impl_.get()] {
        nameThisThread(impl->label);
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(impl->queue.mutex);
                // Timers are looked at too: the destructor clears them, but work still being
                // drained can add new ones, and the thread stays until those have run or been
                // cancelled.
                if (impl->draining && impl->queue.ready.empty()) {
                    bool timersLeft = false;
                    for (auto& [due, timer] : impl->queue.timers)
                        if (!*timer.cancelled) timersLeft = true;
                    if (!timersLeft) return;
                }
                // next() knows nothing of draining, so the 50 ms limit is what brings an idle
                // worker back to the check above. Destroying an idle queue can take about that
                // long.
                work = impl->queue.next(lock, SteadyClock::now() + std::chrono::milliseconds(50));
            }
            // An exception that left the work here would end the process, so work given to async()
            // must catch its own; sync() does this for its callers.
            if (work) work();
        }
    });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(impl_->queue.mutex);
        impl_->draining = true;
        // Delayed work that has not come due is dropped with the queue.
        impl_->queue.timers.clear();
    }
    impl_->queue.wake.notify_all();
    // Blocks until work already posted has run. The worker uses Impl through a raw pointer, so
    // Impl may be freed only after this.
    impl_->worker.join();
}

const std::string& SerialQueue::label() const { return impl_->label; }

void SerialQueue::async(std::function<void()> work) { impl_->queue.post(std::move(work)); }

TimerHandle SerialQueue::asyncAfter(double seconds, std::function<void()> work) {
    return impl_->queue.schedule(seconds, std::move(work), false);
}

void SerialQueue::sync(const std::function<void()>& work) {
    if (std::this_thread::get_id() == impl_->worker.get_id()) {
        work();  // already on the queue: run inline rather than deadlock
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    // Capturing by reference is sound because this call does not return before the work has
    // finished.
    async([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Signalling under the lock keeps the waiting caller from returning, and destroying the
        // condition variable on its stack, before notify_all() is finished.
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    // Work that throws does so in the caller, as if it had been called directly.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace foundation
