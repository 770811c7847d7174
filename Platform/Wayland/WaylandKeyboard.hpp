#pragma once
// The keyboard on Wayland, where no application may watch or read the session's keys. A posted
// key goes through the virtual-keyboard protocol (zwp_virtual_keyboard_manager_v1, wlroots), else
// through the RemoteDesktop portal when one is given (GNOME, KDE; where no clipboard reaches
// other apps, GNOME, the text itself is typed through it), to whatever has the focus:
// the compositor tells no process ids, so a target process is not checked; the front window's
// app id (foreign-toplevel, when the compositor lists its windows) picks the terminal chord. The
// whole chord is posted at the key down — its modifiers down, the key down and up, the
// modifiers up — with our own keymap, so no modifier stays pressed and the user's layout does
// not matter. The global monitors hear what an attached key source (evdev,
// for users who opt in) reads, the local ones Qt's key events in our own windows (KeyMonitors,
// shared with X11); the modifier state is the key source's, else none. Runs on the main loop.
#include <functional>
#include <memory>

#include "Platform/AppKit/Events.hpp"

namespace waylanddesktop {

class WaylandConnection;
class ForeignToplevels;
class PortalKeyPoster;

class WaylandKeyboard final : public appkit::KeyboardEvents {
public:
    // Without a virtual-keyboard manager nothing can be posted (canPostEvents is false);
    // `toplevels` may be null.
    WaylandKeyboard(std::shared_ptr<WaylandConnection> connection, std::shared_ptr<ForeignToplevels> toplevels);
    ~WaylandKeyboard() override;
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    uint64_t modifierFlags() const override;
    bool canPostEvents() const override;
    bool hearsSessionKeys() const override;  // with a key source attached
    bool postKey(std::optional<int32_t> processIdentifier, uint16_t keyCode, bool keyDown, uint64_t flags) override;
    // On the virtual keyboard at once; through the portal once the desktop allowed posting.
    void releaseChordKeys() override;
    [[nodiscard]] foundation::ObserverToken addGlobalMonitor(appkit::EventMask mask,
                                                             std::function<void(const appkit::Event&)> handler) override;
    [[nodiscard]] foundation::ObserverToken addLocalMonitor(
        appkit::EventMask mask, std::function<std::optional<appkit::Event>(const appkit::Event&)> handler) override;

    // Where the compositor has no virtual keyboard: chords go through the RemoteDesktop portal
    // once the desktop allowed it (asked at the first one); with `typeText` (no clipboard other
    // apps read) text is typed through it instead of pasted, checked first against the seat's
    // layout; a window of ours that asked for no focus but has it (the bar, where there is no
    // layer-shell) is hidden first and the typing waits until the focus is back with the app.
    void usePortalPoster(std::shared_ptr<PortalKeyPoster> poster, bool typeText);
    bool typesText() const override;
    // Where chords go through the portal, the session is asked for now (typing waits for the
    // desktop's answer itself).
    void preparePosting() override;
    void typeText(const std::string& text, std::function<void(const appkit::TypingOutcome&)> done) override;
    // A source of the session's key events (evdev); its events reach the global monitors, and
    // `modifiers` is asked for the modifier state.
    void attachKeySource(std::function<uint64_t()> modifiers);
    void deliver(const appkit::Event& event);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace waylanddesktop
