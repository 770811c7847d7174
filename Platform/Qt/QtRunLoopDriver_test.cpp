#include "Platform/Qt/QtRunLoopDriver.hpp"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using foundation::RunLoop;

TEST(QtRunLoopDriver, RunsPostedWorkInOrderThenTimersByDueTimeInsideQtsLoop) {
    SKIP_WITHOUT_DESKTOP();
    std::vector<std::string> order;
    RunLoop& loop = RunLoop::main();
    loop.postAfter(0.06, [&] { order.push_back("late"); });
    loop.postAfter(0.02, [&] { order.push_back("early"); });
    loop.post([&] { order.push_back("first"); });
    std::thread([&] { loop.post([&] { order.push_back("from another thread"); }); }).join();
    // Qt's own events are handled in between: a Qt timer due between the two delays.
    QTimer::singleShot(40, [&] { order.push_back("qt timer"); });
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 5; }, 5));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "from another thread", "early", "qt timer", "late"}));
}

TEST(QtRunLoopDriver, RepeatingTimersRepeatUntilInvalidatedAndCancelledDelaysNeverRun) {
    SKIP_WITHOUT_DESKTOP();
    RunLoop& loop = RunLoop::main();
    int ticks = 0, cancelledRuns = 0;
    loop.postAfter(0.01, [&] { ++cancelledRuns; }).invalidate();
    foundation::TimerHandle repeating;
    repeating = loop.scheduleRepeating(0.005, [&] {
        if (++ticks == 3) repeating.invalidate();
    });
    // However late a loaded machine lets the loop run, the third tick ends the timer: no fourth
    // comes in the next 50 ms, nor the cancelled delay, due long before.
    ASSERT_TRUE(loop.runUntil([&] { return ticks >= 3; }, 30));
    loop.runFor(0.05);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(cancelledRuns, 0);
}

TEST(QtRunLoopDriver, StopFromAnotherThreadEndsRunAndATimeoutEndsRunUntil) {
    SKIP_WITHOUT_DESKTOP();
    RunLoop& loop = RunLoop::main();
    auto started = std::chrono::steady_clock::now();  // before the stopper's 30 ms begin
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        loop.stop();
    });
    loop.run();  // for ever, but for the stop
    stopper.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    started = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace qtdesktop
