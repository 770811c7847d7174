#include "Sources/Quendra/Hotkey/LinkInvocation.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(LinkInvocationTest, ReadsTheTimeOfTheArgumentWithinBounds) {
    constexpr int64_t now = 5'000'000'000;
    const std::pair<const char*, std::optional<int64_t>> rows[] = {
        {"--invoked-at=1234", 1234},
        {"--invoked-at=0", 0},
        {"--invoked-at=4999999999", 4'999'999'999},
        {"--invoked-at=9000000000", now},              // from the future: counts as now
        {"--invoked-at=9223372036854775807", now},      // the largest int64_t
        {"--invoked-at=9223372036854775808", std::nullopt},  // one beyond
        {"--invoked-at=00000000000000000000000001", std::nullopt},  // too long
        {"--invoked-at=", std::nullopt},
        {"--invoked-at=-5", std::nullopt},
        {"--invoked-at=12x", std::nullopt},
        {"--invoked-at= 12", std::nullopt},
        {"--invoked-at=+12", std::nullopt},
        {"--invoked-at=1.5", std::nullopt},
        {"--invoked-at12", std::nullopt},
        {"quendra://start", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(invokedAtFromArgument(text, now), expected) << text;
}

TEST(LinkInvocationTest, TheForwardedArgumentsCarryThisProcessStart) {
    const int64_t began = processInvokedAt();
    EXPECT_GT(began, 0);
    EXPECT_LE(began, invocationClockNow());
    EXPECT_EQ(processInvokedAt(), began);  // read once
    const auto arguments = forwardedArguments("quendra", "quendra://stop");
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[1], "quendra://stop");
    EXPECT_EQ(forwardedInvokedAt(arguments, invocationClockNow()), began);
    EXPECT_EQ(forwardedInvokedAt({"quendra", "quendra://stop"}, invocationClockNow()), std::nullopt);
}

TEST(LinkInvocationTest, AStartInvokedBeforeTheLastStopIsStale) {
    struct Row {
        const char* name;
        std::vector<std::optional<int64_t>> stops;
        std::optional<int64_t> start;
        bool stale;
    };
    const Row rows[] = {
        {"no stop yet", {}, 100, false},
        {"after the stop", {200}, 300, false},
        {"before the stop", {200}, 100, true},
        {"at the same moment", {200}, 200, false},
        {"before the latest of stops that arrived out of order", {500, 200}, 300, true},
        {"a start without a time", {200}, std::nullopt, false},
        {"a stop without a time counts for nothing", {std::nullopt}, 100, false},
        {"a stop without a time keeps the earlier one", {200, std::nullopt}, 100, true},
    };
    for (const auto& row : rows) {
        LinkOrder order;
        for (auto stop : row.stops) order.stopHandled(stop);
        EXPECT_EQ(order.startIsStale(row.start), row.stale) << row.name;
    }
}

}  // namespace
}  // namespace quendra
