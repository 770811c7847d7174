// Delivery on the session's own desktop services under X11: the dictation was for one stock
// xterm, another window came to the front meanwhile, and the text still lands in the first one
// (through the primary selection, which is all an xterm pastes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Linux/LinuxDesktopServices.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

TEST(DeliveryOnX11, BringsTheTargetTerminalBackAfterAnotherWindowWasRaisedAndPastesThere) {
    SKIP_WITHOUT_DESKTOP();
    const qtdesktop::LinuxDesktopServices services = qtdesktop::chooseLinuxDesktopServices();
    ASSERT_EQ(services.description.rfind("X11 ", 0), 0u) << services.description;
    // xterm is no AT-SPI application: bringing it back falls to the workspace.
    accessibility::AccessibilityService& ax = *services.accessibility;
    foundation::Dispatcher& dispatcher = foundation::systemDispatcher();
    std::vector<std::string> log;
    auto record = [&](const std::string& line) { log.push_back(line); };
    EnhancedAccessibility enhanced(ax, *services.workspace);
    Paster paster({*services.pasteboard, *services.keyboard, ax, *services.workspace, dispatcher, sleepFor,
                   services.primarySelection.get()},
                  enhanced, record);
    BrowserFocus browserFocus(ax);
    Delivery delivery({*services.workspace, ax, *services.pasteboard, dispatcher, int32_t(::getpid()), {},
                       {}, {}},
                      paster, browserFocus, record);

    x11desktop::testing::LoggingTerminal target, other;
    ASSERT_TRUE(target.started() && other.started());
    target.focus();
    delivery.targetApp = services.workspace->frontmostApplication();  // as the dictation starts
    ASSERT_TRUE(delivery.targetApp);
    EXPECT_EQ(delivery.targetApp->processIdentifier, target.pid());
    other.focus();  // raised while the user spoke
    ASSERT_TRUE(waitUntil([&] {
        auto front = services.workspace->frontmostApplication();
        return front && front->processIdentifier == other.pid();
    }));

    ASSERT_TRUE(delivery.insertText("hello from the delivery", false, false));
    EXPECT_TRUE(target.waitForReceived("hello from the delivery"));
    EXPECT_EQ(target.received(), "hello from the delivery");
    EXPECT_EQ(other.received(), "");
    auto front = services.workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, target.pid());
    // The loan ends once the terminal has read the dictation.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& line : log)
            if (line.rfind("paste: primary selection ", 0) == 0 && line.find("after the app read it") != std::string::npos)
                return true;
        return false;
    })) << ::testing::PrintToString(log);
    EXPECT_NE(std::find(log.begin(), log.end(), "refocused xterm (focus had moved to xterm)"), log.end());
}

}  // namespace
}  // namespace quendra
