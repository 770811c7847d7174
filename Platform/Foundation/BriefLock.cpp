#include "Platform/Foundation/BriefLock.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace foundation {
namespace {

// Polls of a held lock before the thread sleeps: some tens of microseconds, far beyond the
// sections it guards even when all the pool's threads queue for it.
constexpr unsigned kPollsBeforeSleeping = 2048;

void futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation, value, nullptr, nullptr, 0);
}

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

bool BriefLock::try_lock() noexcept {
    std::uint32_t seen = kFree;
    return word_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
}

void BriefLock::lock() {
    for (unsigned polls = 0; polls < kPollsBeforeSleeping; ++polls) {
        if (word_.load(std::memory_order_relaxed) == kFree && try_lock()) return;
        relax();
    }
    // Marked as having sleepers, so that its holder wakes one as it unlocks; a thread that takes
    // it this way keeps the mark, since others may still sleep on it.
    while (word_.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
        futex(word_, FUTEX_WAIT_PRIVATE, kHeldWithSleepers);
}

void BriefLock::unlock() noexcept {
    if (word_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) futex(word_, FUTEX_WAKE_PRIVATE, 1);
}

}  // namespace foundation
