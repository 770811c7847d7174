/*
 * Runs the self-test suites under GoogleTest and then tests the two accessibility helpers of
 * BrowserFocus directly on the in-memory desktop. The suites are judged both by their results and
 * by the text they print, which is captured. The direct tests change the model of an app, its
 * answer time or its switches, between calls and check what the next call makes of it.
 */
#include "Sources/Quendra/Insertion/BrowserFocus.hpp"

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Insertion/InsertionSelfTest.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

namespace Attribute = accessibility::Attribute;

TEST(BrowserFocus, SuitesPassAndCloseWithTheirLines) {
    // Has to exist before the suites run, since the checks below search the text they print.
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(BrowserFocus::selfTest());
    int failures = 0;
    SelfTest::enhancedAccessibilityChecks(failures);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(capture.text().find("FAIL"), std::string::npos) << capture.text();
    EXPECT_NE(capture.text().find("ok   browser focus: a link in focus\n"), std::string::npos);
    // The leading line break requires the closing line to start a line of its own, after earlier
    // output.
    EXPECT_NE(capture.text().find("\nBrowser focus checks passed.\n"), std::string::npos);
}

TEST(BrowserFocus, CopyAttributesGivesOneSlotPerNameAndEmptiesFailures) {
    desktop::MemoryDesktop desk;
    desktop::TextField field;
    field.role = "AXTextField";
    field.subrole = "AXSearchField";
    auto browser = desk.launchApp(900, "org.chromium.Chromium", "Chromium", field);
    accessibility::Element element(browser.pid, browser.field);

    // The unknown name stands in the middle, so the test shows that a failed attribute leaves its
    // own slot empty without shifting the one after it.
    auto values = BrowserFocus::copyAttributes(desk.accessibility(), element,
                                               {Attribute::role, "AXNoSuchThing", Attribute::subrole}, 0.2f);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], accessibility::Value{std::string("AXTextField")});
    EXPECT_FALSE(values[1]);
    EXPECT_EQ(values[2], accessibility::Value{std::string("AXSearchField")});

    // An app slower than the time-out (never below 0.01 s) leaves every slot empty.
    desk.model().app(browser.pid)->accessibilityAnswerSeconds = 0.005;
    // The time-out of 0 is raised to 0.01 s, which an answer after 0.005 s still meets.
    values = BrowserFocus::copyAttributes(desk.accessibility(), element, {Attribute::role, Attribute::subrole}, 0);
    EXPECT_EQ(values[0], accessibility::Value{std::string("AXTextField")});
    desk.model().app(browser.pid)->accessibilityAnswerSeconds = 0.3;
    values = BrowserFocus::copyAttributes(desk.accessibility(), element, {Attribute::role, Attribute::subrole}, 0.2f);
    // An answer after 0.3 s misses the 0.2 s time-out; the result still has two slots, both empty.
    EXPECT_EQ(values, (std::vector<std::optional<accessibility::Value>>(2)));
}

TEST(BrowserFocus, TheTreeIsSwitchedOnOncePerProcessAndNeverForSafari) {
    desktop::MemoryDesktop desk;
    auto browser = desk.launchApp(901, "org.mozilla.firefox", "Firefox");
    auto safari = desk.launchApp(902, "com.apple.SafariTechnologyPreview", "Safari");
    BrowserFocus focus(desk.accessibility());
    EXPECT_EQ(focus.enableManualAccessibility(safari.pid, "com.apple.SafariTechnologyPreview"), "safari");
    // count() looks without inserting, so this shows that no entry for the switch was made at all.
    EXPECT_FALSE(desk.model().app(safari.pid)->switches.count(Attribute::manualAccessibility));

    desk.model().app(browser.pid)->switches[Attribute::manualAccessibility] = true;  // already on
    EXPECT_EQ(focus.enableManualAccessibility(browser.pid, "org.mozilla.firefox"), "manual-on");
    // A new process is needed, because the request above has already recorded the first one.
    auto other = desk.launchApp(903, "org.mozilla.firefox", "Firefox");
    EXPECT_EQ(focus.enableManualAccessibility(other.pid, "org.mozilla.firefox"), "manual-set");
    // Turned off behind the back of BrowserFocus: the next answer comes from the recorded process
    // id, and the switch stays off.
    desk.model().app(other.pid)->switches[Attribute::manualAccessibility] = false;
    EXPECT_EQ(focus.enableManualAccessibility(other.pid, "org.mozilla.firefox"), "manual-on");
    EXPECT_FALSE(desk.model().app(other.pid)->switches[Attribute::manualAccessibility]);  // not set again
}

}  // namespace
}  // namespace quendra
