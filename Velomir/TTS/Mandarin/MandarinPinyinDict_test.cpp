/*
 * Checks the dictionary loaders from three sides: fixture files read from disk, well-formed
 * records with unusual values, and records cut or corrupted at chosen bytes. The last two work on
 * byte strings in memory, so each expected error can be traced to one offset.
 */
#include "Velomir/TTS/Mandarin/MandarinPinyinDict.hpp"

#include "Velomir/TTS/Mandarin/testdata/MandarinFixture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Readings = std::vector<std::string>;

TEST(MandarinPinyinDictTest, TheFixtureFilesReadBack) {
    testhub::TemporaryFolder folder;
    testing::writeMandarinAssets(folder.path());
    const auto dict = MandarinPinyinDict::load(folder.path() / "pinyin_single.bin", folder.path() / "pinyin_phrases.bin");
    EXPECT_EQ(dict.singles().size(), 7u);
    // The order of the readings matters as well as their content, since the first one is the
    // character's default.
    EXPECT_EQ(dict.singles().at(U'行'), (Readings{"xíng", "háng"}));
    EXPECT_EQ(dict.phrases().at("中国"), (Readings{"zhōng", "guó"}));
    EXPECT_EQ(dict.maxPhraseCharCount(), 2);
    // A missing file is reported by the file reader and not as a LoadError, so only the common
    // base class is expected.
    EXPECT_THROW(MandarinPinyinDict::load(folder.path() / "missing.bin", folder.path() / "pinyin_phrases.bin"),
                 std::exception);
}

TEST(MandarinPinyinDictTest, EdgeRecordsKeepTheirMeaning) {
    // A count of 0, a reading of length 0, a scalar above U+10FFFF and a duplicate (the later wins).
    const auto singles = MandarinPinyinDict::loadSingles(testing::pinyinSinglesBytes(
        {{U'一', {}}, {U'二', {""}}, {char32_t(0x110000), {"x"}}, {U'三', {"a"}}, {U'三', {"sān"}}}));
    EXPECT_EQ(singles.at(U'一'), Readings{});
    EXPECT_EQ(singles.at(U'二'), Readings{""});
    // The scalar is stored as a plain 32-bit key with no range check, so 0x110000, one past the
    // last Unicode scalar, can be looked up like any other.
    EXPECT_EQ(singles.at(0x110000u), Readings{"x"});
    EXPECT_EQ(singles.at(U'三'), Readings{"sān"});
    const MandarinPinyinDict empty({}, {});
    EXPECT_EQ(empty.maxPhraseCharCount(), 1);
    EXPECT_TRUE(MandarinPinyinDict::loadPhrases("").empty());
    // The key has four characters in twelve bytes, which tells a character count from a byte
    // count.
    const MandarinPinyinDict longest(MandarinPinyinDict::loadPhrases(testing::pinyinPhrasesBytes({{"一二三四", {"a"}}})), {});
    EXPECT_EQ(longest.maxPhraseCharCount(), 4);
}

// The offsets follow the record layout. In `single`, bytes 0-3 are the scalar, 4 the count, 5 the
// length and 6-8 the reading nǐ. In `phrase`, bytes 0-1 are the key length, 2-7 the key 你好, 8 the
// count, 9 the first length and 10-12 nǐ. 0xFF occurs nowhere in valid UTF-8, so writing it at 2,
// 6 or 10 breaks just that text and leaves the lengths intact.
TEST(MandarinPinyinDictTest, DamagedRecordsNameWhereTheyEnd) {
    const std::string single = testing::pinyinSinglesBytes({{U'你', {"nǐ"}}});
    const std::string phrase = testing::pinyinPhrasesBytes({{"你好", {"nǐ", "hǎo"}}});
    std::string badKey = phrase;
    badKey[2] = '\xFF';
    std::string badSingle = single;
    badSingle[6] = '\xFF';
    std::string badPhraseReading = phrase;
    badPhraseReading[10] = '\xFF';
    const struct {
        bool singles;
        std::string bytes;
        const char* description;
    } cases[] = {
        {true, single.substr(0, 3), "Mandarin G2P dict singles is truncated"},
        {true, single.substr(0, 5), "Mandarin G2P dict singles pinyin is truncated"},
        {true, single.substr(0, 7), "Mandarin G2P dict singles pinyin payload is truncated"},
        {true, badSingle, "Mandarin G2P dict singles pinyin utf8 is truncated"},
        {false, phrase + phrase.substr(0, 2), "Mandarin G2P dict phrases is truncated"},
        {false, phrase.substr(0, 8), "Mandarin G2P dict phrases payload is truncated"},
        {false, badKey, "Mandarin G2P dict phrases utf8 is truncated"},
        {false, phrase.substr(0, 9), "Mandarin G2P dict phrases pinyin is truncated"},
        {false, phrase.substr(0, 11), "Mandarin G2P dict phrases pinyin payload is truncated"},
        {false, badPhraseReading, "Mandarin G2P dict phrases pinyin utf8 is truncated"},
    };
    // Cutting `phrase` to 9 bytes keeps the count but no length byte, which gives "pinyin";
    // cutting it to 11 leaves one of the three bytes of nǐ, which gives "pinyin payload".
    for (const auto& c : cases) {
        try {
            if (c.singles)
                MandarinPinyinDict::loadSingles(c.bytes);
            else
                MandarinPinyinDict::loadPhrases(c.bytes);
            // Without this line, a loader that accepted the damaged bytes would pass the test
            // unnoticed.
            ADD_FAILURE() << c.description << ": no error";
        } catch (const MandarinPinyinDict::LoadError& error) {
            EXPECT_STREQ(error.what(), c.description);
        }
    }
}

}  // namespace
}  // namespace velomir
