/*
 * Reads time from the system's clocks or from a nanosecond count moved by hand. The manual clock
 * derives wall and monotonic time from that one count under its mutex, so both advance together.
 */
#include "Platform/Foundation/Clock.hpp"

#include <cmath>

namespace foundation {

SystemClock& SystemClock::shared() {
    // Built on the first call; the language makes that initialization thread-safe.
    static SystemClock clock;
    return clock;
}

std::chrono::system_clock::time_point SystemClock::now() const { return std::chrono::system_clock::now(); }

double SystemClock::monotonicSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t toNanoseconds(double seconds) {
    // NaN fails the comparison too and gives 0; 0.1 gives 100000000.
    return seconds > 0 ? static_cast<int64_t>(std::llround(seconds * 1e9)) : 0;
}

ManualClock::ManualClock(std::chrono::system_clock::time_point start) : start_(start) {}

std::chrono::system_clock::time_point ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(elapsed_));
}

double ManualClock::monotonicSeconds() const {
    std::lock_guard lock(mutex_);
    return static_cast<double>(elapsed_) / 1e9;
}

int64_t ManualClock::monotonicNanoseconds() const {
    std::lock_guard lock(mutex_);
    return elapsed_;
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    elapsed_ += toNanoseconds(seconds);
}

void ManualClock::setMonotonicNanoseconds(int64_t nanoseconds) {
    std::lock_guard lock(mutex_);
    // Takes a total since the start, not a step; an earlier one leaves the count unchanged.
    if (nanoseconds > elapsed_) elapsed_ = nanoseconds;
}

}  // namespace foundation
