#pragma once
// The keyboard on X11. The global monitor reads XInput 2 raw key and button events of the root
// window: it observes every press and release without grabbing, so each key still reaches the
// focused application. A modifier key gives one flags change per press and per release (its
// auto-repeats are dropped), another key's repeats come flagged. The flags, with left and
// right apart, come from the keys held down. The local monitor is Qt's own key events in this
// application's windows; while one of them is active the global monitors hear nothing, as
// elsewhere. A posted key goes through XTest to the focused window, and only when the target is the
// application in front, the chord chosen by the front window's class (ShortcutTable); its letter
// comes from a key that gives it in the keyboard group in force, or from a spare key given the
// letter for two seconds where the layout has none (Russian alone). Everything runs on the main
// loop, which is Qt's.
// Construction fails with std::runtime_error when the display or its extensions are missing.
#include <memory>

#include "Platform/AppKit/Events.hpp"

namespace x11desktop {

class X11Keyboard final : public appkit::KeyboardEvents {
public:
    X11Keyboard();  // opens its own connection to $DISPLAY
    ~X11Keyboard() override;
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    uint64_t modifierFlags() const override;
    bool canPostEvents() const override;
    bool postKey(std::optional<int32_t> processIdentifier, uint16_t keyCode, bool keyDown, uint64_t flags) override;
    void releaseChordKeys() override;
    appkit::PasteSource pasteSource() const override;
    // By a probe grab on the root window (X11GrabProbe); none for a key the table doesn't know.
    std::optional<bool> isKeyTakenElsewhere(uint16_t keyCode, uint64_t flags) const override;
    [[nodiscard]] foundation::ObserverToken addGlobalMonitor(appkit::EventMask mask,
                                                             std::function<void(const appkit::Event&)> handler) override;
    [[nodiscard]] foundation::ObserverToken addLocalMonitor(
        appkit::EventMask mask, std::function<std::optional<appkit::Event>(const appkit::Event&)> handler) override;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace x11desktop
