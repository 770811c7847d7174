/*
 * Pins spellings, fragments and folded lists as literal values, so a change to the sound-alike
 * table or its order shows up here. "quenny" serves as a word with a row, "computer" as one
 * without, and "power" as the word that folding and greeting removal leave alone.
 */
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"

#include "Sources/Quendra/Settings/SplitWords.hpp"

#include <gtest/gtest.h>
#include <tuple>

namespace quendra {
namespace {

TEST(CommandWordMatchingTest, SpellingsAndWordKeys) {
    EXPECT_EQ(CommandWord::spellings("Power"), (std::vector<std::string>{"power", "tower", "hour", "powell"}));
    EXPECT_EQ(CommandWord::spellings(" quenny "), (std::vector<std::string>{"quenny", "quinny", "queen he"}));
    EXPECT_EQ(CommandWord::spellings("Computer"), std::vector<std::string>{"computer"});
    EXPECT_EQ(wordKey("Hey,  POWER"), "hey power");
    // The apostrophe separates words just as a blank does, so "don't" gives "don" and "t".
    EXPECT_EQ(splitWords("  don't-stop  "), (std::vector<std::string>{"don", "t", "stop"}));
}

TEST(CommandWordMatchingTest, TableRowsAndPatterns) {
    EXPECT_EQ(CommandWord::Variants::of(" POWER "), CommandWord::Variants::of("power"));
    EXPECT_EQ(CommandWord::Variants::of("power").beforePunctuation, std::vector<std::string>{"tower"});
    EXPECT_EQ(CommandWord::Variants::of("Computer"), CommandWord::Variants{});
    EXPECT_EQ(CommandWord::pattern("Power", true), "(?:power|tower|hour|powell)");
    EXPECT_EQ(CommandWord::pattern("Power", false), "power");
    EXPECT_EQ(CommandWord::pattern("quenny", true), "(?:quenny|quinny|queen[^\\p{L}\\p{N}]+he)");
    // The dot ends up as a separator run rather than an escaped dot, because the word's key has
    // already split there. With no row there is one form, hence no group even though sound-alikes
    // are asked for.
    EXPECT_EQ(CommandWord::pattern("c.3po", true), "c[^\\p{L}\\p{N}]+3po");
    EXPECT_EQ(CommandWord::greetingPrefixPattern("Power"), "");
    EXPECT_EQ(CommandWord::greetingPrefixPattern("Quenny"),
              "(?:(?:hay|hey|hi)(?![\\p{L}\\p{N}])[^\\p{L}\\p{N}\\n]*)?");
}

TEST(CommandWordMatchingTest, LeadingSpellingsFold) {
    using Words = std::vector<std::string>;
    // Only a leading spelling folds, so "quenny" after "send" stays. A word without a row still
    // folds by its own prefix: "computers" keeps its last letter and becomes "powers".
    const std::vector<std::tuple<Words, const char*, Words>> cases{
        {{"queen", "he", "send"}, "quenny", {"power", "send"}},
        {{"quinny", "send"}, "quenny", {"power", "send"}},
        {{"quennycomma"}, "quenny", {"powercomma"}},
        {{"send", "quenny"}, "quenny", {"send", "quenny"}},
        {{"tower", "send"}, "power", {"tower", "send"}},
        {{"computers", "done"}, "computer", {"powers", "done"}},
        {Words{}, "quenny", Words{}},
    };
    for (const auto& [words, command, want] : cases)
        EXPECT_EQ(CommandWord::foldLeadingWord(words, command), want) << command;
}

TEST(CommandWordMatchingTest, TrailingGreetingGoes) {
    // "they" ends in the letters of "hey" but is a whole word of its own, so it must survive.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases{
        {"See you at three. Hey", "quenny", "See you at three."},
        {"See you at three, hi, ", "quenny", "See you at three"},
        {"ask if they", "quenny", "ask if they"},
        {"see you hey", "power", "see you hey"},
        {"", "quenny", ""},
    };
    for (const auto& [text, word, want] : cases) EXPECT_EQ(CommandWord::dropTrailingGreeting(text, word), want) << text;
}

}  // namespace
}  // namespace quendra
