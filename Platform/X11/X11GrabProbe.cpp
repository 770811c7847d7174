/*
 * Finds out whether a key is held by another client by grabbing it for a moment, once per lock-key
 * variant, and watching for BadAccess. The error handler is process-wide and takes no user data,
 * so the answer travels through the global flag.
 */
#include "Platform/X11/X11GrabProbe.hpp"

#include <X11/keysym.h>

#include <vector>

namespace x11desktop {
namespace {

bool refused = false;

int recordRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) refused = true;
    return 0;
}

// The modifier bit Num Lock sets on this server (Mod2 on most), 0 when no modifier holds it.
unsigned int numLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (!numLock) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    unsigned int mask = 0;
    // The map holds max_keypermod keycodes for each of eight modifiers; a match in row 4 gives 1
    // << 4, which is Mod2.
    for (int modifier = 0; modifier < 8 && !mask; ++modifier)
        for (int i = 0; i < map->max_keypermod; ++i)
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock) mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask;
}

}  // namespace

GrabProbe probeKeyGrab(Display* display, KeyCode key, unsigned int xModifiers) {
    const Window root = DefaultRootWindow(display);
    const unsigned int numLock = numLockMask(display);
    std::vector<unsigned int> variants{xModifiers, xModifiers | LockMask};
    if (numLock) variants.insert(variants.end(), {xModifiers | numLock, xModifiers | numLock | LockMask});
    XSync(display, False);  // earlier requests' errors go to the handler they were made under
    auto* previous = XSetErrorHandler(recordRefusal);
    GrabProbe found = GrabProbe::free;
    for (unsigned int modifiers : variants) {
        refused = false;
        XGrabKey(display, key, modifiers, root, False, GrabModeAsync, GrabModeAsync);
        // Errors arrive asynchronously; the sync brings a refusal in before the flag is read.
        XSync(display, False);
        if (refused) {
            found = GrabProbe::taken;
            break;
        }
        XUngrabKey(display, key, modifiers, root);
    }
    // Errors of the last ungrab must still reach this handler, so it syncs before restoring the
    // previous one.
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}

}  // namespace x11desktop
