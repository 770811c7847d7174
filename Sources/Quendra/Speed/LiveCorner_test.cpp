/*
 * Checks the corner's wording from both ends: a table drives liveCorner through its switches and
 * limits, and a second test builds corners by hand to check how the parts are joined.
 */
#include "Sources/Quendra/Speed/LiveCorner.hpp"

#include <gtest/gtest.h>

namespace quendra::YourSpeed {
namespace {

// A missing corner prints as "none", so it cannot be mistaken for a corner whose text is empty.
std::string printed(const std::optional<LiveCorner>& corner) { return corner ? corner->text() : "none"; }

TEST(LiveCorner, CountAndSpeedFollowTheirSwitches) {
    struct Row { int64_t count; SpeedUnit unit; double seconds; bool speed; bool words; const char* want; };
    // The rates follow from count * 60 / seconds: 8 words in 3 s give 160, and 220 characters in
    // 44 s give 300.
    const Row rows[] = {
        {101, SpeedUnit::words, 44, true, true, "101 words · 138 wpm"},
        {101, SpeedUnit::words, 44, true, false, "138 wpm"},
        {101, SpeedUnit::words, 44, false, true, "101 words"},
        {8, SpeedUnit::words, 2.9, true, true, "8 words · ~ wpm"},   // under 3 s: still measuring
        {8, SpeedUnit::words, 3.0, true, false, "160 wpm"},          // exactly 3 s is enough
        {0, SpeedUnit::words, 10, true, true, "~ wpm"},              // no word yet: the mark, no "0 words"
        {1, SpeedUnit::words, 1, false, true, "1 word"},
        {101, SpeedUnit::words, 44, false, false, "none"},
        {220, SpeedUnit::japanese, 44, true, true, "220文字 · 300文字/分"},
        {220, SpeedUnit::japanese, 2, true, true, "220文字 · ~文字/分"},
        {101, SpeedUnit::words, 120, true, false, "51 wpm"},          // 50.5 rounds away from zero
    };
    // The expected text is added to the message to tell which row failed.
    for (const auto& row : rows)
        EXPECT_EQ(printed(liveCorner(row.count, row.unit, row.speed, row.words, row.seconds)), row.want) << row.want;
}

TEST(LiveCorner, TextJoinsWhatIsThere) {
    using Speed = LiveCorner::Speed;
    // A corner with neither part is built by hand here, since liveCorner returns nothing in that
    // case.
    EXPECT_EQ(LiveCorner{}.text(), "");
    EXPECT_EQ((LiveCorner{std::nullopt, Speed::calibrating(), SpeedUnit::japanese}.text()), "~文字/分");
    EXPECT_EQ((LiveCorner{"12 words", Speed::number(148), SpeedUnit::words}.text()), "12 words · 148 wpm");
    EXPECT_EQ(LiveCorner::speedText(std::nullopt, false), std::nullopt);
}

}  // namespace
}  // namespace quendra::YourSpeed
