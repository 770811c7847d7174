/*
 * Drives the page off screen with a manual dispatcher as its clock, then checks the chart's scale
 * and labels without any widget. The page tests feed the store through `dictate`, find labels and
 * buttons by their text and click them as a user would. A change of the store or the settings
 * reaches the page when the event loop runs, so the tests process events before looking again. A
 * rebuild deletes the old widgets, which is why texts are collected afresh after it.
 */
#include "Sources/Quendra/Speed/YourSpeedPane.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/Speed/SpeedChart.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"
#include "Sources/Quendra/Speed/TypingSheetViews.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace quendra {
namespace {

// The widgets run off screen; the test program has no QApplication of its own.
void offscreenApplication() {
    // One application serves the whole program: Qt allows a single instance, and a second test
    // finds the first one's.
    if (QApplication::instance()) return;
    // Static because QApplication keeps referring to argc and argv for as long as it lives, and
    // this one is never deleted.
    static int argc = 3;
    static char name[] = "test", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    new QApplication(argc, argv);
}

// Works for widget types with a text() method, here labels and buttons; findChildren searches the
// whole tree below the root, not just direct children.
template <class W>
std::vector<std::string> texts(const QWidget& root) {
    std::vector<std::string> found;
    for (auto* widget : root.findChildren<W*>())
        found.push_back(widget->text().toStdString());
    return found;
}

bool holds(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

class YourSpeedPaneTest : public testing::SettingsFixture {
protected:
    // The order matters: the application must exist before a test makes a widget, and tracking
    // must be on, or the page would show its off state and no numbers.
    void SetUp() override {
        SettingsFixture::SetUp();
        offscreenApplication();
        make();
        settings->trackSpeed.set(true);
    }
    std::unique_ptr<YourSpeedPane> pane() {
        auto made = std::make_unique<YourSpeedPane>(*settings, store_, periodStore, dispatcher);
        return made;
    }
    // The time comes from the manual clock, so repeated dictations share one instant unless a test
    // advances it.
    void dictate(int times) {
        for (int i = 0; i < times; ++i)
            store_.record("one two three four five six seven eight nine ten", {5, 100, 100}, std::nullopt,
                          dispatcher.clock().now());
    }
    foundation::ManualDispatcher dispatcher;
    MemoryStore periodStore;
    SpeedStore store_{SpeedLog{}};
};

TEST_F(YourSpeedPaneTest, NumbersFromTheFifthDictation) {
    // One short of the threshold: four dictations still count as empty, the fifth brings the
    // numbers.
    dictate(4);
    auto page = pane();
    auto labels = texts<QLabel>(*page);
    EXPECT_TRUE(holds(labels, "Dictate a few times and your speed shows here"));
    EXPECT_TRUE(holds(labels, "Take the test now so your first number is yours."));
    EXPECT_FALSE(holds(texts<QPushButton>(*page), "All time"));
    EXPECT_FALSE(holds(texts<QPushButton>(*page), "Set my own"));

    // The page already stands, so this dictation can reach it only through its watch on the store.
    dictate(1);
    QCoreApplication::processEvents();  // the page follows the store on the next turn
    QCoreApplication::processEvents();
    labels = texts<QLabel>(*page);
    EXPECT_FALSE(holds(labels, "Dictate a few times"));
    EXPECT_TRUE(holds(labels, "Time saved since"));
    EXPECT_TRUE(holds(labels, "Words dictated"));
    EXPECT_TRUE(holds(texts<QPushButton>(*page), "All time"));
    EXPECT_TRUE(holds(texts<QPushButton>(*page), "Set my own"));
    EXPECT_EQ(page->findChildren<QWidget*>("speedChart").size(), 1);
}

TEST_F(YourSpeedPaneTest, PeriodTrackingAndReset) {
    dictate(5);
    periodStore.set(DefaultsValue(std::string("fortnight")), "speedPeriod");
    auto page = pane();
    EXPECT_EQ(page->model().period(), SpeedLog::Period::all);  // anything else reads as all time...
    EXPECT_EQ(periodStore.string("speedPeriod"), "fortnight");  // ...and stays until a pick
    // The loop holds plain pointers to the page's buttons, so a click must not rebuild the page at
    // once: that would delete buttons still waiting in the list.
    for (auto* button : page->findChildren<QPushButton*>())
        if (button->text() == "This week") button->click();
    EXPECT_EQ(periodStore.string("speedPeriod"), "week");

    int asked = 0;
    // The first call makes `asked` 1 and answers false, the second makes it 2 and answers true.
    // The five dictations must therefore survive the first request and go with the second.
    page->confirmReset = [&](QWidget*) { return ++asked == 2; };  // Cancel first, then Reset
    page->askToReset();
    EXPECT_EQ(store_.log().dictationCount(), 5);
    page->askToReset();
    EXPECT_TRUE(store_.log().weeks.empty());
    EXPECT_FALSE(store_.log().since);

    settings->trackSpeed.set(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(holds(texts<QLabel>(*page), "Nothing is being counted."));
}

// The alert is built without a parent and inspected without being shown, so no modal loop blocks
// the test.
TEST_F(YourSpeedPaneTest, TheResetAlertDefaultsToCancel) {
    auto alert = YourSpeedPane::resetAlert(nullptr);
    EXPECT_EQ(alert->text().toStdString(), "Reset your speed totals?");
    ASSERT_TRUE(alert->defaultButton());
    EXPECT_EQ(alert->defaultButton()->text().toStdString(), "Cancel");
    EXPECT_EQ(alert->buttons().size(), 2);
}

TEST_F(YourSpeedPaneTest, TheSheetsStoreForTheMainUnit) {
    dictate(5);
    auto page = pane();
    page->openTypingTest();
    // The lookup goes by object name and the cast checks nothing, so the name must belong to this
    // view type. A missing widget stays null through the cast and is caught by the assertion.
    auto* test = static_cast<TypingTestView*>(page->sheet()->findChild<QWidget*>("typingTest"));
    ASSERT_TRUE(test);
    EXPECT_FALSE(test->mainButton()->isEnabled());
    test->typingArea()->setPlainText("Hey Quenny, quick update ");
    // Half of the one-minute test: 4 words in 30 seconds make 4 / 0.5 = 8 words per minute, with
    // 30 seconds left.
    dispatcher.advance(30);
    EXPECT_EQ(test->statusLabel()->text().toStdString(), "4 words · 8 wpm · 0 typos · 0:30 left");
    test->mainButton()->click();  // Finish
    test->mainButton()->click();  // Use 8 wpm
    EXPECT_EQ(settings->typingSpeeds.get().words, 8);
    EXPECT_EQ(settings->typingSpeeds.get().wordsFrom, TypingSpeeds::From::test);
    EXPECT_FALSE(page->sheet());

    page->openOwnSpeed();
    auto* own = static_cast<OwnTypingSpeedView*>(page->sheet()->findChild<QWidget*>("ownTypingSpeed"));
    ASSERT_TRUE(own);
    // The sheet opens with the speed the test has just stored.
    EXPECT_EQ(own->field()->text().toStdString(), "8");
    // Above the accepted range: 450 is stored as 300, and the source changes from the test to the
    // user's own number.
    own->field()->setText("450");
    own->setButton()->click();
    EXPECT_EQ(settings->typingSpeeds.get().words, 300);
    EXPECT_EQ(settings->typingSpeeds.get().wordsFrom, TypingSpeeds::From::own);
}

TEST(SpeedChartModelTest, ScaleGridAndLabels) {
    SpeedChartModel chart;
    const auto monday = *chart.calendar.date({2026, 10, 5});
    // The size is read before the push, so the values fall 0, 1 and 2 weeks after 5 October, the
    // last on 19 October.
    for (double value : {52.0, 61.0, 58.0})
        chart.weeks.push_back({monday + std::chrono::hours(24 * 7 * chart.weeks.size()), value});
    chart.typing = 40;
    // The highest value, 61, would need only 80 on a grid of 40, so 160 shows that the axis has a
    // least height. Further down, 170 goes up to 200 and 300 to 320, while Japanese gets 400 for a
    // typing speed of 100.
    EXPECT_EQ(chart.top(), 160);
    std::vector<int64_t> grid;
    for (const auto& line : chart.grid(170)) grid.push_back(line.value);
    EXPECT_EQ(grid, (std::vector<int64_t>{0, 40, 80, 120, 160}));
    const auto points = chart.points(500, 170);
    EXPECT_DOUBLE_EQ(points.front().x, 56);
    EXPECT_DOUBLE_EQ(points.back().x, 472);
    EXPECT_EQ(points.back().weekLabel, "19 Oct");
    EXPECT_EQ(SpeedChartModel::axisTop({170}, 40, SpeedUnit::words), 200);
    EXPECT_EQ(SpeedChartModel::axisTop({}, 300, SpeedUnit::words), 320);
    EXPECT_EQ(SpeedChartModel::axisTop({53}, 100, SpeedUnit::japanese), 400);

    chart.weeks.clear();
    for (int i = 0; i < 13; ++i) chart.weeks.push_back({monday + std::chrono::hours(24 * 7 * i), 52.5});
    std::vector<int> labelled;
    const auto many = chart.points(500, 170);
    for (int i = 0; i < 13; ++i)
        if (many[size_t(i)].weekLabel) labelled.push_back(i);
    // Thirteen weeks are too many to label one by one: every third gets a label, and the first and
    // last are both among them.
    EXPECT_EQ(labelled, (std::vector<int>{0, 3, 6, 9, 12}));
    EXPECT_EQ(many.front().value, 53);  // halves away from zero
    chart.estimate = true;
    chart.unit = SpeedUnit::japanese;
    chart.typing = 100;
    EXPECT_EQ(chart.typingLabel(), "Typing, 100文字/分 (estimate)");
}

}  // namespace
}  // namespace quendra
