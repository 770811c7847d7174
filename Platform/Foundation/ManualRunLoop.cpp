/*
 * Runs posted work and timers in simulated time: next() hands out one piece at a time and sets the
 * manual clock to a timer's due time before that timer's work runs. The run calls give next() a
 * time limit and loop until it returns nothing, or until a stop or a condition ends them. One
 * mutex guards the ready queue, the timers and the stop flag; it is released before work runs, so
 * work may itself post, schedule or stop. The dispatcher's serial queues feed the same loop,
 * except while their label is held.
 */
#include "Platform/Foundation/ManualRunLoop.hpp"

#include <deque>
#include <map>
#include <mutex>

namespace foundation {

struct ManualRunLoop::Impl {
    struct Timer {
        std::function<void()> work;
        // Shared with the caller's handle and with the follow-up entries of a repeating timer, so
        // one flag ends the whole series.
        std::shared_ptr<std::atomic<bool>> cancelled;
        int64_t interval = 0;  // nanoseconds; zero for a one-shot delay
    };

    explicit Impl(ManualClock& clock) : clock(clock) {}

    // Held by reference, so the clock must outlive the loop.
    ManualClock& clock;
    mutable std::mutex mutex;
    std::deque<std::function<void()>> ready;
    // Keyed by (due time, sequence) so timers due at the same moment run in the order made.
    std::map<std::pair<int64_t, uint64_t>, Timer> timers;
    uint64_t sequence = 0;
    bool stopping = false;

    TimerHandle schedule(double seconds, std::function<void()> work, int64_t interval) {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(mutex);
        // Due times are absolute. Work running at 100 ms that asks for a delay of 0.1 s gets a
        // timer due at 200 ms.
        int64_t due = clock.monotonicNanoseconds() + toNanoseconds(seconds);
        timers.emplace(std::pair(due, sequence++), Timer{std::move(work), cancelled, interval});
        return TimerHandle(cancelled);
    }

    // Takes one piece of work due at or before `until`, setting the clock to a timer's due time.
    std::function<void()> next(int64_t until) {
        std::lock_guard lock(mutex);
        // Posted work goes before timers, even those already due, and leaves the clock alone.
        if (!ready.empty()) {
            auto work = std::move(ready.front());
            ready.pop_front();
            return work;
        }
        while (!timers.empty()) {
            auto first = timers.begin();
            // A cancelled timer stays in the map until it reaches the front. It is dropped before
            // the clock is set, so it never moves time.
            if (*first->second.cancelled) {
                timers.erase(first);
                continue;
            }
            int64_t due = first->first.first;
            if (due > until) return nullptr;
            clock.setMonotonicNanoseconds(due);
            // Extracting the node takes the entry out of the map but keeps it alive here, so its
            // work can be moved out.
            auto node = timers.extract(first);
            Timer& timer = node.mapped();
            auto cancelled = timer.cancelled;
            if (timer.interval > 0) {
                // The next firing is queued before this one runs and counts from the due time, so
                // intervals do not drift: 100, 200, 300 ms. Both firings reach the same stored
                // function, so state it keeps carries over.
                auto shared = std::make_shared<std::function<void()>>(std::move(timer.work));
                timers.emplace(std::pair(due + timer.interval, sequence++),
                               Timer{[shared] { (*shared)(); }, cancelled, timer.interval});
                // The flag is read again at the call, as it may be set after the work was handed
                // out.
                return [shared, cancelled] { if (!*cancelled) (*shared)(); };
            }
            return [work = std::move(timer.work), cancelled] { if (!*cancelled) work(); };
        }
        return nullptr;
    }

    // Reads and clears the request in one locked step, so one stop() ends one run.
    bool takeStop() {
        std::lock_guard lock(mutex);
        bool was = stopping;
        stopping = false;
        return was;
    }
};

ManualRunLoop::ManualRunLoop(ManualClock& clock) : impl_(std::make_unique<Impl>(clock)) {}
ManualRunLoop::~ManualRunLoop() = default;

void ManualRunLoop::post(std::function<void()> work) {
    std::lock_guard lock(impl_->mutex);
    impl_->ready.push_back(std::move(work));
}

TimerHandle ManualRunLoop::postAfter(double seconds, std::function<void()> work) {
    return impl_->schedule(seconds, std::move(work), 0);
}

TimerHandle ManualRunLoop::scheduleRepeating(double intervalSeconds, std::function<void()> work) {
    // A zero interval would fire forever at one instant; one millisecond keeps time moving.
    int64_t interval = toNanoseconds(intervalSeconds);
    return impl_->schedule(intervalSeconds, std::move(work), interval > 0 ? interval : 1'000'000);
}

void ManualRunLoop::stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
}

void ManualRunLoop::runPending() {
    int64_t now = impl_->clock.monotonicNanoseconds();
    while (auto work = impl_->next(now)) work();
}

// The stop flag is not read here: a stop() from work leaves the rest of the advance to run.
void ManualRunLoop::advance(double seconds) {
    int64_t until = impl_->clock.monotonicNanoseconds() + toNanoseconds(seconds);
    while (auto work = impl_->next(until)) work();
    impl_->clock.setMonotonicNanoseconds(until);
}

std::optional<double> ManualRunLoop::secondsToNextTimer() const {
    std::lock_guard lock(impl_->mutex);
    // The map is ordered by due time, so the first live entry is the nearest. Posted work does not
    // count.
    for (auto& [key, timer] : impl_->timers)
        if (!*timer.cancelled)
            return static_cast<double>(key.first - impl_->clock.monotonicNanoseconds()) / 1e9;
    return std::nullopt;
}

// A stop request left from earlier is discarded first. The condition is tested before any work, so
// one that already holds returns true without moving the clock, and after each piece it is tested
// before the stop flag.
bool ManualRunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    impl_->takeStop();
    int64_t deadline = impl_->clock.monotonicNanoseconds() + toNanoseconds(timeoutSeconds);
    if (done()) return true;
    for (;;) {
        auto work = impl_->next(deadline);
        if (!work) {
            impl_->clock.setMonotonicNanoseconds(deadline);  // nothing left before the deadline
            return done();
        }
        work();
        if (done()) return true;
        if (impl_->takeStop()) return done();
    }
}

// Unlike advance(), this can be ended early by stop(), which leaves the clock where the last work
// left it.
void ManualRunLoop::runFor(double seconds) { runUntil([] { return false; }, seconds); }

// A live repeating timer always has a next firing, so with one present only stop() ends this call.
void ManualRunLoop::run() {
    impl_->takeStop();
    for (;;) {
        auto work = impl_->next(impl_->clock.monotonicNanoseconds());
        if (!work) work = impl_->next(INT64_MAX);  // jump to the next timer
        if (!work) return;                          // nothing could ever run again
        work();
        if (impl_->takeStop()) return;
    }
}

// The labels whose queues hold their work, and the work they hold.
struct ManualDispatcher::Holds {
    mutable std::mutex mutex;
    // A label is held exactly while it has an entry here, even an empty one.
    std::map<std::string, std::deque<std::function<void()>>> held;

    // True when `work` was kept for `label`.
    bool keep(const std::string& label, std::function<void()>& work) {
        // The work is moved from only when true is returned; otherwise the caller still has it to
        // post.
        std::lock_guard lock(mutex);
        auto found = held.find(label);
        if (found == held.end()) return false;
        found->second.push_back(std::move(work));
        return true;
    }
};

namespace {

// Runs on the manual loop in posting order: one thread plays every queue, which keeps each
// queue's order and makes the interleaving the order of posting.
class ManualSerialQueue final : public Executor {
public:
    ManualSerialQueue(ManualRunLoop& loop, std::string label, std::shared_ptr<ManualDispatcher::Holds> holds)
        : loop_(loop), label_(std::move(label)), holds_(std::move(holds)) {}
    void post(std::function<void()> work) override {
        if (!holds_->keep(label_, work)) loop_.post(std::move(work));
    }
    TimerHandle postAfter(double seconds, std::function<void()> work) override {
        return loop_.postAfter(seconds, std::move(work));
    }

private:
    // Not owned: a queue must not be posted to once its dispatcher is gone.
    ManualRunLoop& loop_;
    std::string label_;
    std::shared_ptr<ManualDispatcher::Holds> holds_;
};

}  // namespace

// The loop keeps a reference to clock_, which is declared before loop_ and so is built first and
// destroyed last.
ManualDispatcher::ManualDispatcher() : loop_(clock_), holds_(std::make_shared<Holds>()) {}

ManualDispatcher::~ManualDispatcher() = default;

std::shared_ptr<Executor> ManualDispatcher::makeSerialQueue(std::string label) {
    return std::make_shared<ManualSerialQueue>(loop_, std::move(label), holds_);
}

void ManualDispatcher::holdQueue(const std::string& label) {
    std::lock_guard lock(holds_->mutex);
    // Indexing creates the entry if needed; holding a label twice keeps the work already waiting.
    holds_->held[label];
}

void ManualDispatcher::releaseQueue(const std::string& label) {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(holds_->mutex);
        auto found = holds_->held.find(label);
        if (found == holds_->held.end()) return;
        // The work is taken out under the lock and posted after it is released, so the two mutexes
        // are not held together here.
        work = std::move(found->second);
        holds_->held.erase(found);
    }
    for (auto& piece : work) loop_.post(std::move(piece));
}

size_t ManualDispatcher::heldWork(const std::string& label) const {
    std::lock_guard lock(holds_->mutex);
    auto found = holds_->held.find(label);
    return found == holds_->held.end() ? 0 : found->second.size();
}

}  // namespace foundation
