/*
 * Drives the setup window through its public functions, with an in-memory desktop and an offscreen
 * Qt application. The tests click real buttons, let the event loop run, and then read the labels,
 * the title and the settings. Redraws and the model's own close happen on a later turn of the
 * loop, so settle() has to come between an action and its check.
 */
#include "Sources/Quendra/Onboarding/Setup/OnboardingView.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

namespace quendra {
namespace {

// Installs the services before each test and uninstalls them after it, so no window or run passes
// from one test to the next. Widgets are looked up by object name at every use, because a redraw
// deletes the old ones.
class SetupWindowFixture : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        testing::offscreenQtApplication();
        make();
        desk.accessibility().setTrusted(false);
        // Needs make() before it, as it takes *settings. The callback that returns false stands
        // for a speech model that is not on disk.
        OnboardingView::install({*settings, desk.dispatcher(), desk.audioHardware(), store, grants, nullptr,
                                 desk.application(), center, loginItem, [] { return false; }, {}});
    }
    void TearDown() override {
        // Comes first, while the settings that closing the window writes to are still there.
        OnboardingView::uninstall();
        SettingsFixture::TearDown();
    }
    static void settle() {
        // One pass may queue work for the next, such as a redraw after a click, hence several
        // passes.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    QPushButton* mainButton() const { return OnboardingView::window()->findChild<QPushButton*>("mainButton"); }
    std::string stepLabel() const {
        return OnboardingView::window()->findChild<QLabel*>("stepLabel")->text().toStdString();
    }

    desktop::MemoryDesktop desk;
    foundation::NotificationCenter center;
    // Built from parts of desk, so it must be declared after it.
    PermissionGrants grants{desk.audioHardware(), desk.accessibility(), nullptr};
    servicemanagement::MemoryLoginItem loginItem;
};

TEST_F(SetupWindowFixture, OpensTheSetupFlowAndClosingBeforeDoneLeavesSetupUndone) {
    EXPECT_EQ(OnboardingView::launchFlow(*settings), SetupFlow::setup);
    OnboardingView::openWindow(SetupFlow::setup);
    settle();
    // This pointer stays good for the whole test: a new flow and a close both keep the window
    // object, unlike the buttons inside it.
    QWidget* window = OnboardingView::window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Set Up Quendra");
    EXPECT_EQ(window->size(), QSize(580, 520));
    EXPECT_TRUE(settings->setupOpen.get());
    EXPECT_EQ(stepLabel(), "Step 1 of 8");
    EXPECT_EQ(mainButton()->text(), "Get Started");
    mainButton()->click();
    settle();
    EXPECT_EQ(stepLabel(), "Step 2 of 8");
    EXPECT_FALSE(mainButton()->isEnabled());  // the model is not on disk: a minute's wait
    OnboardingModel* first = OnboardingView::model();

    OnboardingView::openWindow(SetupFlow::setup);  // visible, same flow: only brought forward
    // The same model address shows that no new run began and that step 2 was kept.
    EXPECT_EQ(OnboardingView::model(), first);
    OnboardingView::openWindow(SetupFlow::tips);  // another flow: a fresh run
    settle();
    EXPECT_EQ(window->windowTitle(), "Quick Start");
    EXPECT_EQ(stepLabel(), "Tips 1 of 4");

    window->close();
    settle();
    EXPECT_FALSE(settings->setupOpen.get());
    // Closing early clears setupOpen but must not count as finishing.
    EXPECT_FALSE(settings->onboarded.get());
    settings->onboarded = true;
    EXPECT_EQ(OnboardingView::launchFlow(*settings), std::nullopt);
}

TEST_F(SetupWindowFixture, TheLastPageFinishesAndClosesTheWindow) {
    OnboardingView::openWindow(SetupFlow::tour);
    settle();
    EXPECT_EQ(stepLabel(), "Quick tour 1 of 2");
    // Skip has no object name, so it is found by its text. It is only checked to be there; the
    // test goes on with the main button.
    auto* skip = [&] {
        for (auto* button : OnboardingView::window()->findChildren<QPushButton*>())
            if (button->text() == "Skip") return button;
        return static_cast<QPushButton*>(nullptr);
    }();
    ASSERT_NE(skip, nullptr);
    mainButton()->click();
    settle();
    EXPECT_EQ(mainButton()->text(), "Finish");
    mainButton()->click();
    settle();
    // The window is hidden, not destroyed, so window() can still be used here.
    EXPECT_FALSE(OnboardingView::window()->isVisible());
    EXPECT_FALSE(settings->setupOpen.get());
}

}  // namespace
}  // namespace quendra
