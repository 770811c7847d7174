#pragma once
// The kernel's wait on a 32-bit word of this process (futex, Linux), for the compute pool's
// signals and locks: a thread sleeps while the word holds an expected value and is woken by
// another that changed it.
#include <atomic>
#include <cstdint>

namespace foundation {

// Sleeps while `word` holds `expected`; returns at once when it does not, and may return early.
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected);

// Wakes one thread asleep on `word`.
void futexWakeOne(std::atomic<std::uint32_t>& word);
// Wakes every thread asleep on `word`.
void futexWakeAll(std::atomic<std::uint32_t>& word);

}  // namespace foundation
