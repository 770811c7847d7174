#pragma once
// The parent_window the desktop portal's calls take, so that the desktop shows its dialog (the
// remote-desktop consent, the shortcut's bind) as a dialog of the window the user is looking at:
// our window that has the focus, else one of ours that is shown (Settings, the setup); a panel
// that never takes the focus (the recording bar), a minimized window or one shown without being
// activated (the tray's stand-in, which keeps out of the way) is never one. On Wayland it is
// "wayland:<handle>", the window's surface exported through xdg-foreign for as long as the
// window stays shown; on X11 (XWayland too) "x11:<window id in hex>". Empty when no window of
// ours is shown (a dictation started by a key) or the compositor cannot export it (`log` hears
// why, once per window shown). Main loop only.
#include <functional>
#include <string>

namespace qtdesktop {

std::string portalParentWindow(const std::function<void(const std::string&)>& log = {});

}  // namespace qtdesktop
