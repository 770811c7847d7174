#include "Sources/Quendra/Dictation/CommandWord.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(CommandWordTest, DisplayForm) {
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
    CommandWord::override() = "power";
    EXPECT_EQ(CommandWord::current(store), "Power");
    CommandWord::override().reset();
}

TEST(CommandWordTest, RewritePhrases) {
    struct Case { const char* phrase; const char* from; const char* to; bool last; const char* want; };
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
    EXPECT_EQ(CommandWord::spellings("Computer"), std::vector<std::string>{"computer"});
    EXPECT_EQ(wordKey("Hey,  POWER"), "hey power");
    EXPECT_EQ(splitWords("  don't-stop  "), (std::vector<std::string>{"don", "t", "stop"}));
}

TEST(CommandWordTest, LeadingSpellingsFoldIntoPower) {
    using Words = std::vector<std::string>;
    const std::vector<std::tuple<Words, const char*, Words>> cases{
        {{"quenny", "send"}, "quenny", {"power", "send"}},
        {{"queen", "he", "send"}, "quenny", {"power", "send"}},
        {{"quinnysend"}, "quenny", {"powersend"}},
        {{"quenny"}, "quenny", {"power"}},
        {{"we", "quenny"}, "quenny", {"we", "quenny"}},
        {{"tower", "send"}, "power", {"tower", "send"}},
        {Words{}, "quenny", Words{}},
        {{"computers", "done"}, "computer", {"powers", "done"}},
    };
    for (const auto& [words, command, want] : cases)
        EXPECT_EQ(CommandWord::wordsAfterLeadingWord(words, command), want) << command;
    EXPECT_EQ(CommandWord::leftoverPowerPattern("power"), "");
    EXPECT_EQ(CommandWord::leftoverPowerPattern("quenny"),
              "(?:(?:hay|hey|hi)(?![\\p{L}\\p{N}])[^\\p{L}\\p{N}\\n]*)?");
}

}  // namespace
}  // namespace quendra
