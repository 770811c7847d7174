/*
 * Decides from plain values whether the application belongs in the task bar and whether a quit
 * request ends it or only closes its windows. A desktop window is first reduced to the few fields
 * the rule reads, then judged alone, and one passing window is enough for the icon. A quit event
 * is likewise reduced to two flags, which the caller passes on together with whether the icon
 * shows. The rules keep no state, so the same arguments give the same answer, and the self-test
 * can run them on made-up windows.
 */
#include "Sources/Quendra/Basics/DockPolicy.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <algorithm>
#include <string>

namespace quendra::DockPolicy {
namespace {

// The comparisons are strict, so rectangles that only share an edge do not meet: a frame from
// x=-700 that is 700 wide ends at 0, and 0 < 0 fails against a screen starting at 0.
bool intersects(const appkit::Rect& a, const appkit::Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

std::string boolList(const std::vector<bool>& values) {
    std::string text = "[";
    for (size_t index = 0; index < values.size(); ++index)
        text += (index ? ", " : "") + std::string(values[index] ? "true" : "false");
    return text + "]";
}

}  // namespace

Window window(const appkit::WindowInfo& info) {
    // Filled by position: the first four fields are all bool, so two swapped here would still
    // compile.
    return {info.visible, info.titled, info.panel, info.miniaturized, info.frame};
}

const char* quitActionName(QuitAction action) { return action == QuitAction::quit ? "quit" : "closeWindows"; }

bool counts(const Window& window, const std::vector<appkit::Rect>& screens) {
    // A minimised window may report itself as not visible, so either flag will do; its frame must
    // still meet a screen below.
    if (!window.titled || window.panel || !(window.visible || window.miniaturized)) return false;
    return std::any_of(screens.begin(), screens.end(),
                       [&](const appkit::Rect& screen) { return intersects(window.frame, screen); });
}

bool wantsDockIcon(const std::vector<Window>& windows, const std::vector<appkit::Rect>& screens) {
    return std::any_of(windows.begin(), windows.end(), [&](const Window& window) { return counts(window, screens); });
}

QuitSource quitSource(const std::optional<appkit::QuitEvent>& event) {
    // Without an event both flags stay false, which quitAction turns into a real quit.
    if (!event) return {};
    // Only the presence of each value is read, not its text.
    return {event->senderBundleIdentifier.has_value(), event->reason.has_value()};
}

QuitAction quitAction(bool fromDock, bool hasReason, bool showsDockIcon) {
    return fromDock && !hasReason && showsDockIcon ? QuitAction::closeWindows : QuitAction::quit;
}

void selfTest(int& failures) {
    const std::vector<appkit::Rect> screen = {{{0, 0}, {1512, 982}}};
    const appkit::Rect usual{{200, 200}, {700, 500}};
    const Window settings{true, true, false, false, usual};
    // Spans x=-30000 to -29300, wholly left of the screen, so only its position keeps it from
    // counting.
    const Window offscreen{true, true, false, false, {{-30000, 200}, {700, 500}}};
    const Window bar{true, true, true, false, usual};
    const Window untitled{true, false, false, false, usual};
    const Window hidden{false, true, false, false, usual};
    const Window minimised{false, true, false, true, usual};
    auto icon = [&](std::vector<Window> windows) { return wantsDockIcon(windows, screen); };
    auto expectList = [&](const std::string& name, const std::vector<bool>& got, const std::vector<bool>& want) {
        SelfTest::expectString(name, boolList(got), boolList(want), failures);
    };
    auto expectAction = [&](const std::string& name, QuitAction got, QuitAction want) {
        SelfTest::expectString(name, quitActionName(got), quitActionName(want), failures);
    };
    SelfTest::expectBool("dock: control, Settings open shows the Dock icon", icon({settings}), true, failures);
    SelfTest::expectBool("dock: no window is menu bar only", icon({}), false, failures);
    expectList("dock: an offscreen render (x=-30000), the bar, untitled and hidden windows don't count",
               {icon({offscreen}), icon({bar}), icon({untitled}), icon({hidden})}, {false, false, false, false});
    SelfTest::expectBool("dock: a minimised window keeps the icon", icon({minimised}), true, failures);
    SelfTest::expectBool("dock: one real window among renders and the bar is enough",
                         icon({offscreen, bar, settings}), true, failures);
    // The second entry is negated: true there means that having no window gives no icon.
    expectList("dock: the policy for each", {icon({settings}), !icon({})}, {true, true});
    expectAction("dock quit: Quit from the Dock with Settings open closes Settings, the app keeps running",
                 quitAction(true, false, true), QuitAction::closeWindows);
    expectAction("dock quit: the tray menu's Quit, Ctrl+Q and the updater (no taskbar event) really quit",
                 quitAction(false, false, true), QuitAction::quit);
    expectAction("dock quit: logout, restart and shutdown really quit, even from the Dock",
                 quitAction(true, true, true), QuitAction::quit);
    expectAction("dock quit: not in the Dock (menu bar only), a quit event really quits",
                 quitAction(true, false, false), QuitAction::quit);
}

}  // namespace quendra::DockPolicy
