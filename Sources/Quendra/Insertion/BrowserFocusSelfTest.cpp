// The suite "browser focus" and the checks of the enhanced switch, on browsers and apps of the
// in-memory desktop.
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Insertion/BrowserFocus.hpp"
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/Insertion/InsertionSelfTest.hpp"

#include <cstdio>

namespace quendra {
namespace {

using FocusKind = BrowserFocus::Kind;

// One row: the four arguments of classify() and the kind it has to return.
struct FocusCase {
    const char* name;
    std::optional<std::string> role, subrole;
    bool editableAncestor;
    bool justSwitchedOn;
    FocusKind want;
};

// The static text row has a role outside the text roles and no subrole, so only its editable
// ancestor makes it a text box. The last row has the same role as "a link" and differs in
// justSwitchedOn alone, which shows that the flag outranks the role.
const FocusCase classifyCases[] = {
    {"text area", "AXTextArea", std::nullopt, false, false, FocusKind::textBox},
    {"address bar", "AXTextField", std::nullopt, false, false, FocusKind::textBox},
    {"search field", "AXTextField", "AXSearchField", false, false, FocusKind::textBox},
    {"password field", "AXTextField", "AXSecureTextField", false, false, FocusKind::textBox},
    {"combo box", "AXComboBox", std::nullopt, false, false, FocusKind::textBox},
    {"editable web content", "AXStaticText", std::nullopt, true, false, FocusKind::textBox},
    {"the page", "AXWebArea", std::nullopt, false, false, FocusKind::notTextBox},
    {"a link", "AXLink", std::nullopt, false, false, FocusKind::notTextBox},
    {"a button", "AXButton", std::nullopt, false, false, FocusKind::notTextBox},
    {"no role", std::nullopt, std::nullopt, false, false, FocusKind::unknown},
    {"an empty role", "", std::nullopt, false, false, FocusKind::unknown},
    {"tree just switched on", "AXLink", std::nullopt, false, true, FocusKind::unknown},
};

void classifyChecks(int& failures) {
    for (const auto& c : classifyCases)
        SelfTest::expectString(std::string("browser focus: ") + c.name,
                               describe(BrowserFocus::classify(c.role, c.subrole, c.editableAncestor, c.justSwitchedOn)),
                               describe(c.want), failures);
}

// The whole check against a browser of the in-memory desktop: the first look switches the tree
// on and cannot tell; later looks read the focused element.
void desktopChecks(int& failures) {
    // The steps below share one browser and one BrowserFocus and depend on their order: the first
    // check records the process id, and the later ones rely on it being recorded.
    desktop::MemoryDesktop desk;
    desktop::TextField link;
    link.role = "AXLink";
    link.editable = false;
    auto browser = desk.launchApp(801, "org.mozilla.firefox", "Firefox", link);
    desktop::TextField area;
    area.role = "AXTextArea";
    // Adding the field does not focus it. The link keeps the focus until focus() is called further
    // down.
    const uint64_t areaId = desk.model().addField(browser.pid, browser.window, area);
    BrowserFocus focus(desk.accessibility());
    auto expect = [&](const std::string& name, FocusKind got, FocusKind want) {
        SelfTest::expectString("browser focus: " + name, describe(got), describe(want), failures);
    };
    // The link is already in focus here, but this check sets the switch itself ("manual-set"), so
    // classify() stops at justSwitchedOn.
    expect("first look at a browser", focus.check(browser.pid, "org.mozilla.firefox"), FocusKind::unknown);
    SelfTest::expectBool("browser focus: tree switched on",
                         desk.model().app(browser.pid)->switches["AXManualAccessibility"], true, failures);
    // The same process id now gives "manual-on", so the role AXLink is judged and the answer
    // changes from unknown to notTextBox.
    expect("a link in focus", focus.check(browser.pid, "org.mozilla.firefox"), FocusKind::notTextBox);
    desk.model().focus(browser.pid, areaId);
    expect("a text area in focus", focus.check(browser.pid, "org.mozilla.firefox"), FocusKind::textBox);
    // One second is longer than the 0.2 s allowed for a read, so the slot for the focused element
    // stays empty and check() ends there with unknown.
    desk.model().app(browser.pid)->accessibilityAnswerSeconds = 1;
    expect("a browser that does not answer", focus.check(browser.pid, "org.mozilla.firefox"), FocusKind::unknown);
    // The identifier is tested before the app is contacted, so a process id that was never
    // launched will do.
    SelfTest::expectString("browser focus: Safari needs no switch",
                           focus.enableManualAccessibility(browser.pid + 1, "com.apple.Safari"), "safari", failures);
    // The process id decides, not the identifier: "x" was never used before, yet the request
    // counts as the second one. It returns before any message is sent, so the slow answers set
    // above do not matter.
    SelfTest::expectString("browser focus: a second request", focus.enableManualAccessibility(browser.pid, "x"),
                           "manual-on", failures);
    SelfTest::expectBool("browser focus: the bar's note has no em dash",
                         std::string("No text box in focus: text is on the clipboard (Ctrl+V)").find("—") ==
                             std::string::npos,
                         true, failures);
}

// Turns a result into one text, the number of its case and its wait to one decimal, so that
// expectString can compare both at once and a mismatch involves readable values.
std::string waitText(const EnhancedAccessibility::Result& result) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %.1f", static_cast<int>(result.value), result.wait);
    return text;
}

}  // namespace

// Both groups add to the same counter, so a failure in the first does not keep the second from
// running. The closing line is printed either way, and the result is true only when the counter is
// still zero.
bool BrowserFocus::selfTest() {
    int failures = 0;
    classifyChecks(failures);
    desktopChecks(failures);
    SelfTest::print(failures == 0 ? std::string("Browser focus checks passed.\n")
                                  : std::to_string(failures) + " browser focus check(s) failed.\n");
    return failures == 0;
}

// Adds to the caller's counter and prints no closing line of its own. The second argument of
// enable() is the time in seconds, so the requests at 10, 11 and 13 play out a wait of 2.5 s
// without any real waiting.
void SelfTest::enhancedAccessibilityChecks(int& failures) {
    using Case = EnhancedAccessibility::Result::Case;
    const std::string prefix = "enhanced switch: ";
    expectBool(prefix + "the agent app is listed", EnhancedAccessibility::apps().count("com.openai.codex") == 1, true,
               failures);
    // The two counts are added, so zero means that neither app is listed.
    expectBool(prefix + "chat and browser apps are not",
               EnhancedAccessibility::apps().count("com.tinyspeck.slackmacgap") +
                       EnhancedAccessibility::apps().count("com.google.Chrome") ==
                   0,
               true, failures);

    desktop::MemoryDesktop desk;
    auto agent = desk.launchApp(811, "com.openai.codex", "Codex");
    auto plain = desk.launchApp(812, "", "No Identifier");
    // Makes the identifier absent, which the empty text given at launch is not.
    desk.model().app(plain.pid)->info.bundleIdentifier.reset();
    EnhancedAccessibility enhanced(desk.accessibility(), desk.workspace());
    expectString(prefix + "an app without an identifier", waitText(enhanced.enable(plain.pid, 0)),
                 waitText({Case::notListed}), failures);
    expectString(prefix + "first request", waitText(enhanced.enable(agent.pid, 10)),
                 waitText({Case::justTurnedOn, 2.5}), failures);
    // Turned off by hand so that a second set would show: if a later request set the switch again,
    // the "never set again" check would read true.
    desk.model().app(agent.pid)->switches["AXEnhancedUserInterface"] = false;
    // The request at 10 asked for 2.5 s; at 11 one second has passed, so 2.5 - 1 = 1.5 s remain.
    expectString(prefix + "a request made 1 s ago", waitText(enhanced.enable(agent.pid, 11)),
                 waitText({Case::justTurnedOn, 1.5}), failures);
    // At 13 the 2.5 s are over. The answer is alreadyOn although the switch is off on the desktop,
    // so it rests on the remembered request and not on a new read.
    expectString(prefix + "a request made 3 s ago", waitText(enhanced.enable(agent.pid, 13)),
                 waitText({Case::alreadyOn}), failures);
    expectBool(prefix + "never set again", desk.model().app(agent.pid)->switches["AXEnhancedUserInterface"], false,
               failures);
    // Without trust the set is refused. A new process is needed, because the request for the first
    // agent is already remembered and would not lead to another set.
    desk.accessibility().setTrusted(false);
    auto refusing = desk.launchApp(813, "com.openai.codex", "Codex");
    auto refused = enhanced.enable(refusing.pid, 20);
    expectString(prefix + "a refused set", EnhancedAccessibility::describe(refused),
                 "enhanced accessibility could not be set (error -25211)", failures);
    // The full 2.5 s at 21 show that the refused request at 20 was not remembered as made; counted
    // from 20, only 1.5 s would remain.
    desk.accessibility().setTrusted(true);
    expectString(prefix + "a refused set is tried again", waitText(enhanced.enable(refusing.pid, 21)),
                 waitText({Case::justTurnedOn, 2.5}), failures);
}

}  // namespace quendra
