#include "Platform/Foundation/SleepSignal.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace foundation {
namespace {

void futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation, value, nullptr, nullptr, 0);
}

}  // namespace

void SleepSignal::wait() {
    for (;;) {
        std::uint32_t seen = word_.load(std::memory_order_relaxed);
        if (seen == kPosted) {
            if (word_.compare_exchange_weak(seen, kClear, std::memory_order_acquire)) return;
            continue;
        }
        if (seen == kClear && !word_.compare_exchange_weak(seen, kSleeping, std::memory_order_relaxed)) continue;
        futex(word_, FUTEX_WAIT_PRIVATE, kSleeping);  // returns at once when the word is no longer kSleeping
    }
}

void SleepSignal::wait(std::chrono::microseconds watch) {
    const auto until = std::chrono::steady_clock::now() + watch;
    for (unsigned polls = 1; word_.load(std::memory_order_relaxed) != kPosted; ++polls) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (polls % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    wait();
}

void SleepSignal::post() {
    if (word_.exchange(kPosted, std::memory_order_release) == kSleeping) futex(word_, FUTEX_WAKE_PRIVATE, 1);
}

}  // namespace foundation
