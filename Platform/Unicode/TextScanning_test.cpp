/*
 * Pins down which characters count as word parts, blanks, punctuation and line breaks, and that
 * results keep the text as written. Samples mix scripts, combining accents and unusual spaces to
 * reach beyond ASCII.
 */
#include "Platform/Unicode/TextScanning.hpp"

#include <gtest/gtest.h>

namespace unicode {
namespace {

// Turns the byte ranges into strings, so failures show text, not offsets.
std::vector<std::string> runs(std::string_view text) {
    std::vector<std::string> out;
    for (auto r : letterOrDigitRuns(text)) out.emplace_back(text.substr(r.begin, r.end - r.begin));
    return out;
}

TEST(TextScanningTest, RunsOfLettersAndDigitsKeepClustersWhole) {
    using V = std::vector<std::string>;
    EXPECT_EQ(runs("  don't-stop  "), (V{"don", "t", "stop"}));
    // Each accent shares a cluster with its letter, and only a cluster's first code point is
    // tested.
    EXPECT_EQ(runs("e\u0301te\u0301 42x"), (V{"e\u0301te\u0301", "42x"}));  // combining accents stay
    EXPECT_EQ(runs("日本語、テスト"), (V{"日本語", "テスト"}));
    EXPECT_EQ(runs("?!, -"), V{});
}

TEST(TextScanningTest, CaseMappingAndTrimming) {
    EXPECT_EQ(uppercasingFirstCharacter("straße"), "Straße");
    EXPECT_EQ(uppercasingFirstCharacter("ßa"), "SSa");
    EXPECT_TRUE(beginsWithUppercase("Éa"));
    EXPECT_FALSE(beginsWithUppercase("1A"));
    // The line feed stops the trim from the right, so the blank before it survives.
    EXPECT_EQ(trimmingBlanks(" \tx \n\t"), "x \n");
    EXPECT_EQ(trimmingBlanks("\u00A0\u3000x y\u2009"), "x y");
    EXPECT_EQ(trimmingBlanks("\u200Bx"), "\u200Bx");  // a zero-width space is no blank
    EXPECT_EQ(trimmingBlanksAndPunctuation("\u00A0'\u201Cdon't!\u201D\t"), "don't");
    EXPECT_EQ(trimmingBlanksAndPunctuation("$5+ \n"), "$5+ \n");  // symbols and line breaks stay
    EXPECT_EQ(trimmingBlanksAndPunctuation(" ,.- "), "");
}

TEST(TextScanningTest, NonEmptyLinesCutAtEveryLineBreak) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(nonEmptyLines("a\r\nb\rc\vd\fe\u0085f\u2028g\u2029h"),
              (Lines{"a", "b", "c", "d", "e", "f", "g", "h"}));
    // A line holding only blanks would count as non-empty too: just zero-length lines are left
    // out, and nothing is trimmed.
    EXPECT_EQ(nonEmptyLines("\n\n x \n\n"), (Lines{" x "}));
    EXPECT_TRUE(nonEmptyLines("").empty());
}

}  // namespace
}  // namespace unicode
