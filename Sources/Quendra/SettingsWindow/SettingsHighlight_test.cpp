/*
 * Checks how long a flash lasts and which rows it lights, on a manual clock that moves only when a
 * test advances it, so no test waits in real time. The remaining tests check that a fold keeps its
 * open state in a store and that requests to open the settings go to the installed opener.
 */
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/SettingsWindow/Fold.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"

#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quendra {
namespace {

// The order of the members matters: the loop uses the clock and the highlight uses the loop, so
// each is built after what it needs and destroyed before it.
class SettingsHighlightTest : public ::testing::Test {
protected:
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    SettingsHighlight highlight{loop};
};

TEST_F(SettingsHighlightTest, TheLatestFlashDecidesWhenTheLightGoesOut) {
    highlight.flash("a", 2.5);
    loop.advance(1);
    // The first flash would end at 2.5 seconds. This one starts at 1 and ends at 3.5, so the light
    // is still on at 3 and out at 3.6.
    highlight.flash("b", 2.5);
    EXPECT_EQ(highlight.target(), "b");
    loop.advance(2);  // past the first flash's end
    EXPECT_EQ(highlight.target(), "b");
    loop.advance(0.6);
    EXPECT_EQ(highlight.target(), std::nullopt);
}

TEST_F(SettingsHighlightTest, AnAnchorLightsOnlyForItsOwnID) {
    testing::offscreenQtApplication();
    SettingsAnchor anchor("voice.send", highlight, new QLabel("Send"));
    EXPECT_EQ(anchor.property("settingsAnchor").toString().toStdString(), "voice.send");
    // Another row's id is the target here, so the observer runs but the anchor stays dark.
    highlight.flash("voice.finish", 2.5);
    EXPECT_FALSE(anchor.isLit());
    highlight.flash("voice.send", 2.5);
    EXPECT_TRUE(anchor.isLit());
    // The clear runs when exactly 2.5 seconds have passed. The anchor counts as unlit at once,
    // even though its fade has only begun.
    loop.advance(2.5);
    EXPECT_FALSE(anchor.isLit());
}

TEST(SettingsFoldTest, OpenStateIsReadFromAndWrittenToItsKey) {
    testing::offscreenQtApplication();
    MemoryStore store;
    Fold closed("Advanced Wake Word Options", store, "settingsOpen.advancedWakeWordOptions", new QLabel("inside"));
    // The store has no value for the key yet, which counts as closed.
    EXPECT_FALSE(closed.isOpen());
    EXPECT_FALSE(closed.content()->isVisibleTo(&closed));
    closed.findChild<QToolButton*>()->click();
    EXPECT_EQ(store.boolValue("settingsOpen.advancedWakeWordOptions"), true);
    EXPECT_TRUE(closed.content()->isVisibleTo(&closed));
    // A second fold on the same store and key starts open, so the state comes from the store and
    // not from the first fold.
    Fold again("Advanced Wake Word Options", store, "settingsOpen.advancedWakeWordOptions", new QLabel("inside"));
    EXPECT_TRUE(again.isOpen());
}

TEST(SettingsViewTest, OpenGoesThroughTheInstalledOpener) {
    std::vector<std::optional<SettingsTab>> opened;
    SettingsView::setOpener([&](std::optional<SettingsTab> tab) { opened.push_back(tab); });
    SettingsView::open(SettingsTab::general);
    // A request without a tab is passed on as none, not replaced by a default tab.
    SettingsView::open(std::nullopt);
    // The opener refers to a local of this test and is kept beyond any one view, so it is taken
    // out before the test ends.
    SettingsView::setOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::optional<SettingsTab>>{SettingsTab::general, std::nullopt}));
    EXPECT_EQ(foundation::fromRawValue<SettingsTab>("troubleshooting"), SettingsTab::troubleshooting);
    EXPECT_EQ(foundation::fromRawValue<SettingsTab>(""), std::nullopt);
    EXPECT_EQ(title(SettingsTab::voice), "Voice Commands");
}

}  // namespace
}  // namespace quendra
