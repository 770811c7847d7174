#include "Platform/Foundation/BriefLock.hpp"

#include "Platform/Foundation/Futex.hpp"
#include "Platform/Foundation/Watching.hpp"

namespace foundation {
namespace {

// How long a thread watches a held lock before it sleeps: far beyond the sections it guards even
// when all the pool's threads queue for it.
constexpr std::chrono::microseconds kWatchBeforeSleeping{50};

}  // namespace

bool BriefLock::try_lock() noexcept {
    std::uint32_t seen = kFree;
    return word_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
}

void BriefLock::lock() {
    if (watchFor(kWatchBeforeSleeping, [this] { return word_.load(std::memory_order_relaxed) == kFree && try_lock(); })) return;
    // Marked as having sleepers, so that its holder wakes one as it unlocks; a thread that takes
    // it this way keeps the mark, since others may still sleep on it.
    while (word_.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
        futexWait(word_, kHeldWithSleepers);
}

void BriefLock::unlock() noexcept {
    if (word_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) futexWakeOne(word_);
}

}  // namespace foundation
