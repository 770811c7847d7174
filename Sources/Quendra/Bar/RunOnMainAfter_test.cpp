/*
 * Checks on a loop advanced by hand that the work waits for its delay and runs exactly once.
 */
#include "Sources/Quendra/Bar/RunOnMainAfter.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(RunOnMainAfter, RunsOnceAfterTheDelayAndNothingCancelsIt) {
    foundation::ManualDispatcher dispatcher;
    foundation::ManualRunLoop& loop = dispatcher.manualLoop();
    int runs = 0;
    runOnMainAfter(loop, 0.5, [&] { ++runs; });
    loop.advance(0.49);
    EXPECT_EQ(runs, 0);
    // 0.49 + 0.02 = 0.51 s, just past the delay.
    loop.advance(0.02);
    EXPECT_EQ(runs, 1);
    loop.advance(5);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace quendra
