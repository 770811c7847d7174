#pragma once
// The kernel's wait on a 32-bit word of this process (futex, Linux), for the compute pool's
// signals and locks: a thread sleeps while the word holds an expected value and is woken by
// another that changed it.
#include <atomic>
#include <cstdint>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace foundation {

// Sleeps while `word` holds `expected`; returns at once when it does not, and may return early.
inline void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// Wakes one thread asleep on `word`.
inline void futexWakeOne(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace foundation
