/*
 * Fixes the exact wording of the log line and of the range messages, including NaN, an absent
 * optional and values standing exactly on a bound.
 */
#include "Velomir/Foundation/ConfigFields.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>

namespace velomir {
namespace {

// The locale switch works only where de_DE.UTF-8 is installed; elsewhere setlocale returns null
// and the line is checked under the locale already set.
TEST(ConfigFields, WritesEveryKindOfFieldInTheCLocale) {
    // A desktop toolkit may set a locale with a decimal comma; the line must not follow it.
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // 9007199254740993 is 2^53 + 1, which no double holds, so a detour through floating point
    // would show as a last digit of 2. "v13" needs the const char* overload: a pointer converts to
    // bool more readily than to string_view, and the field would read "true".
    const std::string line = ConfigFields()
                                 .add("chunkLen", 6)
                                 .add("total", std::int64_t(9007199254740993))
                                 .add("silenceThreshold", 0.2f)
                                 .add("gap", 1.5)
                                 .add("tiny", 1e-5)
                                 .add("debugMode", false)
                                 .add("variant", "v13")
                                 .add("maxStoredFrames", std::optional<std::int64_t>())
                                 .add("minSpeakers", std::optional<int>(2))
                                 .add("bad", std::numeric_limits<double>::quiet_NaN())
                                 .text();
    // The locale belongs to the whole process, so it is put back before anything else runs.
    if (commaLocale) std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(line, "chunkLen=6, total=9007199254740993, silenceThreshold=0.2, gap=1.5, tiny=1e-05, "
                    "debugMode=false, variant=v13, maxStoredFrames=none, minSpeakers=2, bad=nan");
}

TEST(ConfigFields, NamesTheFieldTheRuleAndTheValue) {
    EXPECT_EQ(fieldOutOfRange("chunkLen", "at least 1", 0), "chunkLen must be at least 1, got 0");
    EXPECT_EQ(fieldOutOfRange("threshold", "within [0, 1]", 1.5f), "threshold must be within [0, 1], got 1.5");
    // The minimum is written as a subtraction because 9223372036854775808 does not fit a signed
    // 64-bit literal.
    EXPECT_EQ(fieldOutOfRange("count", "at most 8", std::int64_t(-9223372036854775807 - 1)),
              "count must be at most 8, got -9223372036854775808");
    EXPECT_EQ(fieldOutOfRange("bins", "not empty", std::string_view("[]")), "bins must be not empty, got []");
    EXPECT_EQ(belowLowest("chunkLen", 0, 1), "chunkLen must be at least 1, got 0");
    EXPECT_EQ(belowLowest("fifoLen", 0, 0), std::nullopt);
    EXPECT_EQ(outsideRange("alpha", 1.5, 0, 1), "alpha must be from 0 to 1, got 1.5");
    EXPECT_EQ(outsideRange("pause", -0.5, 0, 60), "pause must be from 0 to 60, got -0.5");
    EXPECT_EQ(outsideRange("topP", std::nan(""), 0, 1), "topP must be from 0 to 1, got nan");
    // Both ends belong to the range, so 0 and 1 themselves give no message.
    EXPECT_EQ(outsideRange("alpha", 0.0, 0, 1), std::nullopt);
    EXPECT_EQ(outsideRange("alpha", 1.0, 0, 1), std::nullopt);
    EXPECT_EQ(outsideRange("beta", 1.1f, 0, 1), "beta must be from 0 to 1, got 1.1");
}

}  // namespace
}  // namespace velomir
