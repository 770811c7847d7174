/*
 * One atomic word carries the wake-up: a waiter marks it kSleeping before it sleeps, so a post
 * knows from the value it replaces whether a system call is needed.
 */
#include "Platform/Foundation/SleepSignal.hpp"

#include "Platform/Foundation/Futex.hpp"
#include "Platform/Foundation/Watching.hpp"

namespace foundation {

void SleepSignal::wait() {
    for (;;) {
        std::uint32_t seen = word_.load(std::memory_order_relaxed);
        if (seen == kPosted) {
            if (word_.compare_exchange_weak(seen, kClear, std::memory_order_acquire)) return;
            continue;
        }
        // A failed exchange may mean a post has just come, so the word is read again.
        if (seen == kClear && !word_.compare_exchange_weak(seen, kSleeping, std::memory_order_relaxed)) continue;
        futexWait(word_, kSleeping);  // returns at once when the word is no longer kSleeping
    }
}

void SleepSignal::wait(std::chrono::microseconds watch) {
    // Only looks; the wait below takes the post.
    watchFor(watch, [this] { return word_.load(std::memory_order_relaxed) == kPosted; });
    wait();
}

bool SleepSignal::post() {
    if (word_.exchange(kPosted, std::memory_order_release) != kSleeping) return false;
    futexWakeOne(word_);
    return true;
}

}  // namespace foundation
