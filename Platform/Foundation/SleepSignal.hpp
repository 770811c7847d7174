#pragma once
// A wake-up for one thread that sleeps in the kernel at once (a futex word of its own, Linux).
// libstdc++'s std::binary_semaphore spins and yields the processor a few times before it sleeps;
// the compute pool's idle workers must not spin. A post to a thread already awake makes no system
// call. Posts before a wait count once, as a binary semaphore's do.
#include <atomic>
#include <cstdint>

namespace foundation {

class SleepSignal {
public:
    // Returns once a post has come since the last wait returned, sleeping until then.
    void wait();
    // May be the poster's last touch of memory the waiter frees once wait() returns: the system
    // call after the exchange reads nothing there.
    void post();

private:
    static constexpr std::uint32_t kClear = 0, kPosted = 1, kSleeping = 2;
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);

    std::atomic<std::uint32_t> word_{kClear};
};

}  // namespace foundation
