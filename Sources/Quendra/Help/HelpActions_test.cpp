/*
 * Checks the fixes and actions in two ways. HelpActionsTest uses recording callbacks and compares
 * the log of calls with the returned notes. ApplicationServicesTest uses the real services on the
 * fixture's desktop and moves its clock by hand to see the delayed highlight.
 */
#include "Sources/Quendra/Help/HelpActions.hpp"

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"

#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

class HelpActionsTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        make();
    }
    // Each call builds a new set of services around the same toggles and done, so a test can make
    // one per button press and still read the whole sequence at the end.
    HelpServices services() {
        return HelpServices{*settings,
                            notifications,
                            [this] {
                                // Flips the setting as well as counting, because applyFix reads
                                // listenTest again after the call to choose its note.
                                ++toggles;
                                settings->listenTest = !settings->listenTest;
                            },
                            [this](std::string_view page) { done.push_back("open " + std::string(page)); },
                            [this](std::string_view anchor, double seconds) {
                                done.push_back("flash " + std::string(anchor) + " " + std::to_string(seconds));
                            },
                            [this](double seconds, std::function<void()> work) {
                                // Logs the delay and then runs the work at once, so in done the
                                // highlight directly follows its "after" entry and no clock is
                                // needed.
                                done.push_back("after " + std::to_string(seconds));
                                work();
                            },
                            [this](const std::string& url) {
                                done.push_back("url " + url);
                                return true;
                            },
                            {}};
    }
    foundation::NotificationCenter notifications;
    int toggles = 0;
    std::vector<std::string> done;
};

TEST_F(HelpActionsTest, TheFixesChangeTheSettingOrLeadToIt) {
    // With listening already on, the fix must leave toggles at 0, since a toggle would switch it
    // off.
    settings->listenTest = true;
    EXPECT_EQ(applyFix(SettingsFix::turnOnPower, services()), "Wake word listening is already on.");
    EXPECT_EQ(toggles, 0);
    settings->listenTest = false;
    EXPECT_EQ(applyFix(SettingsFix::turnOnPower, services()), "Wake word listening is on now.");
    EXPECT_EQ(toggles, 1);
    HelpServices noDelegate = services();
    noDelegate.toggleListening = nullptr;
    // The fix before left listening on. Without this reset applyFix would return its "already on"
    // note and never reach the empty callback.
    settings->listenTest = false;
    EXPECT_FALSE(applyFix(SettingsFix::turnOnPower, noDelegate));

    settings->playSounds = false;
    EXPECT_EQ(applyFix(SettingsFix::turnOnSounds, services()), "Sounds are on now.");
    // Looks in the store, not the settings object, to show that the change was written through.
    EXPECT_EQ(store.boolValue("playSounds"), true);

    EXPECT_FALSE(applyFix(SettingsFix::chooseMicrophone, services()));
    EXPECT_FALSE(applyFix(SettingsFix::showCommandsSetting, services()));
    EXPECT_FALSE(applyFix(SettingsFix::openAccessibility, services()));  // no settings pane on this desktop
    // std::to_string prints six decimals, so 0.2 reads "0.200000". The Accessibility fix leaves no
    // entry because its pane callback is empty.
    EXPECT_EQ(done, (std::vector<std::string>{"open microphone", "after 0.200000", "flash mic.choice 2.500000", "open voice",
                                              "after 0.200000", "flash voice.mustStartWithPower 2.500000"}));
}

TEST_F(HelpActionsTest, RetryingTheModelPostsAndPointsToItsSection) {
    int posted = 0;
    auto token = notifications.addObserver(kRetrySpeechModelNotification, [&](const foundation::Notification&) { ++posted; });
    EXPECT_EQ(applyFix(SettingsFix::retryModel, services()),
              "Trying the speech model again. Its state is under Speech model on this page.");
    // This action has no link, so its label alone must lead to the same retry as the fix above.
    EXPECT_EQ(runAction({"Try Again", std::nullopt, "Troubleshooting", 2}, services()),
              "Trying the speech model again. Its state is under Speech model on this page.");
    // One post from the fix and one from the action. The entries below show a highlight without
    // "open" or "after", since no page is opened for it.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(done, (std::vector<std::string>{"flash trouble.model 2.500000", "flash trouble.model 2.500000"}));
}

TEST_F(HelpActionsTest, ALogFindingsButtonOpensItsAddressOrExplainsItself) {
    using Action = LogCheck::Short::Action;
    EXPECT_FALSE(runAction(Action{"Open the Download page", "https://quendra.app/download/", std::nullopt, 1}, services()));
    // The scheme sends this to the pane callback, which is empty here. That done holds only the
    // download link shows it wasn't passed to openURL instead.
    EXPECT_FALSE(runAction(Action{"Open Accessibility Settings",
                                  "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                                  std::nullopt, 1},
                           services()));
    EXPECT_EQ(done, std::vector<std::string>{"url https://quendra.app/download/"});
    EXPECT_EQ(runAction(Action{"Test Microphone", std::nullopt, "Troubleshooting", 2}, services()),
              "Test Microphone is under Microphone on this page.");
    // A link that doesn't parse is treated as no link, and an action without an app is placed in
    // Troubleshooting. The next check names an app and gets that name.
    EXPECT_EQ(runAction(Action{"Quit", "not a url", std::nullopt, 1}, services()), "This is the Quit button in Troubleshooting.");
    EXPECT_EQ(runAction(Action{"Quit", std::nullopt, "Files", 1}, services()), "This is the Quit button in Files.");
}

class ApplicationServicesTest : public testing::CaptureFixture {};

TEST_F(ApplicationServicesTest, OpenTheSettingsWindowHighlightAndFollowLinks) {
    foundation::NotificationCenter center;
    // With no opener set, the test relies on what SettingsView records of each request, read
    // through lastRequested and wasOpened.
    SettingsView::setOpener(nullptr);
    HelpServices app = applicationServices(*settings, center, desktop.dispatcher().mainLoop(), desktop.workspace(), nullptr);
    EXPECT_FALSE(applyFix(SettingsFix::chooseMicrophone, app));
    EXPECT_EQ(SettingsView::lastRequested(), SettingsTab::microphone);
    app.openSettingsPage("no-such-page");  // a how-to entry's page that names none: the last page
    EXPECT_EQ(SettingsView::lastRequested(), std::nullopt);
    EXPECT_TRUE(SettingsView::wasOpened());
    // The page was requested at once but the highlight is still waiting for the clock. Opening
    // another page in between must not cancel it.
    EXPECT_NE(SettingsHighlight::shared().target(), std::optional<std::string>("mic.choice"));
    // Advancing by exactly the delay is enough for the waiting work to run.
    desktop.advance(kFlashDelaySeconds);
    EXPECT_EQ(SettingsHighlight::shared().target(), std::optional<std::string>("mic.choice"));
    // A web link passes through PageOpening and must still end up in the workspace's list of
    // opened URLs.
    EXPECT_FALSE(runAction({"Open the Download page", "https://quendra.app/download/", std::nullopt, 1}, app));
    EXPECT_EQ(desktop.workspace().openedURLs(), std::vector<std::string>{"https://quendra.app/download/"});
    settings->listenTest = false;
    EXPECT_FALSE(applyFix(SettingsFix::turnOnPower, app));  // no delegate yet: nothing happens
}

}  // namespace
}  // namespace quendra::GetHelp
