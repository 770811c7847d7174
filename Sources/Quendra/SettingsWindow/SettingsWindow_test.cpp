/*
 * Drives the window through its controller on an off-screen Qt application, with a manual loop in
 * place of real time. The tests open pages, edit the query or change the shared selection, then
 * read the results back from the widgets, the store and the highlight. Delays pass when a test
 * advances the loop, so both sides of each deadline can be checked. The scroller and the about
 * panel are tested apart from the window.
 */
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/SettingsWindow/AboutPanel.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsScroller.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsSearchField.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindowController.hpp"
#include "Sources/Quendra/SettingsWindow/TabSelection.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendra {
namespace {

class SettingsWindowTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Qt needs its application object before the first widget is made.
        testing::offscreenQtApplication();
        make();
        // Privacy alone gets a builder, which counts its calls; the other pages fall back to their
        // title. The window copies the table when it is made, so entries have to be set before the
        // first open.
        pages[static_cast<size_t>(SettingsTab::privacy)] = [this] {
            ++privacyBuilt;
            auto page = std::make_unique<QLabel>("the privacy page");
            return std::unique_ptr<QWidget>(std::move(page));
        };
    }
    SettingsWindowController& controller() {
        // Made at first use, so a test can store a last page beforehand; after a reset() the next
        // call makes a new one.
        if (!controller_)
            controller_ = std::make_unique<SettingsWindowController>(store, selection, loop, [this] {
                return std::make_unique<SettingsWindow>(SettingsWindow::Context{*settings, store, selection, highlight},
                                                        pages);
            });
        return *controller_;
    }
    // Needs an earlier open(), which is what makes the window.
    SettingsWindow& window() { return *controller().window(); }
    std::string pageText() {
        auto* label = window().page()->findChild<QLabel*>();
        // The title-only page holds its label as a child, but the privacy page is itself a QLabel,
        // and findChild() looks at descendants alone.
        if (auto* own = qobject_cast<QLabel*>(window().page())) label = own;
        return label ? label->text().toStdString() : "";
    }

    // The order matters: the loop refers to the clock and the highlight to the loop, while the
    // controller uses the store, the selection and the loop. Being last, the controller and its
    // window are destroyed first.
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    TabSelection selection;
    SettingsHighlight highlight{loop};
    SettingsWindow::PageTable pages;
    int privacyBuilt = 0;
    std::unique_ptr<SettingsWindowController> controller_;
};

TEST_F(SettingsWindowTest, TheFirstOpenShowsTheLastPageOrGeneral) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<SettingsTab> asked;
        std::string title, lastPage;
    };
    // No stored page, an empty one and an unknown one all give General. A stored page is used when
    // none is asked for, and a page asked for wins over it and replaces it in the store.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "General", "general"},
        {"", std::nullopt, "General", "general"},
        {"nonsense", std::nullopt, "General", "general"},
        {"privacy", std::nullopt, "Privacy", "privacy"},
        {"privacy", SettingsTab::speed, "Your Speed", "speed"},
    };
    for (const Case& c : cases) {
        // A new controller has no window yet, which makes each case a first open.
        controller_.reset();
        store.set(c.stored ? std::optional(DefaultsValue(*c.stored)) : std::nullopt, "settingsLastPage");
        controller().open(c.asked);
        EXPECT_EQ(window().windowTitle().toStdString(), c.title + " \u2014 Quendra Settings");
        EXPECT_EQ(store.string("settingsLastPage"), c.lastPage);
        EXPECT_EQ(title(window().shownTab()), c.title);
    }
}

TEST_F(SettingsWindowTest, TwoOpensGiveOneFixedWindowBroughtForwardAfterADelay) {
    controller().open(SettingsTab::privacy);
    SettingsWindow* first = controller().window();
    // Its fixed size, narrowed to a screen less wide (the off-screen one is 800 pixels).
    EXPECT_EQ(first->size(), QSize(std::min(820, first->screen()->availableGeometry().width()), 600));
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(first->isVisible());
    // 0.04 s falls short of the 0.05 s delay; 0.02 s more makes 0.06 and passes it.
    loop.advance(0.04);
    EXPECT_FALSE(first->isVisible());
    loop.advance(0.02);
    EXPECT_TRUE(first->isVisible());
    first->close();
    EXPECT_FALSE(isSettingsWindowKey());
    controller().open(SettingsTab::speed);
    // Closing merely hid the window, so the second open reuses the same object.
    EXPECT_EQ(controller().window(), first);
    EXPECT_EQ(first->windowTitle().toStdString(), "Your Speed \u2014 Quendra Settings");
    loop.advance(0.06);
    EXPECT_TRUE(first->isVisible());
    // The second open went straight to the speed page, so privacy was not built again.
    EXPECT_EQ(privacyBuilt, 1);
}

TEST_F(SettingsWindowTest, APageIsBuiltAfreshEachTimeItIsSelectedAndAMissingOneShowsItsTitle) {
    controller().open(SettingsTab::privacy);
    EXPECT_EQ(pageText(), "the privacy page");
    selection.set(SettingsTab::privacy);  // the same page again: the title and key are written again
    EXPECT_EQ(privacyBuilt, 1);
    selection.set(SettingsTab::snippets);
    // Snippets has no builder, so the page is its title.
    EXPECT_EQ(pageText(), "Snippets");
    EXPECT_EQ(store.string("settingsLastPage"), "snippets");
    selection.set(SettingsTab::privacy);
    EXPECT_EQ(privacyBuilt, 2);
}

TEST_F(SettingsWindowTest, TheSidebarSelectsPagesAndKeepsThePageWhenDeselected) {
    controller().open(SettingsTab::general);
    QListWidget* list = window().pageList();
    ASSERT_EQ(list->count(), 11);  // ten pages and the gap between the groups
    list->setCurrentRow(8);        // Privacy: the first of the second group
    EXPECT_EQ(selection.tab(), SettingsTab::privacy);
    EXPECT_EQ(window().windowTitle().toStdString(), "Privacy \u2014 Quendra Settings");
    // The list reports an empty selection, and the window marks the row again from the shared
    // selection, which has not changed.
    list->clearSelection();
    EXPECT_EQ(selection.tab(), SettingsTab::privacy);
    EXPECT_EQ(list->currentItem()->text().toStdString(), "Privacy");
}

TEST_F(SettingsWindowTest, TheQuerySwitchesTheSidebarBetweenPagesAndResults) {
    controller().open(std::nullopt);
    // Three blanks are no search, so the pages stay; the field itself is not empty, so the clear
    // button appears.
    window().setQuery("   ");
    EXPECT_FALSE(window().showsResults());
    // The window is never shown in this test, so isVisible() would be false throughout;
    // isVisibleTo() tells whether the widget would show along with the window.
    EXPECT_TRUE(window().searchField()->clearButton()->isVisibleTo(&window()));
    window().setQuery("?");
    EXPECT_TRUE(window().showsResults());
    EXPECT_TRUE(window().noResults()->isVisibleTo(&window()));
    window().setQuery("mic");
    EXPECT_FALSE(window().noResults()->isVisibleTo(&window()));
    EXPECT_EQ(window().resultList()->count(), 6);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the inner field, so its event filter runs without the window having the
    // focus.
    QApplication::sendEvent(window().searchField()->field(), &escape);
    EXPECT_EQ(window().query(), "");
    EXPECT_FALSE(window().showsResults());
    EXPECT_FALSE(window().searchField()->clearButton()->isVisibleTo(&window()));
}

TEST_F(SettingsWindowTest, ChoosingAFoldedResultOpensItsFoldShowsItsPageAndLightsItsRow) {
    controller().open(SettingsTab::privacy);
    window().setQuery("shift");
    ASSERT_FALSE(window().results().empty());
    const SettingsSearchItem chosen = window().results().front();
    ASSERT_EQ(chosen.id, "general.shiftReturn");
    window().choose(chosen);
    // The fold's raw value is the key its open state is stored under.
    EXPECT_EQ(store.boolValue("settingsOpen.advancedDictationOptions"), true);
    EXPECT_EQ(window().shownTab(), SettingsTab::general);
    EXPECT_EQ(store.string("settingsLastPage"), "general");
    EXPECT_EQ(highlight.target(), "general.shiftReturn");
    EXPECT_EQ(window().query(), "shift");  // the results stay listed
    // The light lasts 2.5 s: after 2.4 it is still on, after 2.6 it is gone.
    loop.advance(2.4);
    EXPECT_EQ(highlight.target(), "general.shiftReturn");
    loop.advance(0.2);
    EXPECT_EQ(highlight.target(), std::nullopt);
}

TEST_F(SettingsWindowTest, AWholePageResultOnlySwitchesThePage) {
    controller().open(SettingsTab::general);
    window().setQuery("dictionary");
    const auto& results = window().results();
    // The word finds other entries as well, so the one for the whole page is picked by its id.
    auto page = std::find_if(results.begin(), results.end(), [](const auto& item) { return item.id == "dictionary.page"; });
    ASSERT_NE(page, results.end());
    window().choose(*page);
    EXPECT_EQ(window().shownTab(), SettingsTab::dictionary);
    // This entry is not anchored, so choose() skips the flash.
    EXPECT_EQ(highlight.target(), std::nullopt);
}

TEST_F(SettingsWindowTest, TheScrollerCentresTheLitRowALittleLater) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    QWidget* target = nullptr;
    for (int i = 0; i < 40; ++i) {
        auto* row = new QLabel(QString("row %1").arg(i), content);
        row->setFixedHeight(30);
        // The scroller finds a row by this property. Forty rows of 30 pixels make at least 1200,
        // far more than the 200 shown, and the nine rows below number 30 leave enough room to
        // centre it.
        if (i == 30) (target = row)->setProperty("settingsAnchor", "general.login");
        layout->addWidget(row);
    }
    SettingsScroller scroller(content, highlight, loop);
    scroller.resize(300, 200);
    scroller.show();
    // Lets the layout settle, so that the row positions and the scroll range are real before the
    // flash.
    QApplication::processEvents();
    highlight.flash("general.login", 2.5);
    // After 0.1 s nothing has moved and after 0.2 s the row is centred, so the scroller's delay
    // has to end between the two.
    loop.advance(0.1);
    EXPECT_EQ(scroller.verticalScrollBar()->value(), 0);
    loop.advance(0.1);
    // The row's centre within the content, less the scroll offset, is its place in the viewport: a
    // centre at 1000 with an offset of 900 lies at 100, the middle of a viewport 200 high.
    const int centre = target->mapTo(content, target->rect().center()).y() - scroller.verticalScrollBar()->value();
    EXPECT_NEAR(centre, scroller.viewport()->height() / 2, 2);
    const int before = scroller.verticalScrollBar()->value();
    // No row carries this id, so the scroll position has to stay where it was.
    highlight.flash("nobody.hasThis", 2.5);
    loop.advance(0.2);
    EXPECT_EQ(scroller.verticalScrollBar()->value(), before);
}

TEST(AboutPanelTest, VersionsComeFromTheBundleAndReadDevWhenMissing) {
    foundation::MemoryProcessInfo process;
    process.bundleInfo = {"app.quendra.Quendra", "1.4.2", "412"};
    EXPECT_EQ(AboutPanel::version(process), "1.4.2");
    EXPECT_EQ(AboutPanel::buildNumber(process), "412");
    // Version and build number are empty here, and each falls back to "dev".
    process.bundleInfo = {"app.quendra.Quendra", "", ""};
    EXPECT_EQ(AboutPanel::version(process), "dev");
    EXPECT_EQ(AboutPanel::buildNumber(process), "dev");
}

}  // namespace
}  // namespace quendra
