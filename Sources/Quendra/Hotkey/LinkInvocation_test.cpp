#include "Sources/Quendra/Hotkey/LinkInvocation.hpp"

#include <unistd.h>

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
    // The kernel's start time, not the moment of the first call: this test runs well after it.
    const int64_t tick = 1'000'000'000 / sysconf(_SC_CLK_TCK);
    EXPECT_EQ(began % tick, 0) << began;
    EXPECT_EQ(processInvokedAt(), began);  // read once
    const auto arguments = forwardedArguments("quendra", "quendra://stop");
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[1], "quendra://stop");
    EXPECT_EQ(forwardedInvokedAt(arguments, invocationClockNow()), began);
    EXPECT_EQ(forwardedInvokedAt({"quendra", "quendra://stop"}, invocationClockNow()), std::nullopt);
}

// Lines as Linux writes them: a command name with blanks and parentheses, the start time the
// 22nd field in ticks of the clock.
TEST(LinkInvocationTest, TheStartTimeIsReadFromTheStatLine) {
    const std::string fields = " S 1 24 24 0 -1 4194560 1521 0 0 0 3 1 0 0 20 0 1 0 ";
    struct Row {
        std::string stat;
        long ticksPerSecond;
        std::optional<int64_t> expected;
    };
    const Row rows[] = {
        {"4242 (quendra)" + fields + "123456 9 8 7", 100, int64_t(1234'560'000'000)},
        {"4242 (a (b) c)" + fields + "123456 9 8 7", 100, int64_t(1234'560'000'000)},
        {"4242 (quendra)" + fields + "7", 1000, int64_t(7'000'000)},
        {"4242 (quendra)" + fields, 100, std::nullopt},               // too few fields
        {"4242 (quendra)" + fields + "12x4 9", 100, std::nullopt},    // not a number
        {"4242 quendra" + fields + "123456", 100, std::nullopt},      // no name
        {"4242 (quendra)" + fields + "123456", 0, std::nullopt},      // no clock
        {"4242 (quendra)" + fields + "99999999999999999999", 100, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(startTimeFromStat(row.stat, row.ticksPerSecond), row.expected) << row.stat;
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
        {"in the same tick", {200}, 200, true},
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
