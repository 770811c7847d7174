/*
 * Checks that immediate observers are called inside notify while the others wait for the main run
 * loop, and that cancelling stops both kinds.
 */
#include "Platform/Foundation/Observers.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace foundation {
namespace {

TEST(ObserversTest, DeliversAtOnceOrOnTheMainLoopUntilUnsubscribed) {
    ObserverList<int> list;
    std::vector<int> immediate, queued;
    auto a = list.subscribe([&](const int& v) { immediate.push_back(v); }, Delivery::immediate);
    auto b = list.subscribe([&](const int& v) { queued.push_back(v); });
    list.notify(1);
    EXPECT_EQ(immediate, std::vector<int>{1});
    EXPECT_TRUE(queued.empty());
    list.notify(2);
    // The queued call holds the entry weakly, so cancelling destroys the callback before the loop
    // gets to values 1 and 2.
    b.cancel();  // queued announcements to a cancelled observer are dropped
    RunLoop::main().runFor(0.05);
    EXPECT_TRUE(queued.empty());
    auto c = list.subscribe([&](const int& v) { queued.push_back(v); });
    list.notify(3);
    { Subscription gone = std::move(a); }
    // The immediate subscription died with the block above, so 4 reaches only the observer c.
    list.notify(4);
    EXPECT_EQ(immediate, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return queued.size() == 2; }, 1.0));
    EXPECT_EQ(queued, (std::vector<int>{3, 4}));
    EXPECT_EQ(list.count(), 1u);
}

}  // namespace
}  // namespace foundation
