#pragma once
// Where the desktop's own dictation shortcut stands (on Wayland, the GlobalShortcuts portal's),
// as the application publishes it for the places where the user sets the dictation key: the
// General page under the shortcut picker and the setup's start-and-stop page. Until the desktop
// has given a shortcut with a key, those places tell the user to bind a key to the quendra:
// links; once it has, they name the key and where the desktop lets the user change it. Where
// the application hears the session's keys itself (X11, evdev), the picker's key works and only
// a shortcut the desktop gave is told of. Main loop only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/AppKit/DesktopShortcut.hpp"
#include "Platform/Foundation/Observers.hpp"

namespace quendra {

struct DesktopShortcutState {
    enum class Phase {
        notStarted,   // asked of the desktop, no answer yet
        unavailable,  // the desktop gives none (`reason`, empty where it offers none at all)
        choosing,     // the desktop let the user choose the key in its settings
        ready,        // given, with `trigger` as the desktop names its key
    };
    Phase phase = Phase::unavailable;
    std::string reason;
    std::string trigger;
    bool appHearsKeys = false;  // the application's own key monitors hear the session's keys
    bool operator==(const DesktopShortcutState&) const = default;

    static DesktopShortcutState notStarted() { return {Phase::notStarted, {}, {}, false}; }
    static DesktopShortcutState unavailable(std::string reason = {}) {
        return {Phase::unavailable, std::move(reason), {}, false};
    }
    static DesktopShortcutState choosing() { return {Phase::choosing, {}, {}, false}; }
    static DesktopShortcutState ready(std::string trigger) { return {Phase::ready, {}, std::move(trigger), false}; }
    DesktopShortcutState hearingKeys(bool hears = true) const {
        DesktopShortcutState state = *this;
        state.appHearsKeys = hears;
        return state;
    }
};

// The link a key bound in the desktop's settings runs to dictate: quendra://toggle on GNOME,
// whose custom shortcuts run on the press only, else quendra://start (its release bound to stop).
std::string dictationLink(std::string_view currentDesktop);

// What the key's places say of `state` (none where nothing needs saying); `currentDesktop` is
// XDG_CURRENT_DESKTOP, which names the desktop's settings app.
std::optional<std::string> desktopShortcutNote(const DesktopShortcutState& state, std::string_view currentDesktop);

// The run's one state, set by the shell as the desktop answers.
class DesktopShortcutStatus {
public:
    DesktopShortcutStatus(std::string currentDesktop, DesktopShortcutState initial);

    const DesktopShortcutState& state() const { return state_; }
    // Tells the subscribers, at once, when the state changes.
    void set(DesktopShortcutState state);
    std::optional<std::string> note() const { return desktopShortcutNote(state_, currentDesktop_); }
    [[nodiscard]] foundation::Subscription subscribe(std::function<void()> observer) {
        return changes_.subscribe([observer = std::move(observer)] { observer(); }, foundation::Delivery::immediate);
    }

private:
    std::string currentDesktop_;
    DesktopShortcutState state_;
    foundation::ObserverList<> changes_;
};

// Starts the desktop's shortcut with `handlers`, and `status` (when given) follows its answers:
// not started until the desktop answers, then choosing, ready or unavailable.
void startDesktopShortcut(appkit::DesktopShortcut& shortcut, appkit::DesktopShortcut::Handlers handlers,
                          DesktopShortcutStatus* status, bool appHearsKeys);

}  // namespace quendra
