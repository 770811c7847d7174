#include "Platform/Unicode/TextScanning.hpp"

#include <gtest/gtest.h>

namespace unicode {
namespace {

std::vector<std::string> runs(std::string_view text) {
    std::vector<std::string> out;
    for (auto r : letterOrDigitRuns(text)) out.emplace_back(text.substr(r.begin, r.end - r.begin));
    return out;
}

TEST(TextScanningTest, RunsOfLettersAndDigitsKeepClustersWhole) {
    using V = std::vector<std::string>;
    EXPECT_EQ(runs("  don't-stop  "), (V{"don", "t", "stop"}));
    EXPECT_EQ(runs("e\u0301te\u0301 42x"), (V{"e\u0301te\u0301", "42x"}));  // combining accents stay
    EXPECT_EQ(runs("日本語、テスト"), (V{"日本語", "テスト"}));
    EXPECT_EQ(runs("?!, -"), V{});
}

TEST(TextScanningTest, CaseMappingAndTrimming) {
    EXPECT_EQ(uppercasingFirstCharacter("straße"), "Straße");
    EXPECT_EQ(uppercasingFirstCharacter("ßa"), "SSa");
    EXPECT_TRUE(beginsWithUppercase("Éa"));
    EXPECT_FALSE(beginsWithUppercase("1A"));
    EXPECT_EQ(trimmingBlanks(" \tx \n\t"), "x \n");
}

}  // namespace
}  // namespace unicode
