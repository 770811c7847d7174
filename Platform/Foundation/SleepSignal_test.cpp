#include "Platform/Foundation/SleepSignal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace foundation {
namespace {

TEST(SleepSignal, PostsBeforeAWaitCountOnce) {
    SleepSignal signal;
    signal.post();
    signal.post();
    signal.wait();  // returns at once: a post came
    // The second post did not count: a further wait sleeps until the next post.
    bool posted = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        posted = true;
        signal.post();
    });
    signal.wait();
    EXPECT_TRUE(posted);
    poster.join();
}

// A post tells whether it woke a thread asleep in the kernel: not with no wait begun, not while
// the waiter watches, and yes once it sleeps.
TEST(SleepSignal, APostTellsWhetherTheWaiterWasAsleep) {
    {
        SleepSignal signal;
        EXPECT_FALSE(signal.post());
        signal.wait();
    }
    {
        SleepSignal signal, watching;
        std::thread waiter([&] {
            watching.post();
            signal.wait(std::chrono::seconds(30));
        });
        watching.wait();  // the waiter now watches, or is about to
        EXPECT_FALSE(signal.post());
        waiter.join();
    }
    {
        SleepSignal signal;
        std::atomic<bool> stop{false};
        std::thread waiter([&] {
            while (!stop.load()) signal.wait();
        });
        // The waiter sleeps soon after it starts; until then a post only lets one wait return.
        bool wokeASleeper = false;
        for (int attempt = 0; attempt < 200 && !wokeASleeper; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            wokeASleeper = signal.post();
        }
        EXPECT_TRUE(wokeASleeper);
        stop = true;
        signal.post();
        waiter.join();
    }
}

// Two threads hand a count back and forth, each waking the other, sleeping at once or watching
// first (posts then come while it watches, or after it went to sleep): a lost wake-up hangs the
// test, a post that does not publish the writes before it shows a stale count.
TEST(SleepSignal, HandsWritesAcrossThreadsWithoutLosingAWakeUp) {
    for (const auto watch : {std::chrono::microseconds{0}, std::chrono::microseconds{5}, std::chrono::microseconds{200}}) {
        SCOPED_TRACE(watch.count());
        constexpr int kRounds = 20000;
        SleepSignal toOther, toMain;
        int count = 0;
        std::thread other([&] {
            for (int round = 0; round < kRounds; ++round) {
                if (watch.count()) toOther.wait(watch);
                else toOther.wait();
                ASSERT_EQ(count, 2 * round + 1);
                ++count;
                toMain.post();
            }
        });
        for (int round = 0; round < kRounds; ++round) {
            ++count;
            toOther.post();
            toMain.wait();
            ASSERT_EQ(count, 2 * round + 2);
        }
        other.join();
        EXPECT_EQ(count, 2 * kRounds);
    }
}

}  // namespace
}  // namespace foundation
