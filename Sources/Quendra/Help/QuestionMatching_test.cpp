/*
 * Checks question matching from the bottom up: normalization first, then single groups, pattern
 * scores and the choice between an entry and a clarifying question, and last the command word in
 * answer text. The tests on entries and choices run against the built-in answers, so editing those
 * answers can change the expected ids and picks.
 */
#include "Sources/Quendra/Help/QuestionMatching.hpp"

#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

TEST(QuestionMatching, NormalizesToPlainLowerCaseWords) {
    EXPECT_EQ(normalizeQuestion("How do I change the Hot-Key?"), " how do i change the hot key ");
    EXPECT_EQ(normalizeQuestion("Power: listening OFF!!"), " power listening off ");
    for (const char* hotKey : {"hot-key", "hot_key", "hot/key"}) EXPECT_EQ(normalizeQuestion(hotKey), " hot key ");
    EXPECT_EQ(normalizeQuestion("Don\u2019t"), " don't ");
    // No word is left here, and the two blanks are the ones normalizeQuestion() adds around an
    // empty string.
    EXPECT_EQ(normalizeQuestion(" ?! "), "  ");
    EXPECT_EQ(matchText("caf\u00E9"), " caf  ");  // the accented letter becomes a blank; nothing trimmed
}

// Only the question is normalized, not the group. That is why the group "Key" fits nothing, and
// why "hotkey" misses "hot-key", which has become "hot key" by then.
TEST(QuestionMatching, AnAlternativeFitsWhereAWordBegins) {
    struct Row {
        const char* group;
        const char* question;
        bool fits;
    };
    for (const Row& row : {Row{"customi", "can i customize it", true}, Row{"key |keys ", "the key", true},
                           Row{"key ", "my keys", false}, Row{"key ", "the keyboard", false},
                           Row{"turn off", "turn offline", true}, Row{"hotkey", "hot-key", false},
                           Row{"don't hold", "Don\u2019t hold the key", true}, Row{"||", "anything", false},
                           Row{"", "anything", false}, Row{"Key", "key", false}})
        EXPECT_EQ(groupFits(row.group, normalizeQuestion(row.question)), row.fits) << row.group << " / " << row.question;
}

TEST(QuestionMatching, ScoresTheLongestFittingPattern) {
    std::string q = normalizeQuestion("stop the wake word");
    // The first pattern scores 1 and the second 2. The third also has two groups, but "nope" is
    // not in the question, so it drops out entirely instead of scoring 1 for "wake".
    EXPECT_EQ(matchScore(Patterns{{"wake"}, {"wake", "stop"}, {"wake", "nope"}}, q), 2u);
    EXPECT_EQ(matchScore(Patterns{{}}, q), 0u);  // fits, with no groups
    EXPECT_FALSE(matchScore(Patterns{{"nope"}}, q));
    EXPECT_FALSE(matchScore(std::optional<Patterns>(), q));
}

// Questions made of blanks or punctuation must give no result on both paths, before any pattern is
// tried.
TEST(QuestionMatching, PicksTheBestEntryOrAsksAChoice) {
    EXPECT_FALSE(scoreEntries("   "));
    EXPECT_FALSE(matchChoice("?!"));
    // "stop" + "reading" (stop-reading) and "stop" + ... ties go to the earlier entry.
    EXPECT_EQ(scoreEntries("how do I cancel a dictation")->id, "cancel");
    auto asked = matchChoice("how do I change the key");
    // Stops the test here when nothing matched, because the next lines dereference the result.
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->choice.id, "which-key");
    EXPECT_TRUE(asked->picks.empty());
    // Its words pick "A keyboard shortcut" and then "Dictation: hold to talk".
    EXPECT_EQ(matchChoice("can i use a different key to dictate")->picks, (std::vector<int>{0, 0}));
    // "wake" and "paste" fit two options of "Which shortcut?": that choice is shown without a pick.
    EXPECT_EQ(matchChoice("change the key for wake and paste")->picks, (std::vector<int>{0}));
    EXPECT_FALSE(matchChoice("can I change the hotkey to something else"));  // the entry scores higher
}

TEST(QuestionMatching, PutsTheCommandWordInAsLiteralText) {
    struct Row {
        const char* text;
        std::optional<std::string> word;
        const char* want;
    };
    // The rows cover the capital letter, the feature name, word boundaries, quotation marks, text
    // that looks like a regex replacement, and command words that lead back to the default. A
    // missing word and "POWER" both have to leave the text unchanged.
    for (const Row& row : {Row{"Power, privacy on", "Tango", "Tango, privacy on"}, Row{"power send", "Tango", "tango send"},
                           Row{"Power listening is off", "Tango", "Power listening is off"},
                           Row{"Power Listening", "Tango", "Tango Listening"},
                           Row{"Powerful superpower", "Tango", "Powerful superpower"},
                           Row{"Say \u201Cpower done\u201D.", "tango charlie", "Say \u201Ctango done\u201D."},
                           Row{"Power costs $1 or \\1", "Tango", "Tango costs $1 or \\1"},
                           Row{"Power, privacy on", "$$", "Power, privacy on"},  // no word in it: the default
                           Row{"Power read", "POWER", "Power read"}, Row{"power read", std::nullopt, "power read"}})
        EXPECT_EQ(wakePhraseMention(row.text, row.word), row.want) << row.text << " / " << row.word.value_or("none");
}

}  // namespace
}  // namespace quendra::GetHelp
