// The setup window's Done on the session's own keyboard under X11: the user clicks Done on the
// last page, the window closes itself, and the dictation key is heard at once in any app.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QPushButton>
#include <QWidget>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessTable.hpp"
#include "Platform/Linux/LinuxDesktopServices.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"
#include "Sources/Quendra/Hotkey/Hotkey.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingView.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;
using x11desktop::testing::runTool;

// Joins the session's real X11 keyboard and workspace with in-memory audio, application and login
// item, so the key events are genuine while the rest stays under the test's control.
class SetupDoneOnX11 : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        SKIP_WITHOUT_DESKTOP();
        make();
        services = std::make_unique<qtdesktop::LinuxDesktopServices>(qtdesktop::chooseLinuxDesktopServices());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: 0 if the description begins with "X11 ", npos otherwise.
        ASSERT_EQ(services->description.rfind("X11 ", 0), 0u) << services->description;
        // The setup window is given the same keyboard service that the hotkey below listens on, so
        // whatever the window does to it would show in the hotkey.
        OnboardingView::install({*settings, foundation::systemDispatcher(), desk.audioHardware(), store, grants, nullptr,
                                 desk.application(), center, loginItem, [] { return true; }, {},
                                 services->keyboard.get()});
        // The callbacks only count, which lets the test tell a key never heard from one heard
        // twice.
        hotkey = std::make_unique<Hotkey>(
            Hotkey::Desktop{*services->keyboard, *services->workspace, foundation::SystemProcessTable::shared(),
                            int32_t(::getpid())},
            HotkeyChoice::rightOption(), false, [this] { ++presses; }, [this] { ++releases; }, [] {});
        hotkey->start();
    }
    // The hotkey works on references into `services`, so it goes first. When the test was skipped,
    // `services` is still null and there is no view to uninstall.
    void TearDown() override {
        hotkey.reset();
        if (services) OnboardingView::uninstall();
        SettingsFixture::TearDown();
    }

    // `grants` is initialised from `desk`, so `desk` must stay declared before it.
    desktop::MemoryDesktop desk;
    foundation::NotificationCenter center;
    PermissionGrants grants{desk.audioHardware(), desk.accessibility(), nullptr};
    servicemanagement::MemoryLoginItem loginItem;
    std::unique_ptr<qtdesktop::LinuxDesktopServices> services;
    std::unique_ptr<Hotkey> hotkey;
    int presses = 0, releases = 0;
};

TEST_F(SetupDoneOnX11, AfterDoneTheDictationKeyIsHeardAtOnce) {
    OnboardingView::openWindow(SetupFlow::setup);
    QWidget* window = OnboardingView::window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    runTool("xdotool", {"windowfocus", "--sync", QString::number(window->winId())});
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    OnboardingModel* model = OnboardingView::model();
    while (!model->isLastPage()) model->skip();
    // The page's content is built anew after a page change, its button with it.
    QPushButton* done = nullptr;
    // The button is looked up again on each try, because a pointer kept from before the redraw
    // would point to a deleted one. The text has to match too, as each page's main button has the
    // same object name.
    ASSERT_TRUE(waitUntil([&] {
        done = window->findChild<QPushButton*>("mainButton");
        return done && done->text() == "Done" && done->isVisible();
    })) << (done ? done->text().toStdString() : "no main button");

    // The user's click on Done.
    const QPoint centre = done->mapToGlobal(done->rect().center());
    // The click goes through the X server at screen coordinates, hence `mapToGlobal`, and so takes
    // the same way as a real mouse click.
    runTool("xdotool", {"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); })) << "Done did not close the setup window";
    EXPECT_TRUE(settings->onboarded);

    // One call holds the key for half a second. The release comes last, so once it is counted the
    // number of presses is final and must be exactly 1.
    runTool("xdotool", {"keydown", "Alt_R", "sleep", "0.5", "keyup", "Alt_R"});
    EXPECT_TRUE(waitUntil([&] { return releases > 0; })) << "the dictation key went unheard after Done";
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace quendra
