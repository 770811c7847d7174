// The portal's parent window on the X server of scripts/desktop-test (the Wayland one is shown
// on mutter and KWin in Platform/Wayland): none while no window of ours is shown or only a
// panel that never takes the focus or a window that keeps out of the way is, the shown
// window's id once one is.
#include "Platform/Linux/PortalParentWindow.hpp"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::waitUntil;

TEST(PortalParentWindowOnX11, TheShownWindowIsTheParentAndAPanelNeverIs) {
    SKIP_WITHOUT_DESKTOP();
    EXPECT_EQ(portalParentWindow(), "");
    QWidget bar;
    bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    bar.show();
    ASSERT_TRUE(waitUntil([&] { return bar.windowHandle() && bar.windowHandle()->isExposed(); }));
    EXPECT_EQ(portalParentWindow(), "");
    QWidget standIn;  // the tray's stand-in keeps out of the way
    standIn.setAttribute(Qt::WA_ShowWithoutActivating);
    standIn.show();
    ASSERT_TRUE(waitUntil([&] { return standIn.windowHandle() && standIn.windowHandle()->isExposed(); }));
    EXPECT_EQ(portalParentWindow(), "");
    QWidget settings;
    settings.setWindowTitle("Settings");
    settings.show();
    ASSERT_TRUE(waitUntil([&] { return settings.windowHandle() && settings.windowHandle()->isExposed(); }));
    EXPECT_EQ(portalParentWindow(), "x11:" + QString::number(settings.winId(), 16).toStdString());
    settings.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return settings.windowHandle()->windowStates() & Qt::WindowMinimized; }));
    EXPECT_EQ(portalParentWindow(), "");
    settings.showNormal();
    ASSERT_TRUE(waitUntil([&] { return !(settings.windowHandle()->windowStates() & Qt::WindowMinimized); }));
    EXPECT_EQ(portalParentWindow(), "x11:" + QString::number(settings.winId(), 16).toStdString());
    settings.hide();
    EXPECT_EQ(portalParentWindow(), "");
}

}  // namespace
}  // namespace qtdesktop
