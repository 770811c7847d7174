/*
 * Runs the replacement from end to end through applyDictionary, and tests PhraseMatcher and the
 * compile cache directly where the finished text alone would not show the rule.
 */
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

DictionaryEntry entry(std::string term, std::string soundsLike = "") {
    return {foundation::UUID(), std::move(term), std::move(soundsLike), std::nullopt};
}

TEST(DictionaryReplacementTest, ReplacesHeardFormsAsWholeWords) {
    const std::vector<DictionaryEntry> dictionary{entry("Zorblat", "zor blat, sore blat")};
    // Punctuation between the words of a form is tolerated, so "sore, blat" matches, but the words
    // must be apart and complete: "soreblat" and "sore blatant" stay. Blanks outside a match are
    // kept, as the double one after "Use" shows.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Deploy it on sore blat.", "Deploy it on Zorblat."},
        {"We use sore, blat today", "We use Zorblat today"},
        {"open zorblat", "open Zorblat"},
        {"soreblat", "soreblat"},
        {"sore blatant", "sore blatant"},
        {"sore blat's menu", "Zorblat's menu"},
        {"Use  zor-blat, then (zor blat)!", "Use  Zorblat, then (Zorblat)!"},
        {"SORE BLAT", "Zorblat"},
        {" , ", " , "},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(applyDictionary(text, dictionary), want) << text;
}

TEST(DictionaryReplacementTest, SymbolTermsReplaceOnlyTheirSpokenForms) {
    // The symbols of a term are part of what must match, so a bare "c" or "zip" stays as it is.
    // Spoken forms such as "c plus plus" hold plain words and take the word matcher instead.
    const std::vector<DictionaryEntry> dictionary{entry("C++", "c plus plus"),
                                                  entry("C#", "c sharp"), entry(".zip", "dot zip"),
                                                  entry("Q&A"), entry("R&D")};
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Plan c is fine.", "Plan c is fine."},
        {"The zip file is ready.", "The zip file is ready."},
        {"I wrote C++ and C#.", "I wrote C++ and C#."},
        {"r and d and q a", "r and d and q a"},
        {"c sharp, c plus plus and dot zip", "C#, C++ and .zip"},
        {"q&a with r&d on .ZIP", "Q&A with R&D on .zip"},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(applyDictionary(text, dictionary), want) << text;
}

TEST(DictionaryReplacementTest, TrieTakesTheLongestPhraseOnceAndTheLaterPair) {
    // The count is what the matcher should report: a form given twice counts once, and a form
    // without any word counts as nothing.
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* text;
        const char* want;
        int64_t count;
    };
    // Inserted text is not matched again, so "tort" becomes "tart" and does not go on to "pie".
    // When two pairs share a form, the later term wins. An accent matches whether it is one code
    // point or a letter with a combining mark.
    const std::vector<Case> cases{
        {{{"sore", "Sore"}, {"sore blat", "Zorblat"}},
         "a sore blat cluster",
         "a Zorblat cluster",
         2},
        {{{"tort", "tart"}, {"tart", "pie"}}, "a tort claim", "a tart claim", 2},
        {{{"sea section", "pack spelling"}, {"sea section", "C-section"}},
         "sea section",
         "C-section",
         1},
        {{{"crème", "Crème"}}, "CRÈME.", "Crème.", 1},
        {{{"cre\u0300me", "Crème"}}, "cr\u00e8me", "Crème", 1},
        {{{" , ", "nothing"}}, "a , b", "a , b", 0},
    };
    for (const auto& c : cases) {
        PhraseMatcher matcher(c.pairs);
        EXPECT_EQ(matcher.replace(c.text), c.want) << c.text;
        EXPECT_EQ(matcher.count(), c.count) << c.text;
    }
}

TEST(DictionaryReplacementTest, BuiltInNameAppliesFirstAndUserEntriesOverrideIt) {
    EXPECT_EQ(applyDictionary("open quen dra now", {}), "open Quendra now");
    // The built-in entry lists "quen dra" too; the user's pair comes later in the combined list
    // and therefore wins.
    EXPECT_EQ(applyDictionary("open quen dra now", {entry("Kendra", "quen dra")}),
              "open Kendra now");
}

TEST(DictionaryReplacementTest, BlankTermsContributeNothingAndTermsAreLiteral) {
    EXPECT_EQ(applyDictionary("say hello", {entry("  ", "hello")}), "say hello");
    // This term goes through the word matcher and the next through a regex template, so both
    // routes must leave "$" and backslashes alone.
    EXPECT_EQ(applyDictionary("pay me", {entry("$1 \\0", "pay")}), "$1 \\0 me");
    EXPECT_EQ(applyDictionary("ask q&a now", {entry("$0\\1", "q&a")}),
              "ask $0\\1 now");  // symbol pass
}

TEST(DictionaryReplacementTest, CompilesOncePerDistinctList) {
    std::vector<DictionaryEntry> list{entry("Zorblat", "sore blat")};
    auto first = compileDictionary(list);
    EXPECT_EQ(compileDictionary(list), first);
    // This flag plays no part in matching, but it takes part in entry equality, so the list counts
    // as a new one.
    list[0].autoAdded = false;
    auto changed = compileDictionary(list);
    // Holding the first result keeps its memory in use, so the new one cannot land at the same
    // address and the pointer comparison is sound.
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed->matcher.replace("sore blat"), "Zorblat");  // still usable while replaced
}

}  // namespace
}  // namespace quendra
