// The floating panel (the recording bar's window) over an X11 terminal.
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Platform/Qt/QtPanels.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"

#include <X11/Xlib.h>

namespace x11desktop {
namespace {

using qtdesktop::testing::waitUntil;
using testing::runTool;

TEST(X11FloatingPanel, ShowsAboveTheFocusedTerminalAsANotificationAndLeavesItTheFocus) {
    SKIP_WITHOUT_DESKTOP();
    testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    // The terminal takes the focus before the panel exists, so the focus check below shows whether
    // the panel took it away.
    terminal.focus();
    qtdesktop::QtPanels panels;
    auto panel = panels.makeFloatingPanel({}, {{0, 0}, {300, 40}});
    panel->orderFront();
    QWidget* window = nullptr;
    // The panel does not hand out its widget, so it is found by its window flag; with several
    // matches the last one wins.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowFlags() & Qt::WindowDoesNotAcceptFocus) window = widget;
    ASSERT_NE(window, nullptr);
    // Exposure shows that the window is on screen, so its properties and stacking can be read.
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle()->isExposed(); }));
    const QString id = QString::number(window->winId());
    // xdotool prints the window id in decimal, the form std::to_string gives.
    EXPECT_EQ(runTool("xdotool", {"getwindowfocus"}), std::to_string(terminal.window()));
    EXPECT_NE(runTool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).find("_NET_WM_WINDOW_TYPE_NOTIFICATION"),
              std::string::npos);
    EXPECT_NE(runTool("xprop", {"-id", id, "WM_HINTS"}).find("False"), std::string::npos) << "takes no input focus";
    for (const char* skipped : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_NE(runTool("xprop", {"-id", id, "_NET_WM_STATE"}).find(skipped), std::string::npos) << skipped;
    // The root's children in stacking order, the bottom one first.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count));
    // The ids are copied because XFree releases the array Xlib allocated.
    std::vector<Window> stack(children, children + count);
    XFree(children);
    XCloseDisplay(display);
    auto position = [&](Window wanted) { return std::find(stack.begin(), stack.end(), wanted) - stack.begin(); };
    // A window missing from the list gets the position stack.size(): 5 among five windows. This
    // check therefore proves that the panel is a direct child of the root, before the order is
    // compared.
    ASSERT_LT(size_t(position(window->winId())), stack.size());
    EXPECT_GT(position(window->winId()), position(terminal.window()));
    // Shown again after a hide, it is still kept out of the taskbar.
    panel->orderOut();
    // Waits for the hide to take effect; otherwise the next wait could pass on the first showing's
    // exposure.
    ASSERT_TRUE(waitUntil([&] { return !window->windowHandle()->isExposed(); }));
    panel->orderFront();
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle()->isExposed(); }));
    // Window managers drop _NET_WM_STATE when a window is withdrawn, so the state has to be set
    // again for the second showing.
    EXPECT_NE(runTool("xprop", {"-id", id, "_NET_WM_STATE"}).find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
    panel->orderOut();
}

}  // namespace
}  // namespace x11desktop
