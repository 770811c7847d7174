/*
 * Drives the Dictionary page's model with no window: each test puts words into the settings, calls
 * the pane as the page would, and checks its notice and sheet state, the stored list and at times
 * dictionary.json. Alerts and file panels are answered from a script, so an answer must be queued
 * before the call that asks. Time moves only through `desktop.advance`, which makes the notice's 6
 * s exact.
 */
#include "Sources/Quendra/VocabularyPages/DictionaryPane.hpp"

#include "Sources/Quendra/VocabularyPages/PaneFixture.hpp"

namespace quendra {
namespace {

// `heard` goes into `soundsLike` as it stands. Tests that need an id read it back from the
// settings.
DictionaryEntry word(std::string term, std::string heard = "") {
    DictionaryEntry entry;
    entry.term = std::move(term);
    entry.soundsLike = std::move(heard);
    return entry;
}

class DictionaryPaneTest : public testing::PaneFixture {
protected:
    // A member of the derived fixture, so it is built after `PaneFixture()` has run `make()`, and
    // destroyed before the settings and desktop it holds references to.
    DictionarySettings pane{*settings, desktop.panels(), desktop.dispatcher().mainLoop()};
    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        const auto path = home.root() / name;
        foundation::writeFileAtomically(path, bytes, 0600);
        return path;
    }
};

TEST_F(DictionaryPaneTest, BulkAddingStoresTheNewWordsAndItsNoticeClearsSixSecondsAfterItWasSet) {
    settings->dictionary = {word("Grafana")};
    pane.openBulk();
    // Kubernetes is new, Grafana is already stored, and the last line repeats the first in another
    // case: 1 added, 2 skipped.
    pane.addSeveral("Kubernetes, cooper netties\nGrafana\nkubernetes\n");
    EXPECT_FALSE(pane.bulkOpen());
    EXPECT_EQ(pane.notice(), "Added 1 word, skipped 2.");
    ASSERT_EQ(settings->dictionary.get().size(), 2u);
    EXPECT_EQ(settings->dictionary.get()[1].term, "Kubernetes");
    EXPECT_NE(sideFile("dictionary.json").find("cooper netties"), std::string::npos);
    // While a notice is set it replaces the count in the header, and it is the reason a compact
    // page shows a header at all.
    EXPECT_EQ(pane.headerCaption(), "Added 1 word, skipped 2.");
    EXPECT_TRUE(pane.showsHeader(true));

    desktop.advance(3);
    // Works without the bulk sheet open. This notice is set at 3 s and so runs to 9 s; the checks
    // below fall at 8.9 s and 9.1 s.
    pane.addSeveral("Zorblat");
    EXPECT_EQ(pane.notice(), "Added 1 word.");
    desktop.advance(5.9);  // the first notice's 6 s are over, the second's are not
    EXPECT_EQ(pane.notice(), "Added 1 word.");
    desktop.advance(0.2);
    EXPECT_EQ(pane.notice(), "");
    EXPECT_FALSE(pane.showsHeader(true));
    EXPECT_TRUE(pane.showsHeader(false));
}

TEST_F(DictionaryPaneTest, ImportingSaysWhatItAddedOrThatTheFileIsNoTextAndCancellingDoesNothing) {
    settings->dictionary = {word("Kubernetes"), word("Grafana")};
    auto& panels = desktop.panels();
    // The "word,heard" row is taken as a heading and not counted. Both other rows match stored
    // words, "grafana" despite its case, hence 0 added and 2 skipped.
    panels.scriptFile(file("words.csv", "word,heard\nKubernetes,cooper netties\ngrafana,\n"));
    pane.importWordList();
    EXPECT_EQ(pane.notice(), "Imported 0 words from words.csv, skipped 2 already in your list.");
    EXPECT_EQ(settings->dictionary.get().size(), 2u);
    EXPECT_NE(sideFile("dictionary.json"), "");  // rewritten all the same

    const auto before = sideFile("dictionary.json");
    // The length of 11 is given because a string built from the literal alone would end at the
    // first NUL.
    panels.scriptFile(file("words.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)));
    pane.importWordList();
    EXPECT_EQ(pane.notice(), "Couldn't read words.bin. Save it as plain text or CSV and try again.");
    EXPECT_EQ(sideFile("dictionary.json"), before);

    // A colon separates the word from its heard form too, so the stored term is just "Zorblat".
    panels.scriptFile(file("more.txt", "Zorblat: zor blat\n"));
    pane.importWordList();
    EXPECT_EQ(pane.notice(), "Imported 1 word from more.txt.");
    EXPECT_EQ(settings->dictionary.get().back().term, "Zorblat");

    // No file stands for a cancelled panel; the notice of the import before it stays.
    panels.scriptFile(std::nullopt);
    pane.importWordList();
    EXPECT_EQ(pane.notice(), "Imported 1 word from more.txt.");
}

TEST_F(DictionaryPaneTest, ExportingWritesEveryWordToTheChosenFileAndNeedsWords) {
    EXPECT_FALSE(pane.canExport());
    settings->dictionary = {word("Zorblat", "zor blat")};
    ASSERT_TRUE(pane.canExport());
    const auto target = home.root() / "Quendra dictionary.txt";
    desktop.panels().scriptFile(target);
    // The search hides the only word, yet the export below still writes it: exporting takes the
    // whole dictionary, not the shown list.
    pane.setQuery("nothing matches this");
    pane.exportWordList();
    EXPECT_EQ(pane.notice(), "Exported 1 words to Quendra dictionary.txt.");
    EXPECT_EQ(foundation::readFileText(target), "Zorblat, zor blat\n");
    const auto& shown = desktop.panels().filePanelsShown().back();
    EXPECT_EQ(shown.kind, desktop::MemoryPanels::FilePanelKind::save);
    EXPECT_EQ(shown.options.proposedName, "Quendra dictionary.txt");
    EXPECT_EQ(shown.options.types, std::vector<std::string>{"txt"});
}

TEST_F(DictionaryPaneTest, RemovalAsksFirstAndRemovesOnlyOnRemove) {
    settings->dictionary = {word("Zorblat"), word("Alpha"), word("Beta"), word("Gamma")};
    const auto& list = settings->dictionary.get();
    const auto zorblat = list[0].id;
    auto& panels = desktop.panels();

    pane.deleteCommand();  // nothing selected: nothing asked (an unscripted alert would throw)
    EXPECT_TRUE(panels.alertsShown().empty());

    // Answers are button positions in the alert: 0 is "Remove", 1 is "Cancel".
    panels.scriptAnswer(1);  // Cancel
    pane.confirmRemoval({zorblat});
    EXPECT_EQ(panels.alertsShown().back().messageText, "Remove \u201cZorblat\u201d?");
    EXPECT_EQ(panels.alertsShown().back().informativeText, "This can't be undone.");
    EXPECT_EQ(panels.alertsShown().back().buttons, (std::vector<std::string>{"Remove", "Cancel"}));
    EXPECT_EQ(settings->dictionary.get().size(), 4u);
    // The marked ids are cleared after a cancel as well, so a later removal starts empty.
    EXPECT_TRUE(pane.removing().empty());

    DictionarySettings::Ids three{list[1].id, list[2].id, list[3].id};
    pane.setSelection(three);
    const auto menu = pane.contextMenu(three);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].title, "Remove 3 Words");
    panels.scriptAnswer(0);
    pane.chooseContextItem(menu[0], three);
    EXPECT_EQ(panels.alertsShown().back().messageText, "Remove 3 words?");
    ASSERT_EQ(settings->dictionary.get().size(), 1u);
    EXPECT_EQ(settings->dictionary.get()[0].term, "Zorblat");
    // Removed words leave the selection too.
    EXPECT_TRUE(pane.selection().empty());
}

TEST_F(DictionaryPaneTest, TheEditSheetsDeleteClosesTheSheetThenAsks) {
    settings->dictionary = {word("Zorblat", "zor blat")};
    const auto id = settings->dictionary.get()[0].id;
    // One id gets both items; three ids, as in the test above, get only the removal.
    EXPECT_EQ(pane.contextMenu({id}), (std::vector<DictionarySettings::ContextItem>{
                                          {"Edit\u2026", DictionarySettings::ContextItem::Action::edit},
                                          {"Remove", DictionarySettings::ContextItem::Action::remove}}));
    pane.primaryAction({id});
    ASSERT_TRUE(pane.sheet());
    EXPECT_EQ(pane.sheet()->draft.term, "Zorblat");
    // The stored string becomes a list of chips; a space does not split it.
    EXPECT_EQ(pane.sheet()->draft.heard, std::vector<std::string>{"zor blat"});
    bool sheetWasClosedWhenAsked = false;
    pane.setOnChange([&] {
        // Looks only while ids are marked for removal, so later changes with none marked can't
        // overwrite the result.
        if (!pane.removing().empty()) sheetWasClosedWhenAsked = !pane.sheet();
    });
    desktop.panels().scriptAnswer(1);
    pane.sheetDeleted();
    EXPECT_TRUE(sheetWasClosedWhenAsked);
    EXPECT_EQ(desktop.panels().alertsShown().back().messageText, "Remove \u201cZorblat\u201d?");
    EXPECT_EQ(settings->dictionary.get().size(), 1u);  // cancelled
}

TEST_F(DictionaryPaneTest, ASearchThatMatchesNothingSaysSoAndCountsNoneShown) {
    settings->dictionary = {word("Zorblat"), word("Alpha")};
    // A query of blanks counts as no search.
    pane.setQuery("   ");
    EXPECT_EQ(pane.shownEntries().size(), 2u);
    EXPECT_EQ(pane.noMatchText(), "");
    pane.setQuery("kube");
    EXPECT_EQ(pane.noMatchText(), "No words match \u201ckube\u201d.");
    EXPECT_EQ(pane.headerCaption(), DictionaryEdits::countCaption(0, 2, true));
}

}  // namespace
}  // namespace quendra
