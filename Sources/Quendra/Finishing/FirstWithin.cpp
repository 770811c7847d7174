#include "Sources/Quendra/Finishing/FirstWithin.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace quendra::firstwithin {
namespace {

// CLOCK_BOOTTIME keeps counting while the computer is suspended, unlike the steady clock.
double bootSeconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The condition variable waits on the steady clock, which stops during a suspend; short slices
// let the boot-clock deadline, and a cancelled caller, be noticed soon.
constexpr double longestSlice = 0.05;

}  // namespace

void startWork(foundation::CancellationToken token, std::function<void()> work) {
    std::thread([token = std::move(token), work = std::move(work)] {
        foundation::CancellationScope scope(token);
        work();
    }).detach();
}

bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
               const bool& done, double seconds) {
    const double deadline = bootSeconds() + seconds;
    const auto caller = foundation::CancellationToken::current();
    while (!done && !caller.isCancelled()) {
        double left = deadline - bootSeconds();
        if (left <= 0) break;
        signal.wait_for(lock, std::chrono::duration<double>(std::min(left, longestSlice)));
    }
    return done;
}

}  // namespace quendra::firstwithin
