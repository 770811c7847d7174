/*
 * Checks the rules of the word sheet and the bulk sheet on their state alone, with no widgets. The
 * word sheet tests type through setPending() and setTerm() and read the draft, the chips and the
 * problem back. The bulk sheet tests need the fixture for its scripted file panel and its
 * temporary home folder.
 */
#include "Sources/Quendra/VocabularyPages/WordSheet.hpp"

#include "Sources/Quendra/VocabularyPages/PaneFixture.hpp"

namespace quendra {
namespace {

using Chips = std::vector<std::string>;

TEST(WordSheet, ACommaOrAPasteMakesChipsOnceIgnoringCaseAndEmptiesTheField) {
    WordSheet sheet({}, {});
    // An empty draft and an empty dictionary, so whatever appears in the sheet comes from the
    // calls below.
    sheet.setPending("cooper netties");
    EXPECT_TRUE(sheet.draft().heard.empty());
    sheet.setPending("cooper netties,");
    EXPECT_EQ(sheet.draft().heard, Chips{"cooper netties"});
    EXPECT_EQ(sheet.draft().pending, "");
    EXPECT_EQ(sheet.heardPlaceholder(), "");
    sheet.setPending("Cooper Netties,");
    EXPECT_EQ(sheet.draft().heard, Chips{"cooper netties"});
    EXPECT_EQ(sheet.draft().pending, "");

    WordSheet pasted({}, {});
    // One comma is enough to turn the whole text into chips: the last piece, c, becomes one though
    // no comma follows it, and the blank piece is dropped.
    pasted.setPending("a, b, , c");
    EXPECT_EQ(pasted.draft().heard, (Chips{"a", "b", "c"}));
}

TEST(WordSheet, RemovingAChipRemovesOnlyThatExactText) {
    // The draft is given its chips directly, because the heard-as field would refuse "A" after
    // "a".
    WordSheet sheet({"Alpha", {"a", "A", "b"}, "", std::nullopt}, {});
    sheet.removeChip("a");
    EXPECT_EQ(sheet.draft().heard, (Chips{"A", "b"}));
}

TEST(WordSheet, ReturnWithTextMakesChipsAndReturnWhenEmptySaves) {
    WordSheet sheet({}, {});
    sheet.setTerm("Kubernetes");
    sheet.setPending("cooper netties");
    // The first Return only makes the chip. The field is then empty, so the second one saves.
    EXPECT_EQ(sheet.submitHeard(), std::nullopt);
    EXPECT_EQ(sheet.draft().heard, Chips{"cooper netties"});
    auto saved = sheet.submitHeard();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 1u);
    EXPECT_EQ((*saved)[0].term, "Kubernetes");
    EXPECT_EQ((*saved)[0].heardForms(), Chips{"cooper netties"});
}

TEST(WordSheet, AFailedSaveShowsItsProblemUntilTheTermChangesNotTheChips) {
    WordSheet sheet({}, {});
    EXPECT_EQ(sheet.termNote(), WordSheet::addHint);
    // The term is still empty, and the save is refused.
    EXPECT_EQ(sheet.saveWord(), std::nullopt);
    ASSERT_NE(sheet.problem(), "");
    EXPECT_EQ(sheet.termNote(), sheet.problem());
    // New chips leave the problem standing; only a change of the term takes it away.
    sheet.setPending("x,");
    EXPECT_NE(sheet.problem(), "");
    sheet.setTerm("Z");
    EXPECT_EQ(sheet.problem(), "");
}

TEST(WordSheet, EditingQuotesTheTermWithoutItsSurroundingBlanks) {
    // Having an id at all makes this an edit, and the value of the id plays no part in the checks.
    WordSheet sheet({"  Zorblat ", {}, "", foundation::UUID()}, {});
    EXPECT_EQ(sheet.title(), "Edit word");
    EXPECT_EQ(sheet.saveTitle(), "Save");
    EXPECT_EQ(sheet.termNote(), "");
    EXPECT_EQ(sheet.heardExplanation(),
              "What Quendra writes by mistake when you say \u201cZorblat\u201d. Each one is replaced with your spelling.");
}

class BulkSheetTest : public testing::PaneFixture {};

TEST_F(BulkSheetTest, TheAddButtonCountsNewWordsAndAnImportGoesAtTheEndOfTheBox) {
    BulkSheet sheet({});
    EXPECT_EQ(sheet.statusLine(), " ");
    EXPECT_EQ(sheet.addTitle(), "Add Words");
    EXPECT_FALSE(sheet.canAdd());
    // Two lines make two words: the text after the comma is a heard form of Kubernetes, not a word
    // of its own.
    sheet.setText("Kubernetes, cooper netties\nGrafana");
    EXPECT_TRUE(sheet.canAdd());
    EXPECT_EQ(sheet.addTitle(), DictionaryEdits::addButtonTitle(2));

    struct Case { std::string before, want; };
    foundation::writeFileAtomically(home.root() / "beta.txt", "beta", 0600);
    // The three boxes cover a missing line break, which is added, an existing one, which is not
    // doubled, and an empty box, which gets none in front.
    for (const Case& c : std::vector<Case>{{"alpha", "alpha\nbeta"}, {"alpha\n", "alpha\nbeta"}, {"", "beta"}}) {
        sheet.setText(c.before);
        // The panel's choice is set again before each import, with the same file every time.
        desktop.panels().scriptFile(home.root() / "beta.txt");
        sheet.importWordList(desktop.panels());
        EXPECT_EQ(sheet.text(), c.want) << c.before;
    }

    desktop.panels().scriptFile(home.root() / "missing.txt");
    sheet.importWordList(desktop.panels());
    EXPECT_EQ(sheet.importProblem(), "Couldn't read missing.txt. Save it as plain text or CSV and try again.");
    // Replacing the text does not clear the import problem, so the status line goes on showing it
    // instead of a count.
    sheet.setText("typing keeps it");
    EXPECT_EQ(sheet.statusLine(), sheet.importProblem());
    EXPECT_EQ(sheet.text(), "typing keeps it");
}

}  // namespace
}  // namespace quendra
