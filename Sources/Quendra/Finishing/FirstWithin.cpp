#include "Sources/Quendra/Finishing/FirstWithin.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <mutex>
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

// The operations started and not yet returned, over the process.
struct StartedWork {
    std::mutex lock;
    std::condition_variable returned;
    std::size_t running = 0;
};

StartedWork& startedWork() {
    static StartedWork* work = new StartedWork;  // never destroyed: detached threads may outlive exit
    return *work;
}

}  // namespace

void startWork(foundation::CancellationToken token, std::function<void()> work) {
    StartedWork& started = startedWork();
    {
        std::lock_guard guard(started.lock);
        ++started.running;
    }
    std::thread([token = std::move(token), work = std::move(work), &started] {
        {
            foundation::CancellationScope scope(token);
            work();
        }
        {
            std::lock_guard guard(started.lock);
            --started.running;
        }
        started.returned.notify_all();
    }).detach();
}

bool waitForStartedWork(double seconds) {
    StartedWork& started = startedWork();
    const double deadline = bootSeconds() + seconds;
    std::unique_lock lock(started.lock);
    while (started.running > 0) {
        const double left = deadline - bootSeconds();
        if (left <= 0) return false;
        started.returned.wait_for(lock, std::chrono::duration<double>(std::min(left, longestSlice)));
    }
    return true;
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
