/*
 * Checks which values a limited channel keeps and that a reader blocks for another thread, reading
 * through a helper that returns only once the channel has ended.
 */
#include "Platform/Foundation/Channel.hpp"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace foundation {
namespace {

std::vector<int> drain(Channel<int>& channel) {
    std::vector<int> values;
    while (auto value = channel.next()) values.push_back(*value);
    return values;
}

TEST(ChannelTest, KeepsTheNewestValuesWhenTheReaderFallsBehind) {
    struct Case {
        size_t limit;
        std::vector<int> read;
        size_t dropped;
    } cases[] = {
        {Channel<int>::unbounded, {1, 2, 3, 4, 5}, 0},
        {3, {3, 4, 5}, 2},
        {1, {5}, 4},
    };
    // With limit 3, sending 4 pushes out 1 and sending 5 pushes out 2, leaving 3, 4, 5 and a
    // dropped count of 2.
    for (const auto& c : cases) {
        Channel<int> channel(c.limit);
        for (int i = 1; i <= 5; ++i) EXPECT_TRUE(channel.send(i));
        channel.finish();
        // A value refused after the end is not counted as dropped.
        EXPECT_FALSE(channel.send(6));
        EXPECT_EQ(drain(channel), c.read) << c.limit;
        EXPECT_EQ(channel.dropped(), c.dropped) << c.limit;
    }
}

TEST(ChannelTest, AReaderWaitsForValuesFromAnotherThread) {
    Channel<int> channel(2);
    std::thread writer([&] {
        channel.send(7);
        channel.finish();
    });
    EXPECT_EQ(drain(channel), std::vector<int>{7});
    writer.join();
}

}  // namespace
}  // namespace foundation
