#pragma once
// A wake-up for one thread that sleeps in the kernel at once (a futex word of its own, Linux).
// libstdc++'s std::binary_semaphore spins and yields the processor a few times before it sleeps;
// the compute pool's idle workers must not spin. A post to a thread already awake makes no system
// call. Posts before a wait count once, as a binary semaphore's do.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace foundation {

class SleepSignal {
public:
    // Returns once a post has come since the last wait returned, sleeping until then.
    void wait() {
        for (;;) {
            std::uint32_t seen = word_.load(std::memory_order_relaxed);
            if (seen == kPosted) {
                if (word_.compare_exchange_weak(seen, kClear, std::memory_order_acquire)) return;
                continue;
            }
            if (seen == kClear && !word_.compare_exchange_weak(seen, kSleeping, std::memory_order_relaxed)) continue;
            futex(FUTEX_WAIT_PRIVATE, kSleeping);  // returns at once when the word is no longer kSleeping
        }
    }

    // May be the poster's last touch of memory the waiter frees once wait() returns: the system
    // call after the exchange reads nothing there.
    void post() {
        if (word_.exchange(kPosted, std::memory_order_release) == kSleeping) futex(FUTEX_WAKE_PRIVATE, 1);
    }

private:
    static constexpr std::uint32_t kClear = 0, kPosted = 1, kSleeping = 2;
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);

    void futex(int operation, std::uint32_t value) {
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word_), operation, value, nullptr, nullptr, 0);
    }

    std::atomic<std::uint32_t> word_{kClear};
};

}  // namespace foundation
