/*
 * Checks the command-word helpers mostly through tables of inputs and wanted results. The override
 * is state shared between tests, so those that set it directly also reset it at their end. The
 * tests that pass a word explicitly take that word instead of the one in force.
 */
#include "Sources/Quendra/Dictation/CommandWord.hpp"

#include "Sources/Quendra/SelfTest/SelfTest.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

#include <gtest/gtest.h>
#include <tuple>

namespace quendra {
namespace {

TEST(CommandWordTest, DisplayForm) {
    // "éclair" needs upper-casing beyond ASCII, and "mcFly" keeps its inner capital, so the rest
    // of the word must not be lower-cased.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
        {"  quenny! ", "Quenny"}, {"", "Power"}, {std::nullopt, "Power"}, {"!!", "Power"},
        {"hey quenny", "Hey"}, {"big dog", "Big"}, {"éclair", "Éclair"}, {"mcFly", "McFly"}};
    for (const auto& [text, want] : cases) EXPECT_EQ(commandWordDisplay(text), want) << text.value_or("(none)");
}

TEST(CommandWordTest, CurrentPrefersTheOverride) {
    MemoryStore store;
    EXPECT_EQ(CommandWord::current(store), "Power");
    store.set(foundation::DefaultsValue("computer"), "commandWord");
    EXPECT_EQ(CommandWord::current(store), "Computer");
    // The store still holds "computer" here, so "Power" in the next check can only come from the
    // override.
    CommandWord::override() = "power";
    EXPECT_EQ(CommandWord::current(store), "Power");
    // Left set, it would stand in for the stored word in tests that run later in this process.
    CommandWord::override().reset();
}

TEST(CommandWordTest, RewritePhrases) {
    struct Case { const char* phrase; const char* from; const char* to; bool last; const char* want; };
    // The new word takes the case of the piece it replaces: "power" becomes "quenny", while
    // "Power," becomes "Computer" even though the new word is given in lower case. The comma goes
    // with the old piece, but the blanks around it stay. In "Quenny, wake up" the last piece is
    // "up", so nothing changes.
    const std::vector<Case> cases{
        {"power send", "Power", "Quenny", false, "quenny send"},
        {"Hey Power", "Power", "Quenny", true, "Hey Quenny"},
        {"send it", "Power", "Quenny", false, "send it"},
        {"hey quendra", "Power", "Quenny", true, "hey quendra"},
        {"power send", "Power", "power", false, "power send"},
        {"  Power,  send", "Power", "computer", false, "  Computer  send"},
        {"", "Power", "Quenny", false, ""},
        {"Quenny, wake up", "Quenny", "Computer", true, "Quenny, wake up"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandWord::rewritePhrases(c.phrase, c.from, c.to, c.last), c.want) << c.phrase;
}

TEST(CommandWordTest, SpellingsAndWordKeys) {
    EXPECT_EQ(CommandWord::spellings("Power"), (std::vector<std::string>{"power", "tower", "hour", "powell"}));
    EXPECT_EQ(CommandWord::spellings(" quenny "), (std::vector<std::string>{"quenny", "quinny", "queen he"}));
    // A word without a row of sound-alikes still yields its own lookup form.
    EXPECT_EQ(CommandWord::spellings("Computer"), std::vector<std::string>{"computer"});
    EXPECT_EQ(wordKey("Hey,  POWER"), "hey power");
    EXPECT_EQ(splitWords("  don't-stop  "), (std::vector<std::string>{"don", "t", "stop"}));
}

TEST(CommandWordTest, TableRowsAndPatterns) {
    EXPECT_EQ(CommandWord::Variants::of(" POWER "), CommandWord::Variants::of("power"));
    EXPECT_EQ(CommandWord::Variants::of("power").beforePunctuation, std::vector<std::string>{"tower"});
    EXPECT_EQ(CommandWord::Variants::of("Computer"), CommandWord::Variants{});
    EXPECT_EQ(CommandWord::pattern("Power", true), "(?:power|tower|hour|powell)");
    EXPECT_EQ(CommandWord::pattern("Power", false), "power");
    // The blank inside "queen he" turns into a gap of at least one character that is neither
    // letter nor digit, so "queen, he" matches too. The dot in "c.3po" is treated the same way
    // instead of being a wildcard.
    EXPECT_EQ(CommandWord::pattern("quenny", true), "(?:quenny|quinny|queen[^\\p{L}\\p{N}]+he)");
    EXPECT_EQ(CommandWord::pattern("c.3po", true), "c[^\\p{L}\\p{N}]+3po");
    EXPECT_EQ(CommandWord::greetingPrefixPattern("Power"), "");
    // The lookahead demands a whole word: "hi" in "history" is no greeting, while "hey, " is taken
    // with its comma and blank.
    EXPECT_EQ(CommandWord::greetingPrefixPattern("Quenny"),
              "(?:(?:hay|hey|hi)(?![\\p{L}\\p{N}])[^\\p{L}\\p{N}\\n]*)?");
}

TEST(CommandWordTest, LeadingSpellingsFold) {
    using Words = std::vector<std::string>;
    // "queen he" folds two words into one, so three words become two. A longer first word keeps
    // its tail, as "computers" becomes "powers", and a spelling further back is left alone.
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

TEST(CommandWordTest, TrailingGreetingGoes) {
    // The comma before a dropped greeting goes too, but a full stop stays. "they" ends in "hey"
    // without being a greeting.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases{
        {"See you at three. Hey", "quenny", "See you at three."},
        {"See you at three, hi, ", "quenny", "See you at three"},
        {"ask if they", "quenny", "ask if they"},
        {"see you hey", "power", "see you hey"},
        {"", "quenny", ""},
    };
    for (const auto& [text, word, want] : cases) EXPECT_EQ(CommandWord::dropTrailingGreeting(text, word), want) << text;
}

TEST(CommandWordTest, ScopedOverrideRestores) {
    // Starting from a set override tells restoring the earlier value apart from merely clearing
    // it.
    CommandWord::override() = "Computer";
    {
        CommandWord::ScopedOverride word("quenny");
        EXPECT_EQ(CommandWord::current(), "Quenny");
    }
    EXPECT_EQ(CommandWord::override(), std::optional<std::string>("Computer"));
    CommandWord::override().reset();
}

TEST(CommandWordTest, SelfTestPassesAndPrintsItsLines) {
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(CommandWord::selfTest());
    // This line comes from a check made with the pet name, so it also shows that the first pass
    // ran.
    EXPECT_NE(capture.text().find("ok   command word: quenny comma is a comma\n"), std::string::npos);
    EXPECT_TRUE(capture.text().ends_with("ok   command word: all passed\n")) << capture.text();
    EXPECT_EQ(capture.text().find("FAIL"), std::string::npos) << capture.text();
    EXPECT_FALSE(CommandWord::override());
}

}  // namespace
}  // namespace quendra
