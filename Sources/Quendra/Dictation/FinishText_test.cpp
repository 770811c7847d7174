/*
 * Checks which branch finishText takes and what it reports in `how`, with a scripted model in
 * place of a server. That model answers "Edited." to whatever it is asked, so this text in a
 * result shows that the model's answer was used. Tests start from the fixture's input() and change
 * only the fields they are about; most compare whole Result values, flags included.
 */
#include "Sources/Quendra/Dictation/FinishText.hpp"

#include <gtest/gtest.h>

#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

namespace quendra::DictationText {
namespace {

using foundationmodels::ScriptedLanguageModel;

// Three sentences with topic shifts: the rule splitter gives them their own lines.
const std::string shiftingTopics =
    "We moved the launch to next month because the build kept failing. Also, please check that the new "
    "installer works on the older machines in the lab before we send it out to everyone else. Also remember "
    "to book the big meeting room for Friday afternoon so the whole team can review the final release notes "
    "together.";

class FinishTextTest : public ::testing::Test {
protected:
    // The cleaner is built on the model, so the model has to be declared before it: members are
    // initialized in the order of their declaration.
    FinishTextTest()
        : model([](const std::string&, const std::string&) { return std::string("Edited."); }), cleaner(model) {}

    // Leaves the level at its default, light, with no selection, no profile and reading aloud off.
    FinishInput input(std::string text) {
        FinishInput in;
        in.text = std::move(text);
        in.readPhrase = "power read";
        in.app = "Notes";
        return in;
    }

    CommandWord::ScopedOverride word{"power"};
    ScriptedLanguageModel model;
    Cleaner cleaner;
};

TEST_F(FinishTextTest, NothingHeardAndTheReadPhrase) {
    EXPECT_EQ(finishText(input(""), cleaner), (Result{"", "nothing heard"}));
    auto off = input("Power read.");
    // The capital and the full stop do not keep the text from matching "power read". The two
    // outcomes differ in their flags as well as in `how`: isReadOff here, isReadRequest below.
    EXPECT_EQ(finishText(off, cleaner), (Result{"", "read aloud is off", false, false, true}));
    auto on = input("Power read.");
    on.readAloud = true;
    EXPECT_EQ(finishText(on, cleaner), (Result{"", "read aloud", false, true, false}));
    EXPECT_EQ(finishText(input("   "), cleaner).how, "rules");  // blanks are not nothing
}

TEST_F(FinishTextTest, AnEditInstructionRewritesTheSelectionOnlyWhenThereIsOne) {
    auto edit = input("Make this shorter");
    edit.selection = "A long sentence about many things.";
    int rewritingShown = 0;
    // Counts the calls, so a callback that ran twice for one edit would fail the test too.
    edit.showRewriting = [&] { ++rewritingShown; };
    EXPECT_EQ(finishText(edit, cleaner), (Result{"Edited.", "command", true}));
    EXPECT_EQ(rewritingShown, 1);
    auto noSelection = input("Make this shorter");
    // The same words without a selection come back as ordinary dictation.
    EXPECT_EQ(finishText(noSelection, cleaner), (Result{"Make this shorter", "rules"}));
}

TEST_F(FinishTextTest, AWholeTextSnippetIsItsTextUntouched) {
    // Spoken with a capital and a full stop that the snippet's phrase lacks, and still a match for
    // the whole text.
    auto in = input("My address.");
    in.snippets = {Snippet{{}, "my address", "1 main street."}};
    in.dictionary = {DictionaryEntry{{}, "Main", "main", std::nullopt}};
    AppProfile profile;
    profile.lowercase = true;
    in.profile = profile;
    EXPECT_EQ(finishText(in, cleaner), (Result{"1 main street.", "snippet"}));
}

TEST_F(FinishTextTest, ParagraphsAreAddedButNotForATerminal) {
    // Makes sure the sample really splits after the rule pass. If it did not, the terminal check
    // at the end would pass without showing anything.
    ASSERT_NE(addParagraphs(applyRules(shiftingTopics)).find('\n'), std::string::npos);
    auto notes = input(shiftingTopics);
    notes.level = CleanupLevel::paragraphs;
    EXPECT_NE(finishText(notes, cleaner).text.find('\n'), std::string::npos);
    // A copy with the level still at paragraphs, so the app's name is the one difference between
    // the two cases.
    auto terminal = notes;
    terminal.app = "Terminal";
    EXPECT_EQ(finishText(terminal, cleaner).text.find('\n'), std::string::npos);
}

TEST_F(FinishTextTest, HowNamesTheCleanersNote) {
    // "no wait" calls for a model pass and busy prevents it, so the note gives both the reason for
    // skipping and the words that wanted the pass.
    auto busy = input("Meet on Tuesday, no wait, Thursday.");
    busy.busy = true;
    EXPECT_EQ(finishText(busy, cleaner).how, "rules (ai skipped, computer busy; wanted for \"no wait\")");
    // With no model at all the cleaner leaves no note, and `how` is plain "rules" for the same
    // sentence.
    Cleaner unavailable;
    EXPECT_EQ(finishText(input("Meet on Tuesday, no wait, Thursday."), unavailable).how, "rules");
}

// The filler list is English: a German "um" (a preposition) stays at every level, an English
// one goes at every level but literal.
TEST_F(FinishTextTest, AGermanUmStaysAtEveryLevel) {
    Cleaner withoutModel;  // the system model: unavailable here
    // Goes through the levels with both sentences, so a filler rule that became too broad or too
    // narrow at one level shows up. title(level) names that level in the failure.
    for (const auto level : {CleanupLevel::literal, CleanupLevel::light, CleanupLevel::paragraphs, CleanupLevel::smart}) {
        auto german = input("Wir treffen uns um 9 Uhr.");
        german.level = level;
        EXPECT_EQ(finishText(german, withoutModel).text, "Wir treffen uns um 9 Uhr.") << title(level);
        auto english = input("We meet, um, at the station.");
        english.level = level;
        // When the English "um" goes, the commas around it go as well: "We meet, um, at" becomes
        // "We meet at".
        EXPECT_EQ(finishText(english, withoutModel).text,
                  level == CleanupLevel::literal ? "We meet, um, at the station." : "We meet at the station.")
            << title(level);
    }
}

}  // namespace
}  // namespace quendra::DictationText
