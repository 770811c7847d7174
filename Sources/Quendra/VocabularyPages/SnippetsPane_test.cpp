/*
 * Runs the snippets model against test settings and scripted alert answers, without widgets. One
 * test covers the blank first snippet and the storing of text exactly as typed; the other follows
 * the ticks through the titles, a cancelled deletion and a confirmed one.
 */
#include "Sources/Quendra/VocabularyPages/SnippetsPane.hpp"

#include "Sources/Quendra/VocabularyPages/PaneFixture.hpp"

namespace quendra {
namespace {

class SnippetsPaneTest : public testing::PaneFixture {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with no ticks.
    SnippetsSettings pane{*settings, desktop.panels()};
};

TEST_F(SnippetsPaneTest, APageNeverOpensOnAnEmptyListAndEditsAreStoredAsTyped) {
    EXPECT_EQ(sideFile("snippets.json"), "");
    pane.appeared();
    ASSERT_EQ(settings->snippets.get().size(), 1u);
    EXPECT_EQ(settings->snippets.get()[0].trigger, "");
    EXPECT_NE(sideFile("snippets.json").find("\"trigger\""), std::string::npos);
    // A second showing finds the blank snippet from the first and adds no other.
    pane.appeared();
    EXPECT_EQ(settings->snippets.get().size(), 1u);

    const auto id = settings->snippets.get()[0].id;
    pane.setTrigger(id, "  my link ");
    // A lone space must survive, which shows that the text is not trimmed.
    pane.setText(id, " ");
    pane.add();
    pane.setTrigger(settings->snippets.get()[1].id, "  my link ");  // the same cue twice is kept
    ASSERT_EQ(settings->snippets.get().size(), 2u);
    EXPECT_EQ(settings->snippets.get()[0].trigger, "  my link ");
    EXPECT_EQ(settings->snippets.get()[0].text, " ");
    EXPECT_EQ(settings->snippets.get()[1].trigger, "  my link ");
}

TEST_F(SnippetsPaneTest, DeletingTheTickedAsksAndCancelKeepsTheTicks) {
    for (int index = 0; index < 3; ++index) pane.add();
    // A copy, so the ids can still be compared once the stored list has shrunk.
    const auto list = settings->snippets.get();
    EXPECT_FALSE(pane.canDelete());
    EXPECT_EQ(pane.deleteTitle(), "Delete 0 Checked Snippets");
    pane.setChecked(list[0].id, true);
    EXPECT_EQ(pane.deleteTitle(), "Delete 1 Checked Snippet");
    EXPECT_EQ(pane.confirmationTitle(), "Delete 1 snippet?");
    pane.setChecked(list[2].id, true);
    EXPECT_EQ(pane.deleteTitle(), "Delete 2 Checked Snippets");

    desktop.panels().scriptAnswer(1);  // Cancel
    pane.deleteChecked();
    EXPECT_EQ(desktop.panels().alertsShown().back().messageText, "Delete 2 snippets?");
    EXPECT_EQ(desktop.panels().alertsShown().back().informativeText, "This can't be undone.");
    EXPECT_EQ(settings->snippets.get().size(), 3u);
    EXPECT_EQ(pane.checked().size(), 2u);

    // Answers "Delete". The ticks kept after the cancel, on the first and third snippets, are used
    // without ticking again, so only the middle one remains.
    desktop.panels().scriptAnswer(0);
    pane.deleteChecked();
    ASSERT_EQ(settings->snippets.get().size(), 1u);
    EXPECT_EQ(settings->snippets.get()[0].id, list[1].id);
    EXPECT_TRUE(pane.checked().empty());
}

}  // namespace
}  // namespace quendra
