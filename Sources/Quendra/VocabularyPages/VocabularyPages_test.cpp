/*
 * Drives the Dictionary, Snippets and Apps and Websites pages, and the dictionary's word row, as
 * real Qt widgets in an offscreen application, checking both what they show and what they store. A
 * test builds its widget, finds the parts by their Qt object names, then clicks or types as a user
 * would. The pages put off part of their redrawing, so settle() has to run between an action and a
 * look at its result. The settings, panels and main loop come from the fixture, which lets a test
 * give an alert its answer in advance and read the settings back directly.
 */
#include "Sources/Quendra/VocabularyPages/VocabularyPages.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/WrappingCheck.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/VocabularyPages/DictionaryChip.hpp"
#include "Sources/Quendra/VocabularyPages/DictionarySheets.hpp"
#include "Sources/Quendra/VocabularyPages/PaneFixture.hpp"
#include "Sources/Quendra/VocabularyPages/SiteEditorDialog.hpp"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace quendra {
namespace {

// Runs what the pages left for the next turn of Qt's loop (their redraws).
void settle() {
    // Handling one event can post another, so a single pass may leave work behind. Deferred
    // deletions are sent by hand because processEvents() does not deliver them outside a running
    // loop; without that line, replaced rows would still be found by findChildren().
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Searches the whole tree below root, not just direct children. A miss is recorded as a failure
// but does not stop the test, and null is still returned, so ASSERT_NE is the way to stop before
// using the result.
template <class T>
T* child(QWidget& root, const char* name) {
    T* found = root.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Leaves the page shown at 640 by 560, and the steps after it build on that. The picture goes to
// the current directory.
void savePicture(QWidget& page, const std::string& name) {
    page.resize(640, 560);
    page.show();
    settle();
    const auto png = std::filesystem::current_path() / name;
    EXPECT_TRUE(page.grab().save(QString::fromStdString(png.string()), "PNG")) << png;
}

class VocabularyPagesTest : public testing::PaneFixture {
protected:
    // Qt needs its application object before the first widget is made, so it is set up here, ahead
    // of the test bodies.
    VocabularyPagesTest() { testing::offscreenQtApplication(); }
    SettingsHighlight highlight{desktop.dispatcher().mainLoop()};
    // Add and Ignore do nothing here, because these tests look at the suggestion cards without
    // pressing their buttons.
    SuggestionActions noSuggestions{[](const DictionarySuggestion&) {}, [](const DictionarySuggestion&) {}};
};

TEST_F(VocabularyPagesTest, TheDictionaryPagesBulkSheetAddsAndItsNoticeShowsInTheHeader) {
    DictionaryEntry grafana;
    grafana.term = "Grafana";
    settings->dictionary = {grafana};
    auto page = makeDictionaryPage(*settings, desktop.panels(), desktop.dispatcher().mainLoop(), highlight, noSuggestions);
    savePicture(*page, "dictionary-page.png");
    auto* privacy = child<QLabel>(*page, "privacyNote");
    EXPECT_EQ(privacy->text(), "Only the word pair is kept, on this computer.");
    // The privacy note changes its wording with the page's width: 330 gets the short sentence, and
    // going back to 640 further down restores room for the long one.
    page->resize(330, 560);
    settle();
    EXPECT_EQ(privacy->text(), "Word pairs stay on this computer.");
    page->resize(640, 560);
    settle();
    auto* menu = child<QToolButton>(*page, "dictionaryActions")->menu();
    ASSERT_NE(menu, nullptr);
    // Menu entries are picked by position, here 0 and below 2, so reordering the menu means
    // changing these numbers.
    menu->actions()[0]->trigger();  // "Add Several Words…"
    settle();
    auto* sheet = child<BulkSheetDialog>(*page, "bulkSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->addButton()->text(), "Add Words");
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    // Of the three lines only Kubernetes is new: Grafana is already in the dictionary and
    // kubernetes repeats the first line in another case. That gives "Add 1 Word" on the button,
    // and later 1 added and 2 skipped.
    sheet->textBox()->setPlainText("Kubernetes, cooper netties\nGrafana\nkubernetes");
    EXPECT_EQ(sheet->addButton()->text(), "Add 1 Word");
    sheet->addButton()->click();
    settle();
    EXPECT_EQ(settings->dictionary.get().size(), 2u);
    EXPECT_EQ(child<QLabel>(*page, "wordsCaption")->text(), "Added 1 word, skipped 2.");
    EXPECT_TRUE(menu->actions()[2]->isEnabled());  // "Export to File…" with words
}

// The Dictionary page's cards, empty and with a suggestion, show every text whole at the
// settings window's page width and at a narrow one (in a page tall enough for both cards).
TEST_F(VocabularyPagesTest, TheDictionaryCardsShowTheirWholeText) {
    DictionarySuggestion suggestion;
    suggestion.term = "Kubernetes";
    suggestion.heard = "cooper netties";
    suggestion.count = 3;
    for (bool withSuggestion : {false, true}) {
        // Stored before the page is built, so the page starts out with or without the suggestion
        // card instead of changing while shown.
        settings->suggestions = withSuggestion ? std::vector{suggestion} : std::vector<DictionarySuggestion>{};
        auto page =
            makeDictionaryPage(*settings, desktop.panels(), desktop.dispatcher().mainLoop(), highlight, noSuggestions);
        for (int width : {610, 330}) {
            page->resize(width, withSuggestion ? 900 : 560);
            page->show();
            settle();
            EXPECT_THAT(testing::cutLabels(*page), ::testing::IsEmpty()) << width << (withSuggestion ? " suggested" : "");
        }
    }
}

TEST_F(VocabularyPagesTest, AWordRowsButtonsTakeNoClicksUntilThePointerIsOverIt) {
    testing::offscreenQtApplication();
    DictionaryEntry entry;
    entry.term = "";
    entry.soundsLike = "zor blat, sore blat";
    entry.autoAdded = true;
    int edits = 0;
    DictionaryWordRow row(entry, [&] { ++edits; }, [] {});
    row.resize(400, 40);
    row.show();
    EXPECT_FALSE(row.editButton()->isVisible());
    row.editButton()->click();  // a hidden button does not click
    EXPECT_EQ(edits, 0);
    // No real pointer moves offscreen, so the enter event is made by hand and sent straight to the
    // row.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.editButton()->isVisible());
    row.editButton()->click();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(child<QLabel>(row, "term")->text(), "(no word)");
    EXPECT_NE(row.findChild<QLabel*>("autoBadge"), nullptr);
    EXPECT_EQ(row.findChildren<QFrame*>("dictionaryChip").size(), 2);
}

TEST_F(VocabularyPagesTest, TheSnippetsPageOpensOnOneEmptySnippetAndCountsTheTicked) {
    auto page = makeSnippetsPage(*settings, desktop.panels());
    savePicture(*page, "snippets-page.png");
    // The test stored no snippet itself; building the page put one empty snippet into the
    // settings.
    EXPECT_EQ(settings->snippets.get().size(), 1u);
    // The one row keeps its own height at the top of the list, its text box under its cue.
    auto* row = page->findChild<QWidget*>("snippetRow");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height(), row->sizeHint().height());
    // A gap under 60 pixels shows that the text box follows its cue directly, and that spare page
    // height has not been spread between them.
    EXPECT_LT(child<QPlainTextEdit>(*row, "snippetText")->y() - child<QLineEdit>(*row, "snippetCue")->y(), 60);
    child<QPushButton>(*page, "addSnippet")->click();
    settle();
    // The check boxes are looked up after settle(), since adding a snippet changes the rows.
    // Exactly two are expected, so another check box anywhere on this page would break the count.
    auto ticks = page->findChildren<QCheckBox*>();
    ASSERT_EQ(ticks.size(), 2);
    for (auto* tick : ticks) tick->setChecked(true);
    auto* remove = child<QPushButton>(*page, "deleteSnippets");
    EXPECT_EQ(remove->text(), "Delete 2 Checked Snippets");
    // The answer is set before the click, because the alert is asked and answered within it.
    // Cancelling must keep both snippets and both ticks, which the unchanged button title shows.
    desktop.panels().scriptAnswer(1);  // Cancel
    remove->click();
    EXPECT_EQ(desktop.panels().alertsShown().back().messageText, "Delete 2 snippets?");
    EXPECT_EQ(settings->snippets.get().size(), 2u);
    EXPECT_EQ(remove->text(), "Delete 2 Checked Snippets");
}

TEST_F(VocabularyPagesTest, TheWebsiteEditorAddsOnlyAWebsiteAddressAndTheListShowsItsSummary) {
    auto page = makeAppsAndWebsitesPage(*settings, desktop.workspace(), desktop.panels(), "quendra", {});
    savePicture(*page, "apps-page.png");
    child<QPushButton>(*page, "Websites")->click();
    settle();
    child<QToolButton>(*page, "addWebsite")->click();
    settle();
    auto* editor = page->findChild<SiteEditorDialog*>("siteEditor");
    ASSERT_NE(editor, nullptr);
    editor->addressField()->setText("   ");
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    editor->addressField()->setText("https://www.Example.com/path");
    EXPECT_EQ(editor->note()->text(), "Matches example.com and its subdomains.");
    editor->findChildren<QCheckBox*>()[0]->setChecked(true);
    editor->confirmButton()->click();
    settle();
    ASSERT_EQ(settings->siteProfiles.get().size(), 1u);
    EXPECT_EQ(settings->siteProfiles.get()[0].domain, "example.com");
    // The summary is looked for by its text among all the page's labels. It comes from the
    // editor's first check box, ticked above.
    bool summaryShown = false;
    for (auto* label : page->findChildren<QLabel*>()) summaryShown |= label->text() == "All lowercase";
    EXPECT_TRUE(summaryShown);
    savePicture(*page, "websites-page.png");
}

}  // namespace
}  // namespace quendra
