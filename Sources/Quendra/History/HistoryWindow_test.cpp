/*
 * Checks the history list's model through its public calls, and then the real Qt window in an
 * offscreen application. The fixture joins a store in a test folder with an in-memory clipboard,
 * scripted save panels and a main loop whose clock is moved by hand, so timers run without
 * waiting. Most tests fill the store with add() and read the model's answers straight after. The
 * last two tests configure the shared window and have to reset it before the fixture's members go
 * away.
 */
#include "Sources/Quendra/History/HistoryWindow.hpp"

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/History/HistoryTestItems.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace quendra {
namespace {

using testing::historyItem;

// The raw transcript and the text differ on purpose: "open new" occurs in the first and not in the
// second, so a test can tell which field matched.
HistoryItem commandItem(int n, std::string app = "Safari") {
    HistoryItem item = historyItem(n);
    item.command = true;
    item.app = std::move(app);
    item.raw = "power open new tab";
    item.text = "Opened a new tab";
    return item;
}

class HistoryWindowTest : public testing::SettingsFixture {
protected:
    HistoryWindowTest() : history(home.root(), std::nullopt, nullptr, dispatcher.mainLoop()) { make(); }
    // Waits for the write and then runs what was posted to the main loop, so that the store has
    // settled before a test looks at it.
    void add(const HistoryItem& item) {
        history.append(item);
        history.waitForWrites();
        dispatcher.manualLoop().runPending();
    }
    // The last callback, the one for Quick Start, is left empty, which hides the empty state's
    // button. The other members refer to the fixture, so a model built from this must not outlive
    // it.
    HistoryWindowModel::Services services() {
        return {history, *settings, pasteboard, panels, dispatcher.mainLoop(), [this] { ++privacyOpened; }, {}};
    }

    // Declared before the history because that one's constructor takes this dispatcher's main
    // loop; members are built in this order and destroyed in reverse.
    foundation::ManualDispatcher dispatcher;
    History history;
    appkit::MemoryPasteboard pasteboard;
    desktop::MemoryPanels panels;
    int privacyOpened = 0;
};

TEST_F(HistoryWindowTest, TheFooterCountsEveryStoredItemAndTheSheetGroupsItsNumbers) {
    HistoryWindowModel model(services());
    add(historyItem(1));
    EXPECT_EQ(model.footer(), "1 dictation, stored only on this computer. Right-click it for more.");
    HistoryItems many;
    // push_front puts the highest number first: the list runs from 1199 down to 0.
    for (int n = 0; n < 1200; ++n) many.push_front(historyItem(n));
    history.setItems(many);
    // The same 1200 items appear ungrouped in the footer and as "1,200" in the sheet below.
    EXPECT_EQ(model.footer(), "1200 dictations, stored only on this computer. Right-click one for more.");
    const auto choices = model.exportSheet().rangeChoices();
    ASSERT_EQ(choices.size(), 3u);  // no search results without a query
    EXPECT_EQ(choices[0].title, "All (1,200)");
    EXPECT_EQ(choices[1].title, "Last 7 days");
    EXPECT_EQ(choices[2].title, "Last 30 days");
}

TEST_F(HistoryWindowTest, VoiceCommandsAloneCannotBeExported) {
    HistoryWindowModel model(services());
    add(commandItem(1));
    EXPECT_FALSE(model.canExport());
    add(historyItem(2));
    EXPECT_TRUE(model.canExport());
    // The search therefore lists one row, yet it offers zero dictations for export: the match is a
    // command, and commands are left out of both the count and the chosen items.
    model.setQuery("open new");  // only the command's raw transcript matches
    ASSERT_EQ(model.filtered().size(), 1u);
    const auto sheet = model.exportSheet();
    EXPECT_EQ(sheet.rangeChoices().back().title, "Search results (0)");
    EXPECT_TRUE(sheet.chosen(HistoryExport::Range::search).empty());
    // The store holds two items, and the plain dictation is the one that remains.
    EXPECT_EQ(sheet.chosen(HistoryExport::Range::all).size(), 1u);
}

// Pins down that the query is used as typed. "t the" needs its inner blank to match "at the", and
// two blanks match nothing here because no field holds two in a row.
TEST_F(HistoryWindowTest, SearchIgnoresCaseKeepsAccentsAndIsNotTrimmed) {
    HistoryItem cafe = historyItem(1);
    cafe.text = "Meet at the Caf\u00E9";
    HistoryItem slack = historyItem(2);
    slack.text = "see you";
    // All three fields are searched, so the raw transcript is set as well; "slack" can then match
    // through the app alone.
    slack.raw = "see you";
    slack.app = "Slack";
    const HistoryItems items{slack, cafe};
    struct Case { std::string query; std::vector<std::string> texts; };
    const std::vector<Case> cases{
        {"", {"see you", "Meet at the Caf\u00E9"}},
        {"CAF\u00C9", {"Meet at the Caf\u00E9"}},
        {"cafe", {}},
        {"slack", {"see you"}},  // the app is searched too
        {"  ", {}},               // blanks filter
        {"t the", {"Meet at the Caf\u00E9"}},
    };
    // The brackets in the failure message make a blank query visible.
    for (const auto& c : cases)
        EXPECT_EQ(testing::texts(HistoryWindowModel::filter(items, c.query)), c.texts) << "[" << c.query << "]";
}

TEST_F(HistoryWindowTest, TheEmptyStateFollowsTheHistorySwitch) {
    HistoryWindowModel model(services());
    // Chosen explicitly because the expected sentence names the key.
    settings->hotkey.set(HotkeyChoice::rightOption());
    const auto on = model.emptyState();
    EXPECT_EQ(on.title, "No dictations yet");
    EXPECT_EQ(on.text, "Hold Right Alt in any app and speak. Each dictation shows up here, stored only on this computer.");
    EXPECT_FALSE(on.buttonShown);  // no Quick Start to open yet
    // The same model is asked again after the switch, which shows that the empty state is worked
    // out on each call and not kept.
    settings->keepHistory.set(false);
    const auto off = model.emptyState();
    EXPECT_EQ(off.title, "Dictation history is off");
    EXPECT_EQ(off.button, "Open Privacy Settings\u2026");
    // With history off the action goes to the privacy callback, which the fixture counts.
    model.runEmptyStateAction();
    EXPECT_EQ(privacyOpened, 1);
}

TEST_F(HistoryWindowTest, RowsSayWhatTheyWere) {
    HistoryItem cancelled = historyItem(1);
    cancelled.cancelled = true;
    const auto utc = foundation::TimeZone::utc();
    // The time comes from timeText itself, so these checks cover how the line is put together and
    // do not depend on how a locale writes a date.
    const std::string when = HistoryWindowModel::timeText(cancelled.date, utc, "en_GB");
    EXPECT_EQ(HistoryWindowModel::subtitle(cancelled, utc, "en_GB"), when + " \u00B7 Notes \u00B7 cancelled, not pasted");
    EXPECT_EQ(HistoryWindowModel::subtitle(commandItem(2), utc, "en_GB"),
              HistoryWindowModel::timeText(commandItem(2).date, utc, "en_GB") +
                  " \u00B7 Safari \u00B7 Command: \u201Cpower open new tab\u201D");
    HistoryItem refused = historyItem(3);
    // The reason ends in a parenthesis of its own; just the outer one may be cut off.
    refused.timing = HistoryItem::Timing{2.5, 300, 3512, "rules (ai facts changed (name))"};
    EXPECT_EQ(HistoryWindowModel::subtitle(refused, utc, "en_GB"),
              HistoryWindowModel::timeText(refused.date, utc, "en_GB") +
                  " \u00B7 Notes \u00B7 model answer not used: facts changed (name)");
    // A command's timing uses the other prefix, and the reason is read out in the same way.
    HistoryItem edit = commandItem(4);
    edit.timing = HistoryItem::Timing{1.5, 200, 20010, "command (ai timed out after 20.0 s)"};
    EXPECT_EQ(HistoryWindowModel::modelAnswerNotUsed(edit), "timed out after 20.0 s");
    // None of these begins with "rules (ai " or "command (ai ". The first mentions "ai" but
    // reports no refusal, and "rules" alone has no reason after it.
    for (const char* via : {"ai for a correction", "rules", "snippet"}) {
        refused.timing->via = via;
        EXPECT_EQ(HistoryWindowModel::modelAnswerNotUsed(refused), std::nullopt) << via;
    }
    EXPECT_EQ(HistoryWindowModel::rawCopyTitle(commandItem(2)), "Copy Spoken Command");
    EXPECT_EQ(HistoryWindowModel::rawCopyTitle(cancelled), "Copy Original Transcript");
}

// The first press is due to clear at 1.2 s and the second, made at 1.0 s, at 2.2 s. At 1.21 s the
// first timer has already removed the mark, so the second press does not prolong it.
TEST_F(HistoryWindowTest, CopiedLastsUntilOnePointTwoSecondsAfterTheFirstPress) {
    HistoryWindowModel model(services());
    const HistoryItem item = historyItem(1);
    add(item);
    model.copyRow(item.id);
    EXPECT_EQ(pasteboard.string(), "d1");
    EXPECT_EQ(pasteboard.items().size(), 1u);
    dispatcher.advance(1.0);
    model.copyRow(item.id);
    EXPECT_TRUE(model.isCopied(item.id));
    dispatcher.advance(0.21);
    EXPECT_FALSE(model.isCopied(item.id));
}

TEST_F(HistoryWindowTest, ClearAllEmptiesTheFileAndDropsTheOlderOne) {
    testing::writeLegacyFile(home.root() / "history.json", {historyItem(1)});
    // The fixture's own store was built before the older file was written, so a second store is
    // opened over the same folder to read it.
    History legacy(home.root(), std::nullopt, nullptr, dispatcher.mainLoop());
    HistoryWindowModel model({legacy, *settings, pasteboard, panels, dispatcher.mainLoop(), {}, {}});
    ASSERT_TRUE(model.hasItems());
    model.clearAll();
    // The files are read from disk below, so the pending write has to be finished first.
    legacy.waitForWrites();
    EXPECT_FALSE(model.hasItems());
    EXPECT_EQ(foundation::readFileText(home.root() / "history.jsonl"), "");
    EXPECT_FALSE(std::filesystem::exists(home.root() / "history.json"));
}

TEST_F(HistoryWindowTest, ExportWritesWhereThePanelSaysAndNothingWhenCancelled) {
    HistoryWindowModel model(services());
    add(historyItem(1));
    const auto target = home.root() / "out" / "Quendra dictations.csv";
    std::filesystem::create_directories(target.parent_path());
    // Sets the answer the next save panel gives, in place of a user.
    panels.scriptFile(target);
    model.exportToFile(HistoryExport::Range::all, HistoryExport::Format::csv);
    ASSERT_EQ(panels.filePanelsShown().size(), 1u);
    EXPECT_EQ(panels.filePanelsShown()[0].options.proposedName, "Quendra dictations.csv");
    EXPECT_EQ(panels.filePanelsShown()[0].options.types, std::vector<std::string>{"csv"});
    const std::string written = foundation::readFileText(target);
    // The literal is split after the three leading bytes because a hex escape takes in every hex
    // digit that follows: joined together, the "da" of "date" would become part of it.
    EXPECT_TRUE(written.starts_with("\xEF\xBB\xBF" "date,app,text\r\n")) << written;
    EXPECT_FALSE(model.exportProblem());

    // An empty answer stands for a cancelled panel; the name checked below is the one a text
    // export would have proposed.
    panels.scriptFile(std::nullopt);
    model.exportToFile(HistoryExport::Range::all, HistoryExport::Format::text);
    EXPECT_FALSE(std::filesystem::exists(home.root() / "out" / "Quendra dictations.txt"));

    // An ordinary file stands where the path needs a folder, so the write must fail and the model
    // has to report it instead of throwing.
    foundation::writeFileAtomically(home.root() / "plain-file", "not a folder");
    panels.scriptFile(home.root() / "plain-file" / "x.txt");
    model.exportToFile(HistoryExport::Range::all, HistoryExport::Format::text);
    ASSERT_TRUE(model.exportProblem());
    EXPECT_TRUE(model.exportProblem()->starts_with("Couldn't save the file: ")) << *model.exportProblem();
}

TEST_F(HistoryWindowTest, OpeningTwiceGivesOneWindowBroughtForward) {
    testing::offscreenQtApplication();
    HistoryWindow::configure({services(), {}, {}});
    HistoryWindow::showWindow();
    QWidget* first = HistoryWindow::window();
    ASSERT_NE(first, nullptr);
    HistoryWindow::showWindow();
    EXPECT_EQ(HistoryWindow::window(), first);
    EXPECT_EQ(first->windowTitle(), "Dictation History");
    auto* title = first->findChild<QLabel*>("emptyTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "No dictations yet");
    // Closing must only hide the window: the item is added while it is closed, and the next
    // opening has to show the same widget with the new row.
    first->close();
    add(historyItem(3));
    HistoryWindow::showWindow();
    EXPECT_EQ(HistoryWindow::window(), first);
    EXPECT_TRUE(first->isVisible());
    auto copies = first->findChildren<QPushButton*>("copy");
    // One stored item gives one row, so the button found is the one for that item.
    ASSERT_EQ(copies.size(), 1);
    copies[0]->click();
    EXPECT_EQ(copies[0]->text(), "Copied");
    // Just past the 1.2 s after which the mark is cleared; the label follows through the model's
    // notification.
    dispatcher.advance(1.3);
    EXPECT_EQ(copies[0]->text(), "Copy");
    // The window's services hold references to the fixture's members, so it is dropped while they
    // still exist.
    HistoryWindow::reset();
}

// Rows at the window's smallest width, with a long text and a long line under it (an app and a
// reason why it was not typed): they wrap into the width, with no sideways scrolling.
TEST_F(HistoryWindowTest, LongRowsWrapIntoTheWindowWithoutScrollingSideways) {
    testing::offscreenQtApplication();
    HistoryItem item = historyItem(4);
    item.app = "LibreOffice Writer Document Editing Window";
    item.text = "A dictation long enough to need several lines in the window, with words that go on and on "
                "past its right edge unless they wrap.";
    // The reason is written into the row's second line only when this flag is set; without it that
    // line would be too short to test the wrapping.
    item.notPasted = true;
    item.notPastedReason = "it was recognized only after the dictation was stopped, while another window had the focus";
    add(item);
    HistoryWindow::configure({services(), {}, {}});
    HistoryWindow::showWindow();
    QWidget* window = HistoryWindow::window();
    ASSERT_NE(window, nullptr);
    window->resize(window->minimumSize());
    // Laying out wrapped text can post further events, so several rounds are run before the scroll
    // bar is looked at.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
        << "rows " << scroll->widget()->minimumSizeHint().width() << " wide in " << scroll->viewport()->width();
    HistoryWindow::reset();
}

}  // namespace
}  // namespace quendra
