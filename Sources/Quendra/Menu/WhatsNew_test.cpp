/*
 * Checks the note texts as plain values and the window on an offscreen Qt application. The text
 * test compares whole runs, so both the wording and the bold state count. The window tests go
 * through `showWindow`, find the real buttons and boxes among the dialog's children and click
 * them, then look at the store and the tour counter.
 */
#include "Sources/Quendra/Menu/WhatsNew.hpp"
#include "Sources/Quendra/Menu/WhatsNewView.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace quendra {
namespace {


TEST(WhatsNew, ItemsAreRunsWithThePhrasePutInAsPlainText) {
    // An empty phrase stands in both places of the first item without quotes.
    const auto empty = WhatsNew::items("", true);
    ASSERT_EQ(empty.size(), 3u);
    EXPECT_EQ(WhatsNew::plainText(empty[0]),
              "Listen for your wake phrase: say your wake phrase to start dictating with no key. It's on now. Ctrl+Alt+W "
              "turns it on or off.");
    EXPECT_EQ(empty[0].front(), (WhatsNew::Run{"Listen for your wake phrase:", true}));
    EXPECT_EQ(empty[0].back(), (WhatsNew::Run{" turns it on or off.", false}));

    // The phrase's own marks must survive as characters: they are put in after parsing, so the
    // first run is still one bold run.
    const auto marked = WhatsNew::items("**hey**", false);
    EXPECT_EQ(marked[0].front(), (WhatsNew::Run{"Listen for “**hey**”:", true}));
    EXPECT_NE(WhatsNew::plainText(marked[0]).find("Off until you turn it on."), std::string::npos);
    EXPECT_EQ(marked[1].front(), (WhatsNew::Run{"No more pause on the first dictation after an update.", true}));
    EXPECT_EQ(WhatsNew::runs("a ** b"), (WhatsNew::Item{{"a ** b", false}}));  // an unclosed mark stays

    EXPECT_EQ(WhatsNew::heading(), "What's new in 1.0.5");
    EXPECT_EQ(WhatsNew::updatedFrom("1.0.4"), "You updated from 1.0.4");
    EXPECT_EQ(WhatsNew::updatedFrom(std::nullopt), std::nullopt);
    EXPECT_EQ(WhatsNew::previewWakePhrase("Quenny"), "Hey Quenny");
    EXPECT_EQ(WhatsNew::previewWakePhrase("Power"), "Power");
}

// The Qt application has to exist before a test makes a widget, so it is set up here. `tours`
// counts how often the tour callback ran.
class WhatsNewWindowTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        testing::offscreenQtApplication();
        make();
    }
    WhatsNewView::Context context() { return {*settings, store, [this] { ++tours; }}; }
    int tours = 0;
};

TEST_F(WhatsNewWindowTest, TwoShowingsLeaveOneWindowAtTheTopRightAndTheOptOutIsStoredAtOnce) {
    WhatsNewView::showWindow(context(), "1.0.4", false);
    QWidget* first = WhatsNewView::window();
    ASSERT_NE(first, nullptr);
    // Moved away first, so the position check below proves that the second showing places the
    // window again.
    first->move(5, 300);
    WhatsNewView::showWindow(context(), std::nullopt, true);
    EXPECT_EQ(WhatsNewView::window(), first);
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(first->pos(), QPoint(free.right() + 1 - first->width() - 24, free.top() + 16));
    EXPECT_EQ(first->windowTitle(), "What's New");
    EXPECT_EQ(first->minimumSize(), first->maximumSize());  // not resizable

    auto boxes = first->findChildren<QCheckBox*>();
    // Exactly one box also shows that the first showing's view has left the dialog, not just been
    // covered.
    ASSERT_EQ(boxes.size(), 1u);
    boxes.front()->click();
    // Read while the window is still open, so the value can't come from a save on closing.
    EXPECT_EQ(store.boolValue("whatsNewOptOut"), true);
    for (auto* button : first->findChildren<QPushButton*>())
        if (button->text() == "Take the quick tour") button->click();
    // One click does both: the tour callback runs once and the dialog is hidden.
    EXPECT_EQ(tours, 1);
    EXPECT_FALSE(first->isVisible());
}

TEST_F(WhatsNewWindowTest, PreviewStatesWriteBothImages) {
    const auto folder = home.root() / "previews";
    // `previewStates` doesn't create its folder, so the test does.
    std::filesystem::create_directories(folder);
    WhatsNewView::previewStates(context(), folder, "dark", "-dark");
    // `file_size` throws for a missing file, so this checks existence as well as content.
    EXPECT_TRUE(std::filesystem::file_size(folder / "whats-new-dark.png") > 0);
    EXPECT_TRUE(std::filesystem::file_size(folder / "whats-new-existing-no-version-dark.png") > 0);
    // Saving into a folder that doesn't exist fails, which must surface as an exception.
    EXPECT_THROW(WhatsNewView::previewStates(context(), folder / "missing", "light", ""), std::runtime_error);
}

}  // namespace
}  // namespace quendra
