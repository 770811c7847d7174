/*
 * Runs TaskGroup on real threads, checking that results arrive whatever the finish order and that
 * a cancel, from a failing sibling or the parent token, reaches running children. The cancellation
 * tests count children that saw the cancel in a shared atomic, raised just before each one throws.
 */
#include "Platform/Foundation/TaskGroup.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace foundation {
namespace {

// Waits, checking its current token, until it is cancelled; a bounded wait keeps a broken
// group from hanging the test.
int waitForCancellation(std::atomic<int>& cancelledChildren) {
    for (int i = 0; i < 2000; ++i) {
        if (CancellationToken::current().isCancelled()) {
            ++cancelledChildren;
            throw CancellationError();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

TEST(TaskGroup, ResultsComeBackAsChildrenFinish) {
    TaskGroup<int> group;
    for (int i = 0; i < 4; ++i) group.spawn([i] { return i * 10; });
    int sum = 0;
    while (group.inFlight() > 0) sum += group.next();
    // 0 + 10 + 20 + 30; a sum holds for any finish order.
    EXPECT_EQ(sum, 60);
}

TEST(TaskGroup, FirstFailureCancelsTheOthersAndIsRethrownAfterThemAll) {
    // Declared before the group, so it outlives the children that refer to it: the group's
    // destructor joins them first.
    std::atomic<int> cancelledChildren{0};
    TaskGroup<int> group;
    group.spawn([&] { return waitForCancellation(cancelledChildren); });
    group.spawn([&] { return waitForCancellation(cancelledChildren); });
    group.spawn([]() -> int { throw std::runtime_error("chunk failed"); });
    try {
        while (group.inFlight() > 0) group.next();
        FAIL() << "the failure was not rethrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "chunk failed");
    }
    EXPECT_EQ(cancelledChildren.load(), 2);  // both had finished before the rethrow
    EXPECT_EQ(group.inFlight(), 0);
}

TEST(TaskGroup, ParentCancellationReachesChildren) {
    CancellationToken parent;
    std::atomic<int> cancelledChildren{0};
    TaskGroup<int> group(parent);
    group.spawn([&] { return waitForCancellation(cancelledChildren); });
    // The child may not have started yet; it checks the token before its first sleep, so the count
    // is the same.
    parent.cancel();
    EXPECT_THROW(group.next(), CancellationError);
    EXPECT_EQ(cancelledChildren.load(), 1);
}

}  // namespace
}  // namespace foundation
