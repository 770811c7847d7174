/*
 * Checks the command word's display form, the override's precedence over the store, the rewriting
 * of phrases and the restoring of an earlier override. The override is shared by the whole
 * process, so the tests that set it directly also reset it, or it would reach later tests.
 */
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"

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
    // With "computer" stored, "Power" can come only from the override, and its capital shows that
    // the override is put in display form too.
    CommandWord::override() = "power";
    EXPECT_EQ(CommandWord::current(store), "Power");
    CommandWord::override().reset();
}

// The last row looks at the final word, "up", so the "Quenny," in front stays. In the row from
// "Power" to "power" only the case differs, and the phrase is left alone.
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

TEST(CommandWordTest, ScopedOverrideRestores) {
    CommandWord::override() = "Computer";
    {
        CommandWord::ScopedOverride word("quenny");
        // While an override is set the stored word is not read, so this result does not depend on
        // the user's own settings.
        EXPECT_EQ(CommandWord::current(), "Quenny");
    }
    // An override was in force before the scope, so this tells restoring from mere clearing.
    EXPECT_EQ(CommandWord::override(), std::optional<std::string>("Computer"));
    CommandWord::override().reset();
}

}  // namespace
}  // namespace quendra
