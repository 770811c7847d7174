/*
 * Checks the tone rules through numbered pinyin: a string such as "ni3 hao3" becomes syllables,
 * apply changes them in place, and they are written back as a string to compare. The first test
 * reads a plain run, the second adds words and tags that hold some of the changes back.
 */
#include "Velomir/TTS/Mandarin/MandarinToneSandhi.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using MandarinPinyinNormalizer::Syllable;

std::vector<Syllable> syllables(const std::string& numbered) {
    std::vector<Syllable> list;
    // The parse result is dereferenced unchecked, so each word in a table has to be valid numbered
    // pinyin.
    for (const auto& word : unicode::splitAtWhitespace(numbered)) list.push_back(*MandarinPinyinNormalizer::parseNumbered(word));
    return list;
}

std::string numbered(const std::vector<Syllable>& list) {
    std::string text;
    for (const auto& s : list) text += (text.empty() ? "" : " ") + s.base + std::to_string(s.tone);
    return text;
}

// In "yi1 yi1 ding4" the first syllable stands before a first tone and turns to yi4, the second
// before a fourth tone and turns to yi2. A run of third tones keeps only its last one, and the
// neutral ma5 ends a run, so the hao3 before it stays.
TEST(MandarinToneSandhiTest, BuYiAndThirdTonesChangeOverAPlainRun) {
    const std::pair<const char*, const char*> cases[] = {
        {"bu4 shi4", "bu2 shi4"},       {"bu4 hao3", "bu4 hao3"},      {"yi1 tian1", "yi4 tian1"},
        {"yi1 ge4", "yi2 ge4"},         {"yi1 ge5", "yi1 ge5"},        {"yi1 yi1 ding4", "yi4 yi2 ding4"},
        {"ni3 hao3 ma3", "ni2 hao2 ma3"}, {"shi4 bu4 shi4", "shi4 bu2 shi4"}, {"hao3", "hao3"},
        {"ni3 hao3 ma5 ni3", "ni2 hao3 ma5 ni3"},
    };
    for (const auto& [in, out] : cases) {
        auto list = syllables(in);
        MandarinToneSandhi::apply(list);
        EXPECT_EQ(numbered(list), out) << in;
    }
    std::vector<Syllable> none;
    MandarinToneSandhi::apply(none);
    EXPECT_TRUE(none.empty());
}

// The same syllables differ by their words: yi1 ge4 as one word gives yi2, but split into "m" and
// "q" it keeps yi1. Likewise bu4 stays between two equal verbs (shi4 bu4 shi4) and changes in kan4
// bu4 jian4.
TEST(MandarinToneSandhiTest, WordsAndTagsLimitTheRules) {
    using Range = MandarinToneSandhiPOS::WordRange;
    const struct {
        const char* in;
        std::vector<Range> words;
        std::vector<std::string> tags;
        const char* out;
    } cases[] = {
        {"lao3 shu3 hao3", {{0, 2}, {2, 3}}, {"n", "a"}, "lao2 shu2 hao3"},
        {"ni3 hao3", {{0, 1}, {1, 2}}, {"r", "a"}, "ni2 hao3"},
        {"shi4 bu4 shi4", {{0, 1}, {1, 2}, {2, 3}}, {"v", "d", "v"}, "shi4 bu4 shi4"},
        {"kan4 bu4 jian4", {{0, 1}, {1, 2}, {2, 3}}, {"v", "d", "v"}, "kan4 bu2 jian4"},
        {"yi1 ge4", {{0, 1}, {1, 2}}, {"m", "q"}, "yi1 ge4"},
        {"yi1 ge4", {{0, 2}}, {"m"}, "yi2 ge4"},
        {"ni3 hao3", {{0, 1}, {1, 9}}, {"r"}, "ni2 hao3"},  // a range past the end and a missing tag
    };
    for (const auto& c : cases) {
        auto list = syllables(c.in);
        MandarinToneSandhiPOS::apply(list, c.words, c.tags);
        EXPECT_EQ(numbered(list), c.out) << c.in;
    }
}

}  // namespace
}  // namespace velomir
