/*
 * Drives the panel from typed question to cards on screen, with a real log case and the model's
 * own log source. The dispatcher is stepped by hand, so a test can look at the state while a
 * reading still waits, ask a second question or destroy the panel in between. Two loops have to
 * run before views are checked: the dispatcher's for the answer, then Qt's for the redraw.
 */
#include "Sources/Quendra/Help/GetHelpPanel.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Help/CardView.hpp"
#include "Sources/Quendra/Help/FindingViews.hpp"
#include "Sources/Quendra/Help/HelpFixtures.hpp"
#include "Sources/Quendra/Help/HelpViewFixture.hpp"
#include "Sources/Quendra/Help/SettingCard.hpp"
#include "Sources/Quendra/Help/ShareCard.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

using namespace quendra::testing::help;

// The panel over the application log of a private home, holding a gold case's log.
class GetHelpPanelTest : public testing::HelpViewFixture {
protected:
    void SetUp() override {
        HelpViewFixture::SetUp();
        const char* source = std::getenv("QUENDRA_SOURCE_DIR");
        // A skip leaves before the model and panel exist. TearDown still runs, and resetting the
        // empty pointers does nothing.
        if (!source) GTEST_SKIP() << "QUENDRA_SOURCE_DIR is not set";
        const auto log = std::filesystem::path(source) / "site/tools/log-help/cases/r01-mic-denied.log";
        std::filesystem::create_directories(appLogFile().parent_path());
        foundation::writeFileAtomically(appLogFile(), foundation::readFileText(log));
        live = allFine();
        // The lambda reads the fixture's `live` at each call, so the panel gets the value that
        // holds when the answer arrives.
        appModel = std::make_unique<GetHelpModel>(store, GetHelpModel::applicationLog(), [this] { return live; });
        panel = std::make_unique<GetHelpPanel>(*appModel, services(), pasteboard, dispatcher);
        laidOut(*panel, 560);
        panel->resize(560, 900);
    }
    void TearDown() override {
        // The panel holds a reference to the model and a subscription on it, so it must go first.
        panel.reset();
        appModel.reset();
        HelpViewFixture::TearDown();
    }
    // Types the question and presses Return, then lets the worker and both loops run.
    void ask(const std::string& question) {
        QLineEdit* field = panel->questionField();
        field->clear();
        // One key event carries the whole question. Setting the text in code would not fire
        // textEdited, and the model's typed text would stay behind.
        QKeyEvent typing(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromStdString(question));
        QApplication::sendEvent(field, &typing);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        // Runs the reading and its answer; settling afterwards lets the redraw requested by that
        // answer happen.
        dispatcher.advance(0);
        settle();
    }
    std::string cards() const { return appModel->cards() ? printed(*appModel->cards()) : "none"; }

    foundation::ManualDispatcher dispatcher;
    std::unique_ptr<GetHelpModel> appModel;
    std::unique_ptr<GetHelpPanel> panel;
};

TEST_F(GetHelpPanelTest, AQuestionOverTheLogShowsItsHowToCardFirst) {
    EXPECT_TRUE(panel->cardViews().empty());
    ask("how do I cancel a dictation");
    EXPECT_EQ(appModel->typed(), "how do I cancel a dictation");
    EXPECT_FALSE(appModel->reading());
    ASSERT_TRUE(appModel->result());
    EXPECT_EQ(appModel->live(), allFine());
    ASSERT_FALSE(panel->cardViews().empty()) << cards();
    CardView& first = *panel->cardViews().front();
    EXPECT_EQ(printed(first.card()), "howTo(cancel, back: nil)");
    EXPECT_EQ(kickers(first), std::vector<std::string>{"YOU CAN ALREADY DO THIS"});
    EXPECT_TRUE(shows(first, "Cancel a dictation"));
    EXPECT_TRUE(shows(first, "PRESS"));
    EXPECT_TRUE(shows(first, "Esc"));
    ASSERT_NE(panel->rightNow(), nullptr);
    EXPECT_EQ(panel->rightNow()->summary(), allFine().summaryLine());
    grabbed(*panel, "get-help-panel.png");
}

TEST_F(GetHelpPanelTest, NotNowTakesTheLeadAwayAndItStaysAwayForTheSameSighting) {
    ask("it does not hear me");
    ASSERT_NE(panel->leadCard(), nullptr);
    EXPECT_EQ(panel->leadCard()->lead().finding.id, "R1");
    button(*panel->leadCard(), "Not now")->click();
    settle();
    EXPECT_EQ(panel->leadCard(), nullptr);
    // The expected key is built from the first finding's first evidence line, so it follows the
    // stamp in the log case.
    EXPECT_EQ(store.string(kGetHelpNotNowKey), appModel->result() ? std::optional<std::string>(
                                                                       "R1@" + bracketStamp(appModel->result()->findings.front().evidence.front().text))
                                                                 : std::nullopt);
    // Asking again reads the same log, which yields the key already put aside.
    ask("it does not hear me");
    EXPECT_EQ(panel->leadCard(), nullptr);
}

TEST_F(GetHelpPanelTest, StillStuckLeavesTheShareCardAloneWhichKeepsItsStateAcrossChanges) {
    ask("it does not hear me");
    ASSERT_FALSE(panel->cardViews().empty());
    ASSERT_TRUE(cards().starts_with("[found(R1")) << cards();
    QAbstractButton* stuck = nullptr;
    // Takes the first card that offers the button, wherever it stands in the list.
    for (CardView* view : panel->cardViews())
        if (!stuck) stuck = button(*view, "Still stuck? Ask our team");
    ASSERT_NE(stuck, nullptr);
    stuck->click();
    settle();
    ASSERT_EQ(panel->cardViews().size(), 1u);
    CardView& share = *panel->cardViews().front();
    EXPECT_EQ(kickers(share), std::vector<std::string>{"STILL STUCK"});
    EXPECT_TRUE(shows(share, "Our team can look at it."));
    button(share, "Copy")->click();
    ASSERT_TRUE(pasteboard.string());
    // The question last asked goes in front of the log as the user's note.
    EXPECT_TRUE(pasteboard.string()->starts_with("Your note: it does not hear me\n\n"));
    EXPECT_EQ(pasteboard.string()->find("AirPods Pro"), std::string::npos);  // the log is masked
    EXPECT_EQ(pasteboard.string()->find("alice"), std::string::npos);

    appModel->setLive(allFine());  // a change that keeps the card
    settle();
    ASSERT_EQ(panel->cardViews().size(), 1u);
    // Comparing addresses shows that the view itself survived; a rebuilt one would show the same
    // card without its "Copied." state.
    EXPECT_EQ(panel->cardViews().front(), &share);
    EXPECT_TRUE(shows(share, "Copied."));
}

TEST_F(GetHelpPanelTest, OnlyTheNewestQuestionIsAnswered) {
    QLineEdit* field = panel->questionField();
    // Asking the panel directly leaves the field empty, and both readings wait until the
    // dispatcher advances.
    panel->ask("how do I cancel a dictation");
    panel->ask("how do I change the key");
    EXPECT_TRUE(appModel->reading());
    dispatcher.advance(0);
    settle();
    EXPECT_EQ(appModel->asked(), "how do I change the key");
    EXPECT_TRUE(cards().starts_with("[choice(which-key")) << cards();
    EXPECT_FALSE(appModel->reading());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(GetHelpPanelTest, APanelGoneBeforeTheLogIsReadTakesNoAnswer) {
    panel->ask("how do I cancel a dictation");
    // The reading is still queued here. It runs once the panel is gone, and its answer finds the
    // alive flag expired, so the model is never asked.
    panel.reset();
    dispatcher.advance(0);
    EXPECT_FALSE(appModel->cards());
}

}  // namespace
}  // namespace quendra::GetHelp
