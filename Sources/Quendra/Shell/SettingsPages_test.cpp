/*
 * Drives the Settings window on an in-memory desktop and an offscreen Qt application. Pages are
 * asked for through SettingsView, whose opener is SettingsPages::open, and then inspected through
 * SettingsPages::window(). Only some services are configured, so the one test meets both pages
 * that can be built and pages that say what they lack. The services and the window live outside
 * the fixture, so SetUp has to hand them over and TearDown has to drop them.
 */
#include "Sources/Quendra/Shell/SettingsPages.hpp"

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/SettingsWindow/AgentInstructions.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/PrivacyPage.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/SettingsWindow/TabSelection.hpp"

#include <QLabel>
#include <QPushButton>

namespace quendra {
namespace {

class SettingsPagesTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        testing::offscreenQtApplication();
        make();
        // The router, hardware and applicationCenter stay null here; the reasons expected for
        // Microphone and Troubleshooting depend on that.
        SettingsPages::configure({.settings = settings.get(),
                                  .defaults = &store,
                                  .dispatcher = &desktop.dispatcher(),
                                  .highlight = &highlight,
                                  .history = &history,
                                  .workspace = &desktop.workspace(),
                                  .pasteboard = &pasteboard});
        SettingsView::setOpener(&SettingsPages::open);
    }
    void TearDown() override {
        // The opener is taken out first, so SettingsView no longer leads to pages being dropped.
        // forget() must come before the members die, because the services point at them.
        SettingsView::setOpener({});
        SettingsPages::forget();
        SettingsFixture::TearDown();
    }
    // Returns the first descendant of the current page with this concrete type, or null when
    // another page is shown. The window's page is looked up on each call, so the result follows a
    // change of tab.
    template <class Page>
    Page* shown() {
        // The pages carry no Q_OBJECT, so findChild cannot tell them apart.
        for (QWidget* child : SettingsPages::window()->page()->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<Page*>(child)) return page;
        return nullptr;
    }

    // Declared before highlight and history because both take its main loop; destruction runs in
    // reverse, so they go first.
    desktop::MemoryDesktop desktop;
    SettingsHighlight highlight{desktop.dispatcher().mainLoop()};
    History history{home.root() / "history", std::nullopt, [](const std::string&) {}, desktop.dispatcher().mainLoop()};
    appkit::MemoryPasteboard pasteboard;
};

TEST_F(SettingsPagesTest, TheOpenerShowsThePagesTheServicesAllow) {
    SettingsView::open(std::nullopt);
    ASSERT_NE(SettingsPages::window(), nullptr);
    EXPECT_NE(shown<GeneralSettings>(), nullptr);
    EXPECT_EQ(store.string("settingsLastPage"), "general");
    SettingsView::open(SettingsTab::agents);
    EXPECT_NE(shown<AgentInstructions>(), nullptr);
    SettingsView::open(SettingsTab::privacy);
    ASSERT_NE(shown<PrivacyPage>(), nullptr);
    shown<PrivacyPage>()->yourSpeedButton()->click();
    EXPECT_EQ(SettingsPages::window()->shownTab(), SettingsTab::speed);
    SettingsView::open(SettingsTab::microphone);  // no router given: the title and what it lacks
    EXPECT_EQ(SettingsPages::window()->page()->findChild<QLabel*>()->text().toStdString(), "Microphone");
    auto* why = SettingsPages::window()->page()->findChild<QLabel*>("unavailableReason");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->text().toStdString(), "This page can't be shown here: Quendra was started without the microphone list.");
    // Three services are missing for this page, and the message joins them into one list. The
    // label is fetched again because the earlier one belonged to the Microphone page.
    SettingsView::open(SettingsTab::troubleshooting);
    why = SettingsPages::window()->page()->findChild<QLabel*>("unavailableReason");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->text().toStdString(), "This page can't be shown here: Quendra was started without the microphone "
                                         "list, the sound devices and the application's window news.");
}

}  // namespace
}  // namespace quendra
