#pragma once
// Wall and monotonic time behind one interface, so code that times things (loans, live checks,
// stage clocks) can run under a clock that tests move by hand. The Linux clock reads
// std::chrono::system_clock and steady_clock.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace foundation {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;  // wall time
    virtual double monotonicSeconds() const = 0;                    // never goes back
};

class SystemClock final : public Clock {
public:
    static SystemClock& shared();
    std::chrono::system_clock::time_point now() const override;
    double monotonicSeconds() const override;
};

// Moves only when told to. Starts at a fixed wall time so test output is the same every run.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point start =
                             std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
    std::chrono::system_clock::time_point now() const override;
    double monotonicSeconds() const override;
    void advance(double seconds);  // negative amounts are ignored
    // Whole nanoseconds, so repeated steps add up exactly (ten 0.1 s steps are 1 s).
    int64_t monotonicNanoseconds() const;
    void setMonotonicNanoseconds(int64_t nanoseconds);  // only forward

private:
    mutable std::mutex mutex_;
    std::chrono::system_clock::time_point start_;
    int64_t elapsed_ = 0;
};

}  // namespace foundation

namespace foundation {
// Seconds to whole nanoseconds, rounded; negative amounts become zero.
int64_t toNanoseconds(double seconds);

// The seconds of the monotonic clock (steady_clock) since `start`: how long a stage took.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace foundation
