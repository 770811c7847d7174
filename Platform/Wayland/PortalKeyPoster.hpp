#pragma once
// Key posting through the desktop portal's RemoteDesktop (GNOME, KDE), where the compositor has
// no virtual keyboard: one session with a keyboard device per run, which the desktop asks the
// user to allow once (Debian 12's portal keeps no permission between runs); then each chord is
// sent as keysyms — its modifiers down, the key down and up, the modifiers up — so no modifier
// stays pressed. Until the desktop has allowed it nothing is posted; a refusal is logged.
// Runs on the main loop, which is Qt's, over the session bus.
#include <functional>
#include <memory>
#include <string>

#include "Platform/AppKit/ShortcutTable.hpp"

namespace waylanddesktop {

class PortalKeyPoster {
public:
    explicit PortalKeyPoster(std::function<void(const std::string&)> log);
    ~PortalKeyPoster();
    PortalKeyPoster(const PortalKeyPoster&) = delete;
    PortalKeyPoster& operator=(const PortalKeyPoster&) = delete;

    // Makes the session and asks the desktop (its dialog appears now).
    void start();
    bool ready() const;
    // False until the desktop allowed posting, or for a keysym the chord names wrongly.
    bool postChord(const appkit::KeyChord& chord);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace waylanddesktop
