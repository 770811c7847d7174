/*
 * Checks the window rule against two screens side by side, the quit rule over its whole truth
 * table, and the lines the self-test prints.
 */
#include "Sources/Quendra/Basics/DockPolicy.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quendra::DockPolicy {
namespace {

// The second screen begins at x=1512, where the first ends, so the window at x=2000 below meets
// the second one alone.
const std::vector<appkit::Rect> screens = {{{0, 0}, {1512, 982}}, {{1512, 0}, {1920, 1080}}};

TEST(DockPolicy, WhichWindowsCount) {
    struct Case {
        const char* name;
        Window window;
        bool counts;
    } cases[] = {
        {"settings", {true, true, false, false, {{200, 200}, {700, 500}}}, true},
        {"on the second screen", {true, true, false, false, {{2000, 100}, {400, 300}}}, true},
        {"touching the edge only", {true, true, false, false, {{-700, 0}, {700, 500}}}, false},
        {"far off screen", {true, true, false, false, {{-30000, 200}, {700, 500}}}, false},
        {"a panel", {true, true, true, false, {{200, 200}, {700, 500}}}, false},
        {"untitled", {true, false, false, false, {{200, 200}, {700, 500}}}, false},
        {"hidden", {false, true, false, false, {{200, 200}, {700, 500}}}, false},
        {"minimised", {false, true, false, true, {{200, 200}, {700, 500}}}, true},
    };
    for (const auto& [name, window, want] : cases) {
        EXPECT_EQ(counts(window, screens), want) << name;
        // With a single window the icon rule must agree with counts(); with no screens there is
        // nothing to meet, so even the settings window gives no icon.
        EXPECT_EQ(wantsDockIcon({window}, screens), want) << name;
        EXPECT_FALSE(wantsDockIcon({window}, {})) << name << " without screens";
    }
    EXPECT_FALSE(wantsDockIcon({}, screens));
}

TEST(DockPolicy, QuitSourceAndAction) {
    EXPECT_FALSE(quitSource(std::nullopt).fromDock);
    const auto panel = quitSource(appkit::QuitEvent{"org.kde.plasmashell", std::nullopt});
    EXPECT_TRUE(panel.fromDock);
    EXPECT_FALSE(panel.hasReason);
    const auto signal = quitSource(appkit::QuitEvent{std::nullopt, "received SIGTERM"});
    EXPECT_FALSE(signal.fromDock);
    EXPECT_TRUE(signal.hasReason);
    // The three low bits are the three flags, so 0 to 7 covers every combination. Only 5 (binary
    // 101) has the task bar and the icon set and the reason clear.
    for (int bits = 0; bits < 8; ++bits) {
        const bool fromDock = bits & 1, reason = bits & 2, icon = bits & 4;
        EXPECT_EQ(quitAction(fromDock, reason, icon),
                  bits == 5 ? QuitAction::closeWindows : QuitAction::quit) << bits;
    }
}

TEST(DockPolicy, SelfTestPrintsItsTenPassingLines) {
    // Must exist before selfTest runs, so that its lines land in the capture.
    SelfTest::OutputCapture capture;
    int failures = 0;
    selfTest(failures);
    EXPECT_EQ(failures, 0);
    const std::string text = capture.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10) << text;
    // Searching backwards from position 0 can only match at the very start, so this pins the first
    // line.
    EXPECT_EQ(text.rfind("ok   dock: control, Settings open shows the Dock icon\n", 0), 0u) << text;
    EXPECT_NE(text.find("ok   dock quit: not in the Dock (menu bar only), a quit event really quits\n"),
              std::string::npos);
}

}  // namespace
}  // namespace quendra::DockPolicy
