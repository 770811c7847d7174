#pragma once
// A thread's watch for a condition another thread is about to make true, before it sleeps on it:
// polls with the processor's pause hint, the clock read every 64 polls, for at most `watch`.
#include <chrono>

namespace foundation {

// Whether `holds()` came true within `watch`; it is asked at least once, the first time before
// the clock is read (a condition that holds already costs no clock read).
template <typename Condition>
bool watchFor(std::chrono::microseconds watch, Condition&& holds) {
    if (holds()) return true;
    const auto until = std::chrono::steady_clock::now() + watch;
    for (unsigned polls = 1; !holds(); ++polls) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (polls % 64 == 0 && std::chrono::steady_clock::now() >= until) return holds();
    }
    return true;
}

}  // namespace foundation
