/*
 * Checks the erhua verdict on words with and without preceding characters, and the folding of
 * marked syllables. The two halves are tested apart: the first passes characters, the second sets
 * the suffix mark by hand.
 */
#include "Velomir/TTS/Mandarin/MandarinErhua.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using MandarinPinyinNormalizer::Syllable;
using Characters = std::vector<std::string>;

TEST(MandarinErhuaTest, AWordsFinalErIsJudgedWithItsContext) {
    const struct {
        Characters word, previous;
        bool erhua;
    } cases[] = {
        {{"儿"}, {"花"}, false},          {{"儿"}, {"老", "汉"}, true},      {{"儿"}, {}, false},
        {{"儿"}, {"看", "老", "汉"}, true},  // only the last two count
        {{"媳", "妇", "兒"}, {}, true},   {{"女", "兒"}, {}, false},      {{"婴", "幼", "儿"}, {}, false},
        {{"小", "孩", "儿"}, {}, true},   {{"孤", "儿"}, {"一"}, false},  {{"好"}, {"你"}, false}, {{}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MandarinErhua::isErhuaWord(c.word, c.previous), c.erhua) << c.word.back();
}

TEST(MandarinErhuaTest, MarkedSuffixesMergeIntoTheSyllableBefore) {
    // Folding runs from the end: tones 4 and 3 each find an "er" before them and stay, then tone 2
    // finds hua, which keeps its own tone 1.
    std::vector<Syllable> syllables = {{"hua", 1}, {"er", 2, false, true}, {"er", 3, false, true}, {"er", 4, false, true}};
    MandarinErhua::mergeSuffixes(syllables);
    // An er never takes the er before it, so only the first folds into hua.
    const std::vector<Syllable> expected = {{"hua", 1, true}, {"er", 3, false, true}, {"er", 4, false, true}};
    EXPECT_EQ(syllables, expected);

    // A marked "er" at the front has no syllable to join, and ma is no suffix, so both stay.
    std::vector<Syllable> lone = {{"er", 2, false, true}, {"ma", 5}};
    MandarinErhua::mergeSuffixes(lone);
    EXPECT_EQ(lone.size(), 2u);
}

}  // namespace
}  // namespace velomir
