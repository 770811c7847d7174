#include "Platform/Foundation/BriefLock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {
namespace {

// Threads take the lock for sections short enough to be waited for by watching and, every so
// often, long enough that those queued behind go to sleep on it: a lost wake-up hangs the test, a
// section entered by two threads at once loses increments of the plain count.
TEST(BriefLock, KeepsSectionsApartWhetherWaitersWatchOrSleep) {
    BriefLock lock;
    long count = 0;
    constexpr int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                std::lock_guard held(lock);
                const long seen = count;
                if (round % 5000 == t) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                count = seen + 1;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(count, long(kThreads) * kRounds);
}

TEST(BriefLock, TryLockFailsWhileHeldAndSucceedsAfter) {
    BriefLock lock;
    ASSERT_TRUE(lock.try_lock());
    std::atomic<bool> tookIt{true};
    std::thread([&] { tookIt = lock.try_lock(); }).join();
    EXPECT_FALSE(tookIt);
    lock.unlock();
    std::thread([&] {
        tookIt = lock.try_lock();
        if (tookIt) lock.unlock();
    }).join();
    EXPECT_TRUE(tookIt);
}

}  // namespace
}  // namespace foundation
