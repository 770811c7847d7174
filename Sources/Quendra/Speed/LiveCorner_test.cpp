#include "Sources/Quendra/Speed/LiveCorner.hpp"

#include <gtest/gtest.h>

namespace quendra::YourSpeed {
namespace {

TEST(LiveCorner, TextJoinsWhatIsThere) {
    using Speed = LiveCorner::Speed;
    struct Row { LiveCorner corner; const char* text; };
    const Row rows[] = {
        {{}, ""},
        {{"12 words", std::nullopt, SpeedUnit::words}, "12 words"},
        {{std::nullopt, Speed::calibrating(), SpeedUnit::words}, "~"},
        {{"12 words", Speed::calibrating(), SpeedUnit::words}, "12 words · ~"},
        {{"12 words", Speed::number(148), SpeedUnit::words}, "12 words · 148 wpm"},
        {{std::nullopt, Speed::number(1200), SpeedUnit::words}, "1200 wpm"},
        {{"40文字", Speed::number(310), SpeedUnit::japanese}, "40文字 · 310文字/分"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.corner.text(), row.text) << row.text;
}

}  // namespace
}  // namespace quendra::YourSpeed
