/*
 * Runs syllables through the encoder, covering each respelling rule and the refusals, and checks
 * the table sizes so that an entry lost or added by accident shows up.
 */
#include "Velomir/TTS/Mandarin/MandarinBopomofoMap.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(MandarinBopomofoMapTest, SyllablesEncodeAsInitialFinalErhuaAndTone) {
    // The last rows are the edges: tones 0 and 6 leave out the digit, "yo" has no rewrite and no
    // final, the empty base is refused at once, and "zhx" splits into "zh" and "x", which is no
    // final.
    const struct {
        const char* base;
        int tone;
        bool erhua;
        std::optional<std::string> code;
    } cases[] = {
        {"zhong", 1, false, "ㄓ中1"}, {"shi", 4, false, "ㄕ十4"}, {"zi", 3, false, "ㄗㄭ3"}, {"yi", 1, false, "ㄧ1"},
        {"wu", 3, false, "ㄨ3"},      {"yu", 2, false, "ㄩ2"},    {"jue", 2, false, "ㄐ月2"}, {"hui", 4, false, "ㄏ为4"},
        {"lun", 2, false, "ㄌ文2"},   {"liu", 2, false, "ㄌ又2"}, {"er", 2, false, "ㄦ2"},   {"ma", 5, false, "ㄇㄚ5"},
        {"hua", 1, true, "ㄏ穵ㄦ1"},  {"xiong", 2, false, "ㄒ用2"}, {"m", 2, false, "ㄇ2"},  {"ju", 1, false, "ㄐㄩ1"},
        {"qu", 4, false, "ㄑㄩ4"},    {"lu", 4, false, "ㄌㄨ4"},  {"ri", 4, false, "ㄖ十4"}, {"ci", 2, false, "ㄘㄭ2"},
        {"di", 4, false, "ㄉㄧ4"},    {"xuan", 1, false, "ㄒ元1"}, {"ma", 0, false, "ㄇㄚ"}, {"ma", 6, false, "ㄇㄚ"},
        {"yo", 1, false, std::nullopt}, {"", 1, false, std::nullopt}, {"zhx", 1, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MandarinBopomofoMap::encode(c.base, c.tone, c.erhua), c.code) << c.base << c.tone;
}

TEST(MandarinBopomofoMapTest, TablesHoldTheirEntries) {
    EXPECT_EQ(MandarinBopomofoMap::initials().size(), 21u);
    EXPECT_EQ(MandarinBopomofoMap::finals().size(), 38u);
    EXPECT_EQ(MandarinBopomofoMap::punctuation().size(), 15u);
    EXPECT_TRUE(MandarinBopomofoMap::punctuation().contains(" "));
    // The full-width comma is a different character from the ASCII one in the set, so it does not
    // count as kept punctuation.
    EXPECT_FALSE(MandarinBopomofoMap::punctuation().contains("，"));
}

}  // namespace
}  // namespace velomir
