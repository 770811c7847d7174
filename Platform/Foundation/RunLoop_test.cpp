/*
 * Exercises RunLoop and SerialQueue against real time. The loops here are local objects that run
 * on the test's own thread, so callbacks may touch plain locals without locks. Timing checks use
 * lower bounds or generous limits, because a busy machine can delay work but must not run it
 * early. The driver tests swap the loop's waiting for a counter and call runDueWork by hand, which
 * makes each step deterministic. The queue tests use sync as a barrier before they read what the
 * worker wrote.
 */
#include "Platform/Foundation/RunLoop.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace foundation {
namespace {

TEST(RunLoop, RunsPostedWorkInOrderAndTimersByDueTime) {
    RunLoop loop;
    std::vector<std::string> order;
    // Scheduled in reverse of their due times, so the expected order fails if timers fire in the
    // order they were posted.
    loop.postAfter(0.03, [&] { order.push_back("late"); });
    loop.postAfter(0.01, [&] { order.push_back("early"); });
    loop.post([&] { order.push_back("first"); });
    // Joined at once, so this post surely lands after "first". The callback itself still runs on
    // the thread that runs the loop.
    std::thread([&] { loop.post([&] { order.push_back("from another thread"); }); }).join();
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 4; }, 5));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "from another thread", "early", "late"}));
}

TEST(RunLoop, InvalidatedTimersDoNotFireAndRepeatingTimersRepeat) {
    RunLoop loop;
    int cancelledRuns = 0, ticks = 0;
    auto cancelled = loop.postAfter(0.01, [&] { ++cancelledRuns; });
    cancelled.invalidate();
    TimerHandle repeating;
    // The callback captures the handle by reference and ends its own timer on the third tick, so
    // the handle has to be declared before the lambda.
    repeating = loop.scheduleRepeating(0.005, [&] {
        if (++ticks == 3) repeating.invalidate();
    });
    // At 5 ms a tick, 100 ms has room for about 20, so a count of exactly 3 shows that
    // invalidating from inside the callback took effect.
    loop.runFor(0.1);
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_EQ(ticks, 3);
}

TEST(RunLoop, StopEndsRunAndTimeoutEndsRunUntil) {
    RunLoop loop;
    // Read before the timer is set: its 10 ms count from the post, which may lie a little
    // before any later reading of the clock.
    auto started = std::chrono::steady_clock::now();
    loop.postAfter(0.01, [&] { loop.stop(); });
    loop.run();  // returns because of stop(), not before
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10));
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.02));
}

// A driver that only counts: the test plays the toolkit's loop by calling runDueWork.
struct CountingDriver final : RunLoopDriver {
    // Atomic because wake and stop may be called from any thread; the test below posts from a
    // second one.
    std::atomic<int> wakes{0}, runs{0}, stops{0};
    void wake() override { ++wakes; }
    void run() override { ++runs; }
    bool runUntil(const std::function<bool()>& done, double) override { return done(); }
    void stop() override { ++stops; }
};

TEST(RunLoop, ADriverIsWokenForEveryPostAndRunsOnlyTheDueWork) {
    RunLoop loop;
    std::vector<std::string> order;
    loop.post([&] { order.push_back("before the driver"); });
    CountingDriver driver;
    loop.setDriver(&driver);
    EXPECT_EQ(driver.wakes, 1);  // for the work already waiting
    loop.post([&] { order.push_back("posted"); });
    std::thread([&] { loop.post([&] { order.push_back("from another thread"); }); }).join();
    loop.postAfter(30, [&] { order.push_back("not due"); });
    // One wake from setDriver, one for each of the two posts, and one for the timer, although it
    // is not due for 30 seconds: the driver must learn of a new deadline.
    EXPECT_EQ(driver.wakes, 4);

    auto wait = loop.runDueWork();
    EXPECT_EQ(order, (std::vector<std::string>{"before the driver", "posted", "from another thread"}));
    ASSERT_TRUE(wait.has_value());
    // Slightly under 30, since the delay counts from postAfter and some time has passed by now.
    EXPECT_GT(*wait, 29.0);
    EXPECT_LE(*wait, 30.0);

    // Returns at once, because with a driver installed run and stop are handed to it and this one
    // only counts.
    loop.run();
    loop.stop();
    EXPECT_EQ(driver.runs, 1);
    EXPECT_EQ(driver.stops, 1);
    // The driver is declared after the loop and so destroyed before it; taking it out first keeps
    // the loop from holding a dangling pointer.
    loop.setDriver(nullptr);
}

TEST(RunLoop, RunDueWorkDropsCancelledTimersAndReportsNoneLeft) {
    RunLoop loop;
    CountingDriver driver;
    loop.setDriver(&driver);
    int ticks = 0;
    loop.postAfter(0, [&] { ++ticks; });
    // Cancelled before it is due: were it still counted, runDueWork would report a wait of about
    // 60 seconds.
    loop.postAfter(60, [&] { ++ticks; }).invalidate();
    EXPECT_FALSE(loop.runDueWork().has_value());
    EXPECT_EQ(ticks, 1);
    loop.setDriver(nullptr);
}

TEST(SerialQueue, RunsOneAtATimeInOrderAndSyncPassesExceptions) {
    SerialQueue queue("test.serial");
    std::vector<int> seen;
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            // fetch_add returns the value before the addition, so anything but 0 means another
            // piece of work was still in progress.
            if (running.fetch_add(1) != 0) overlapped = true;
            seen.push_back(i);
            running.fetch_sub(1);
        });
    // Queued behind the 50 pieces above, so its return means they have finished and their writes
    // can be read here.
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_EQ(queue.label(), "test.serial");
}

TEST(SerialQueue, DelayedWorkRuns) {
    SerialQueue queue("test.delay");
    std::atomic<bool> ran{false};
    queue.asyncAfter(0.01, [&] { ran = true; });
    // Room for a loaded machine: the check is that it runs, not how soon.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ran && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ran);
}

// The worker thread carries its queue's name, without the application's prefix, cut to the 15
// bytes a thread name holds.
TEST(SerialQueue, ItsThreadIsNamedForTheQueue) {
    // Without its prefix the first label is 16 bytes long, one too many, so it loses its last
    // letter; the second fits whole.
    for (const auto& [label, name] : std::vector<std::pair<std::string, std::string>>{
             {"Quendra.dictation.finish", "dictation.finis"}, {"test.named", "test.named"}}) {
        SerialQueue queue(label);
        char named[16] = {};
        queue.sync([&] { pthread_getname_np(pthread_self(), named, sizeof named); });
        EXPECT_EQ(std::string(named), name) << label;
    }
}

}  // namespace
}  // namespace foundation
