/*
 * Pins down how the command line reads whole numbers from its arguments and how it builds a
 * check's error, comparing the results with fixed values.
 */
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(CommandLineSupport, WholeNumbersTakeAnOptionalSignAndDigitsOnly) {
    // The twenty-digit row is all digits yet exceeds what a long long holds, so overflow has to
    // give nullopt, not a clamped number.
    const std::pair<const char*, std::optional<long long>> rows[] = {
        {"5", 5},          {"+4", 4},          {"-0", 0},           {"-3", -3},          {"05", 5},
        {"", std::nullopt}, {"+", std::nullopt}, {"three", std::nullopt}, {"2.5", std::nullopt},
        {" 2", std::nullopt}, {"2 ", std::nullopt}, {"+-2", std::nullopt}, {"--2", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(wholeNumber(text), expected) << text;
}

TEST(CommandLineSupport, TheCheckErrorIsQuendrasCodeOne) {
    const auto error = checkError("it broke");
    EXPECT_TRUE(error.is("Quendra", 1));
    EXPECT_STREQ(error.what(), "it broke");
}

}  // namespace
}  // namespace quendra
