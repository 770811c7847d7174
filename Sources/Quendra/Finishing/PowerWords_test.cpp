/*
 * Checks spoken commands from the phrase table up to the finished text and the live preview.
 * Several tests are tables: formatted runs one row through apply and joinLines, expectFormats
 * compares a whole table, and pictured turns preview runs into one readable string. Results depend
 * on the command word, so the formatting, end-phrase and preview tests set it first through a
 * ScopedOverride.
 */
#include "Sources/Quendra/Finishing/PowerWords.hpp"

#include "Platform/Foundation/NameTagger.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using PowerWords::PreviewRun;

// The order matters to the search for bare phrases, which takes the first row that fits. Both
// counts are pinned, so a vocabulary of another size has to change them here.
TEST(PowerWordsTest, VocabularyIsSortedLongestFirst) {
    const auto& rows = PowerWords::vocabulary();
    EXPECT_EQ(rows.size(), 152u);
    EXPECT_EQ(PowerWords::maxPhraseWords(), 4u);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].words.size(), rows[i].words.size());
    // The fifth word is no part of the phrase; the result must say 4, since the matcher uses that
    // count to find where the command ends.
    auto found = PowerWords::action({"open", "straight", "single", "quote", "now"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, 4u);
    EXPECT_EQ(found->second, (PowerWords::Action{PowerWords::Action::Kind::pair, {},
                                                 PowerWords::Pair::straightSingleQuotes, PowerWords::Side::open}));
}

// No command word is set or needed here: the phrase alone decides, whatever its case, its hyphen
// or the words after it.
TEST(PowerWordsTest, ActionPhrases) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"open quote hello world", true}, {"open bracket", true}, {"Comma.", true},
        {"New-line please", true}, {"Power is out again", false}, {"", false}, {"privacy on", false}};
    for (const auto& [text, want] : cases) EXPECT_EQ(PowerWords::isActionPhrase(text), want) << text;
}

// A row that names no flags runs with straight quotes and without bare phrases.
struct FormatCase {
    const char* text;
    const char* want;  // nullptr: no command found
    bool smartQuotes = false;
    bool barePhrases = false;
};

std::optional<std::string> formatted(const FormatCase& c) {
    auto result = PowerWords::apply(c.text, {c.smartQuotes, c.barePhrases});
    if (!result) return std::nullopt;
    return PowerWords::joinLines(*result);
}

void expectFormats(const std::vector<FormatCase>& cases) {
    for (const auto& c : cases) {
        // A missing result reads as "(nothing)", which no row expects, so it cannot pass as a
        // match.
        auto got = formatted(c);
        if (!c.want) EXPECT_FALSE(got) << c.text << " gave " << got.value_or("");
        else EXPECT_EQ(got.value_or("(nothing)"), c.want) << c.text;
    }
}

TEST(PowerWordsTest, FormatsWithThePowerWord) {
    CommandWord::ScopedOverride word("Power");
    expectFormats({
        {"he said power open quote hello power close quote", "he said \u201Chello\u201D", true},
        {"power quotes hi power quotes", "\u201Chi\u201D", true},
        {"Power close quote", "\u201D", true},
        {"power straight quotes x power straight quotes", "\"x\"", true},
        {"power single quotes x power single quotes", "\u2018x\u2019"},
        {"Let's try something. Power, comma. Let's try something else.", "Let's try something, let's try something else."},
        {"This is pretty cool. Power dash. Wow, it's working.", "This is pretty cool \u2013 wow, it's working."},
        {"One thing. Power colon. I'm in.", "One thing: I'm in."},
        {"We asked. Power comma. NASA said no.", "We asked, NASA said no."},
        {"Fine power comma Then we go", "Fine, Then we go"},
        {"I called, power comma, then left.", "I called, then left."},
        {"Power, comma.", ","},
        {"yes PowerComma no", "yes, no"},
        {"Thanks. Power, new line. Thanks again", "Thanks.\nThanks again"},
        {"He said, power open quote, hello", "He said, \"hello"},
        {"She told me to say power period", "She told me to say."},
        {"yes power comma power new line no", "yes,\nno"},
        {"pages 10 power dash 20", "pages 10\u201320"},
        {"wait power dash really", "wait \u2013 really"},
        {"call power all caps nasa now", "call NASA now"},
        {"power caps on the big apple power caps off is fun", "The Big Apple is fun"},
        {"well power ellipsis maybe", "well... maybe"},
        {"mail me power at sign home", "mail me@home"},
        {"tag power hashtag fun", "tag #fun"},
        {"a long talk about power brackets in the middle", nullptr},
        {"yes power comma I just say power quotes", "yes, I just say power quotes"},
        {"say power brackets x power brackets y power brackets", "say (x) y power brackets"},
        {"see power open bracket page two", "see (page two"},
        {"send me the power new line thanks", "send me the\nthanks"},
        {"is it this power question mark", "is it this?"},
        {"check that power period ended", nullptr},
        {"the tower comma", nullptr},
        {"that's all tower period see you", "that's all. See you"},
        {"Tower New Lane", nullptr},
        {"power calm a", nullptr},
        {"power\nnew line", nullptr},
        {"power new line", "\n"},
        {"quenny comma", nullptr},
    });
}

// The last row repeats the first without the flag and must find nothing. "colon" works behind the
// command word yet not bare, and a determiner stops "the comma".
TEST(PowerWordsTest, BarePhrasesCountOnlyWhenAsked) {
    CommandWord::ScopedOverride word("Power");
    expectFormats({
        {"yes comma no", "yes, no", false, true},
        {"are you in question mark let me know", "are you in? Let me know", false, true},
        {"great exclamation mark thanks", "great! Thanks", false, true},
        {"one new paragraph two", "one\n\ntwo", false, true},
        {"note colon here", nullptr, false, true},
        {"the comma", nullptr, false, true},
        {"yes comma no", nullptr},
    });
}

// In "yes hey quenny comma no" the match starts at "hey", so the greeting leaves with the command.
// "quinny" passes as a sound-alike, and "power" is plain text under this word.
TEST(PowerWordsTest, CustomCommandWordSwallowsAGreeting) {
    CommandWord::ScopedOverride word("Quenny");
    expectFormats({
        {"yes quenny comma no", "yes, no"},
        {"yes QuennyComma no", "yes, no"},
        {"yes quinny comma no", "yes, no"},
        {"yes hey quenny comma no", "yes, no"},
        {"ok hey quenny new line next", "ok\nnext"},
        {"power comma", nullptr},
        {"tower comma", nullptr},
    });
}

TEST(PowerWordsTest, LinesKeepInsertedMarksAsPlaceholders) {
    CommandWord::ScopedOverride word("Power");
    auto result = PowerWords::apply("x power comma b power ellipsis c power new line d", {false, false});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->lines.size(), 2u);
    // The protected text holds one private-use character for each inserted comma or ellipsis,
    // while marks lists the real ones in order.
    EXPECT_EQ(result->lines[0].protectedText, "x\uE000 b\uE001 c");
    EXPECT_EQ(result->lines[0].marks, (std::vector<std::string>{",", "..."}));
    EXPECT_EQ(result->breaks, std::vector<std::string>{"\n"});
    EXPECT_TRUE(PowerWords::marksKept({",", ","}, "a, b, c"));
    EXPECT_FALSE(PowerWords::marksKept({",", ","}, "a, b c"));
    EXPECT_EQ(PowerWords::joinLines({}), "");
}

TEST(PowerWordsTest, ANameKeepsItsCapitalAfterAnUndoneFullStop) {
    CommandWord::ScopedOverride word("Power");
    foundation::ListNameTagger names;
    names.add("Maria", foundation::NameKind::personalName);
    // The full stop after "comma" would lower the next word, as it does with "Let's" above; the
    // tagger's entry for "Maria" prevents it.
    auto result = PowerWords::apply("We asked. Power comma. Maria said no.", {false, false}, names);
    ASSERT_TRUE(result);
    EXPECT_EQ(PowerWords::joinLines(*result), "We asked, Maria said no.");
    // A single letter and the pronoun are settled before names play a part.
    EXPECT_EQ(PowerWords::lowercaseFirst("A", names), "A");
    EXPECT_EQ(PowerWords::lowercaseFirst("I'm in", names), "I'm in");
    EXPECT_EQ(PowerWords::lowercaseFirst("Then", names), "then");
}

TEST(PowerWordsTest, EndActions) {
    CommandWord::ScopedOverride word("Power");
    // The before and action fields are compared only in rows that are found; elsewhere they are
    // fillers.
    struct Case { const char* text; bool found; PowerWords::EndAction action; const char* before; };
    using PowerWords::EndAction;
    const std::vector<Case> cases{
        {"Power delete that", true, EndAction::deleteThat, ""},
        {"Power, scratch that.", true, EndAction::deleteThat, ""},
        {"Power erase that", true, EndAction::deleteThat, ""},
        {"I'll be late. Power delete that.", true, EndAction::deleteThat, "I'll be late."},
        {"Power undo that", true, EndAction::undoThat, ""},
        {"Power, revert.", true, EndAction::undoThat, ""},
        {"Send the file, power undo that", true, EndAction::undoThat, "Send the file"},
        {"the power delete that", false, EndAction::deleteThat, ""},
        {"tower delete that", false, EndAction::deleteThat, ""},
        {"power delete that please", false, EndAction::deleteThat, ""},
    };
    for (const auto& c : cases) {
        auto got = PowerWords::endAction(c.text);
        ASSERT_EQ(got.has_value(), c.found) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->action, c.action) << c.text;
        EXPECT_EQ(got->before, c.before) << c.text;
    }
    EXPECT_EQ(PowerWords::endPhrase(true), "power undo that");
    // From here on "power" is an ordinary word, and a greeting before the new one goes with the
    // phrase, leaving "Fine."
    CommandWord::ScopedOverride custom("Quenny");
    EXPECT_FALSE(PowerWords::endAction("power delete that"));
    auto greeted = PowerWords::endAction("Fine. Hey Quenny, undo that");
    ASSERT_TRUE(greeted);
    EXPECT_EQ(greeted->before, "Fine.");
}

TEST(PowerWordsTest, OptionsFollowTheAppAndTheSetting) {
    EXPECT_TRUE(PowerWords::options("Notes", true, false).smartQuotes);
    EXPECT_FALSE(PowerWords::options("Notes", false, false).smartQuotes);
    // Covers a longer edition name, a terminal, and an editor written in lower case.
    for (const char* app : {"IntelliJ IDEA Ultimate", "Terminal", "visual studio code", "Zed"})
        EXPECT_FALSE(PowerWords::options(app, true, false).smartQuotes) << app;
    EXPECT_TRUE(PowerWords::options("Notes", true, true).barePhrases);
}

// Marks stand in square brackets and pills in braces, so an expected string shows the kinds and
// the blanks between runs.
std::string pictured(const std::vector<PreviewRun>& runs) {
    std::string out;
    for (const auto& run : runs) {
        if (run.kind == PreviewRun::Kind::text) out += run.text;
        else if (run.kind == PreviewRun::Kind::mark) out += "[" + run.text + "]";
        else out += "{" + run.text + "}";
    }
    return out;
}

TEST(PowerWordsTest, PreviewShowsCommandsAsMarksAndPills) {
    CommandWord::ScopedOverride word("Power");
    // Unlike the formatted text, the preview keeps the spoken case: "let me know" stays small
    // after the question mark, and "nasa" after its pill.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"well power ellipsis maybe", "well[\u2026] maybe"},
        {"wait power dash really", "wait [\u2013] really"},
        {"well power hyphen known", "well[-]known"},
        {"note power colon one power semicolon two", "note[:] one[;] two"},
        {"are you in power question mark let me know", "are you in[?] let me know"},
        {"he said power quote hello power quote", "he said [\"]hello[\"]"},
        {"yes power comma I just say power quotes", "yes[,] I just say power quotes"},
        {"power caps on the big apple power caps off is fun", "{caps on} the big apple {caps off} is fun"},
        {"call power all caps nasa now", "call {all caps} nasa now"},
        {"one power new paragraph two power new line three", "one [\u00B6] two [\u21B5] three"},
        {"I called, power comma, then", "I called[,] then"},
        {"I'll be late. Power delete that.", "I'll be late. {delete that}"},
        {"Power, undo that", "{undo that}"},
        {"the power period ended", "the power period ended"},
        {"Power is out again", "Power is out again"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(pictured(PowerWords::previewRuns(text, {false, false})), want) << text;
    // The string form cannot show that neighbouring text is one run; here the blank must belong to
    // " maybe".
    EXPECT_EQ(PowerWords::previewRuns("well power ellipsis maybe", {false, false}),
              (std::vector<PreviewRun>{{PreviewRun::Kind::text, "well"}, {PreviewRun::Kind::mark, "\u2026"},
                                       {PreviewRun::Kind::text, " maybe"}}));
}

}  // namespace
}  // namespace quendra
