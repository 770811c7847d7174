#pragma once
// A mutual-exclusion lock for sections of a few hundred nanoseconds that several threads enter at
// the same moment (the compute pool's bookkeeping at the start and end of every parallel region).
// A thread that finds it held watches it for a bounded time first and only then sleeps in the
// kernel (a futex, Linux): glibc's default mutex sleeps at once, so a worker that ended its tasks
// together with six others slept on the lock and woke tens of microseconds later, a system call
// each way, and the next region's caller slept behind it. Satisfies Lockable (std::unique_lock,
// std::condition_variable_any).
#include <atomic>
#include <cstdint>

namespace foundation {

class BriefLock {
public:
    BriefLock() = default;
    BriefLock(const BriefLock&) = delete;
    BriefLock& operator=(const BriefLock&) = delete;

    void lock();
    bool try_lock() noexcept;
    void unlock() noexcept;

private:
    static constexpr std::uint32_t kFree = 0, kHeld = 1, kHeldWithSleepers = 2;
    std::atomic<std::uint32_t> word_{kFree};
};

}  // namespace foundation
