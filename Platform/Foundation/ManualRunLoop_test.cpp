/*
 * Drives the manual loop and dispatcher through simulated time and checks what ran, in which order
 * and at which millisecond. The fixture's note() makes work that records its label with the
 * clock's time when it runs, so one list of strings shows both order and timing. The last test
 * covers the manual clock by itself.
 */
#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {
namespace {

struct ManualLoopTest : ::testing::Test {
    ManualDispatcher dispatcher;
    ManualRunLoop& loop = dispatcher.manualLoop();
    std::vector<std::string> fired;

    auto note(std::string what) {
        // Adding 0.5 rounds to the nearest millisecond, so a time just below 0.3 s is not shown as
        // 299. The label is captured by value because the work outlives this call.
        return [this, what] { fired.push_back(what + "@" + std::to_string(int(dispatcher.clock().monotonicSeconds() * 1000 + 0.5))); };
    }
};

TEST_F(ManualLoopTest, DelaysAndRepeatingTimersFireInDueOrderAtTheirTimes) {
    loop.postAfter(0.25, note("quarter"));
    auto tick = loop.scheduleRepeating(0.1, note("tick"));
    loop.postAfter(0.1, note("delay"));  // same instant as the first tick, made later
    loop.post(note("now"));
    // The timers got sequence numbers 0 (quarter), 1 (tick) and 2 (delay), so tick comes before
    // delay at 100 ms.
    loop.advance(0.3);
    EXPECT_EQ(fired, (std::vector<std::string>{"now@0", "tick@100", "delay@100", "tick@200", "quarter@250",
                                               "tick@300"}));
    EXPECT_DOUBLE_EQ(dispatcher.clock().monotonicSeconds(), 0.3);
    // The tick for 400 ms is already queued by now; the shared flag keeps it from running.
    tick.invalidate();
    fired.clear();
    loop.advance(1);
    EXPECT_TRUE(fired.empty());
}

TEST_F(ManualLoopTest, NothingRunsUntilTheClockIsAdvanced) {
    auto timer = loop.postAfter(1.0, note("late"));
    loop.advance(0.999);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(timer.isValid());
    ASSERT_TRUE(loop.secondsToNextTimer());
    EXPECT_NEAR(*loop.secondsToNextTimer(), 0.001, 1e-9);
    loop.advance(0.001);
    EXPECT_EQ(fired, std::vector<std::string>{"late@1000"});
}

TEST_F(ManualLoopTest, CancelledDelayNeverRuns) {
    auto timer = loop.postAfter(0.5, note("cancelled"));
    timer.invalidate();
    loop.advance(1);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(loop.secondsToNextTimer());
}

TEST_F(ManualLoopTest, WorkPostedByWorkAndTimersScheduledByTimersRunInTheSameAdvance) {
    loop.postAfter(0.1, [&] {
        note("outer")();
        loop.post(note("posted"));
        loop.postAfter(0.1, note("inner"));
    });
    // The inner timer is due at 100 + 100 = 200 ms, exactly the limit, which still counts as due.
    loop.advance(0.2);
    EXPECT_EQ(fired, (std::vector<std::string>{"outer@100", "posted@100", "inner@200"}));
}

TEST_F(ManualLoopTest, RunUntilStopsWhenDoneOrAtTheDeadline) {
    int ticks = 0;
    loop.scheduleRepeating(0.02, [&] { ++ticks; });
    // The fifth tick comes at 5 * 0.02 = 0.1 s and ends the run there, well before the deadline.
    EXPECT_TRUE(loop.runUntil([&] { return ticks == 5; }, 1.0));
    EXPECT_NEAR(dispatcher.clock().monotonicSeconds(), 0.1, 1e-9);
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.5));
    EXPECT_NEAR(dispatcher.clock().monotonicSeconds(), 0.6, 1e-9);
    // The second run ends at 0.1 + 0.5 = 0.6 s, and 0.6 / 0.02 = 30 includes the tick due at the
    // deadline itself.
    EXPECT_EQ(ticks, 30);
}

TEST_F(ManualLoopTest, RunEndsOnStopOrWhenNothingCanRunAgain) {
    loop.postAfter(3600, note("hour"));
    // Returns without a stop(), since no timer is left after the one-shot delay.
    loop.run();
    EXPECT_EQ(fired, std::vector<std::string>{"hour@3600000"});
    int ticks = 0;
    loop.scheduleRepeating(1.0, [&] { if (++ticks == 3) loop.stop(); });
    loop.run();
    EXPECT_EQ(ticks, 3);
}

TEST_F(ManualLoopTest, SerialQueuesRunOnTheLoopInOrder) {
    auto audio = dispatcher.makeSerialQueue("audio");
    audio->post(note("a1"));
    audio->postAfter(0.05, note("a2"));
    audio->post(note("a3"));
    // a1 and a3 are ready at once, while a2 waits for its timer, so a3 overtakes it.
    loop.advance(0.05);
    EXPECT_EQ(fired, (std::vector<std::string>{"a1@0", "a3@0", "a2@50"}));
}

// A held queue keeps what is posted to it, as a queue whose work never returns would, while the
// others run; released, its work runs in the order posted.
TEST_F(ManualLoopTest, AHeldQueueKeepsItsWorkUntilReleased) {
    auto stuck = dispatcher.makeSerialQueue("stuck");
    auto other = dispatcher.makeSerialQueue("other");
    dispatcher.holdQueue("stuck");
    stuck->post(note("first"));
    other->post(note("other"));
    stuck->post(note("second"));
    // Time moves on to 1 s while the held work waits, hence the 1000 in its entries after the
    // release.
    dispatcher.advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"other@0"}));
    EXPECT_EQ(dispatcher.heldWork("stuck"), 2u);
    dispatcher.releaseQueue("stuck");
    // Advancing by zero runs the work that is ready without moving the clock.
    dispatcher.advance(0);
    EXPECT_EQ(fired, (std::vector<std::string>{"other@0", "first@1000", "second@1000"}));
    stuck->post(note("free again"));
    dispatcher.advance(0);
    EXPECT_EQ(fired.back(), "free again@1000");
}

TEST(ManualClock, WallTimeFollowsTheMonotonicTime) {
    ManualClock clock;
    auto start = clock.now();
    clock.advance(1.5);
    clock.advance(-3);  // time never runs back
    // Only the forward step counts, so both times stand at 1.5 s.
    EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(1500));
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 1.5);
}

}  // namespace
}  // namespace foundation
