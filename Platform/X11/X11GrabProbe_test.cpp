// The probe of keys another client holds, against the X server of scripts/desktop-test: a second
// connection plays the desktop that grabbed its lock-screen key.
#include "Platform/X11/X11Keyboard.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace x11desktop {
namespace {

using namespace appkit::ModifierFlag;

constexpr uint16_t kW = 13, kV = 9, kL = 37, kF12 = 111;

// Another client of the server with passive grabs on the root window, as a desktop's shortcut
// daemon keeps them.
class OtherClient {
public:
    OtherClient() : display_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (display_) XCloseDisplay(display_);
    }
    bool open() const { return display_ != nullptr; }
    // True when the server granted the grab.
    bool grab(KeySym keysym, unsigned int modifiers) {
        granted_ = true;
        auto* previous = XSetErrorHandler(&OtherClient::refuse);
        XGrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers, DefaultRootWindow(display_), False,
                 GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
        XSetErrorHandler(previous);
        return granted_;
    }
    void release(KeySym keysym, unsigned int modifiers) {
        XUngrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers, DefaultRootWindow(display_));
        XSync(display_, False);
    }

private:
    static int refuse(Display*, XErrorEvent* error) {
        if (error->error_code == BadAccess) granted_ = false;
        return 0;
    }
    static inline bool granted_ = true;
    Display* display_;
};

TEST(X11GrabProbe, AKeyAnotherClientGrabbedIsTakenAndTheProbeKeepsNoGrab) {
    SKIP_WITHOUT_DESKTOP();
    X11Keyboard keyboard;
    OtherClient desktop;
    ASSERT_TRUE(desktop.open());
    ASSERT_TRUE(desktop.grab(XK_l, ControlMask | Mod1Mask));
    ASSERT_TRUE(desktop.grab(XK_F12, 0));
    EXPECT_EQ(keyboard.isKeyTakenElsewhere(kL, control | option), true);
    EXPECT_EQ(keyboard.isKeyTakenElsewhere(kF12, 0), true);
    // Another modifier set or another key is free.
    EXPECT_EQ(keyboard.isKeyTakenElsewhere(kL, control | option | shift), false);
    EXPECT_EQ(keyboard.isKeyTakenElsewhere(kW, control | option), false);
    EXPECT_EQ(keyboard.isKeyTakenElsewhere(kV, control | option), false);
    // The probe let go of what it grabbed: the other client may take the key after it.
    EXPECT_TRUE(desktop.grab(XK_w, ControlMask | Mod1Mask));
    EXPECT_EQ(keyboard.isKeyTakenElsewhere(kW, control | option), true);
    desktop.release(XK_l, ControlMask | Mod1Mask);
    EXPECT_EQ(keyboard.isKeyTakenElsewhere(kL, control | option), false);
    // A key the table does not know cannot be asked.
    EXPECT_EQ(keyboard.isKeyTakenElsewhere(999, 0), std::nullopt);
}

}  // namespace
}  // namespace x11desktop
