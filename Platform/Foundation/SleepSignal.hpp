#pragma once
// A wake-up for one thread that sleeps in the kernel (a futex word of its own, Linux), at once or
// after watching the word for a bounded time first. libstdc++'s std::binary_semaphore spins and
// yields the processor an unbounded number of times before it sleeps; the compute pool's workers
// watch for their next job a short, fixed time and then sleep. A post to a thread awake (or
// still watching) makes no system call. Posts before a wait count once, as a binary semaphore's do.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace foundation {

class SleepSignal {
public:
    // Returns once a post has come since the last wait returned, sleeping until then.
    void wait();
    // As wait(), but watches for a post for up to `watch` before it sleeps: a post in that time
    // wakes it with neither thread entering the kernel.
    void wait(std::chrono::microseconds watch);
    // May be the poster's last touch of memory the waiter frees once wait() returns: the system
    // call after the exchange reads nothing there. Returns whether the waiter was asleep in the
    // kernel (the post made the system call that wakes it), not watching or not waiting yet.
    bool post();

private:
    static constexpr std::uint32_t kClear = 0, kPosted = 1, kSleeping = 2;
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);

    std::atomic<std::uint32_t> word_{kClear};
};

}  // namespace foundation
