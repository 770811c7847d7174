#pragma once
// Key posting through the desktop portal's RemoteDesktop (GNOME, KDE), where the compositor has
// no virtual keyboard: one session with a keyboard device per run, asked for when a key is first
// needed (the desktop's dialog comes then, not at start). Where the portal offers it (version
// 2), the session is made persistent and its restore token kept, so a later start asks nothing;
// Debian 12's portal (version 1) asks once per run. A chord is sent as keysyms — its modifiers
// down, the key down and up, the modifiers up — so no modifier stays pressed; text is typed one
// keysym per character, which the compositor finds in its current layout. A refused or closed
// dialog is logged and told to whoever waits; the next need asks again. Keys wait while the
// desktop's dictation shortcut is held. Runs on the main loop,
// which is Qt's, over the session bus.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/ShortcutTable.hpp"

namespace waylanddesktop {

class PortalKeyPoster {
public:
    struct Options {
        uint32_t portalVersion = 1;  // the portal's RemoteDesktop version (the probe's)
        std::string restoreToken;    // a session kept from an earlier run (version 2)
        std::function<void(const std::string& token)> keepRestoreToken;
        // The portal's parent_window for the desktop's dialog, asked when the dialog is: the
        // window the user is looking at ("wayland:<handle>", "x11:<id>"); empty: none.
        std::function<std::string()> parentWindow = {};
        // Whether the desktop's dictation shortcut is held now: no key is sent while it is (a key
        // posted then ends the shortcut's press on KDE), the keys wait for its release.
        std::function<bool()> dictationKeyHeld = {};
    };

    PortalKeyPoster(std::function<void(const std::string&)> log, Options options);
    explicit PortalKeyPoster(std::function<void(const std::string&)> log);
    ~PortalKeyPoster();
    PortalKeyPoster(const PortalKeyPoster&) = delete;
    PortalKeyPoster& operator=(const PortalKeyPoster&) = delete;

    // Makes the session and asks the desktop now, unless that is under way or done.
    void start();
    bool ready() const;  // the desktop allowed posting
    // False until the desktop allowed posting (asking it now), or for a keysym the chord names
    // wrongly.
    bool postChord(const appkit::KeyChord& chord);
    // Types each character of `text` as its keysym once the desktop has allowed it (asking it
    // now) and `prepare` has let it go on, unless `untypable` (asked then) names a character the
    // layout cannot produce; `done` hears typed, untypable, or notAllowed with the desktop's
    // reason.
    using UntypableCheck = std::function<std::optional<std::string>(const std::string& text)>;
    using Preparation = std::function<void(std::function<void()> goOn)>;
    void typeText(const std::string& text, UntypableCheck untypable, Preparation prepare,
                  std::function<void(const appkit::TypingOutcome&)> done);
    // Sends the release of every key pressed whose release has not gone yet, waiting for each
    // (half a second at most), and drops the keys still waiting: for the end of the process, so
    // that no key stays down in the compositor. The destructor does the same.
    void releaseKeys();
    // Releases every key of the paste chords once (a run that ended inside a chord may have left
    // them down in the compositor), as soon as the desktop allows posting; logs when they went.
    void releaseChordKeys();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace waylanddesktop
