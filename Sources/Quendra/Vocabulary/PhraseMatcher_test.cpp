/*
 * Pins the tokenizer's words and byte ranges and the similarity score on small inputs.
 */
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(PhraseMatcherTest, WordsAreLowerCasedWithTheirRanges) {
    auto words = PhraseMatcher::words("Hi, ÉCOLE-2!");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1].word, "école");
    // É takes two bytes in UTF-8, so five characters span bytes 4 to 10, end exclusive.
    EXPECT_EQ(words[1].range, (unicode::TextRange{4, 10}));
    EXPECT_EQ(words[2].word, "2");
}

TEST(PhraseMatcherTest, SimilarityOnUserPerceivedCharacters) {
    // Case counts as a difference: "Abc" against "abc" loses one of three characters.
    const std::vector<std::tuple<const char*, const char*, double>> cases{
        {"", "", 1.0}, {"", "a", 0.0}, {"gotoslep", "gotosleep", 8.0 / 9}, {"privacyof", "privacyon", 8.0 / 9},
        {"Abc", "abc", 2.0 / 3}, {"e\u0301", "\u00e9", 1.0}, {"kitten", "sitting", 1 - 3.0 / 7}};
    for (const auto& [a, b, want] : cases) EXPECT_NEAR(textSimilarity(a, b), want, 1e-12) << a << " / " << b;
}

}  // namespace
}  // namespace quendra
