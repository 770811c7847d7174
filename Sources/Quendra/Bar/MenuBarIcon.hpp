#pragma once
// The status item's image: a stroked glyph with speed lines, 18 × 18 and drawn as a template in
// the tray's own colour, with a punched-out dot while the wake word listens; while recording, one
// shared 24 × 18 red pill with the glyph in white. Each look carries the name of the same picture
// in the icon theme (DesktopEntry/icons, installed into hicolor): the tray shows that one by name,
// so the desktop draws a symbolic icon in its panel's own colour, and the pixels only where the
// theme has no such icon.
#include "Platform/AppKit/StatusItem.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace quendra {

enum class MenuBarIconStyle : uint8_t { idle, loading, recording, processing };

// Recording gives the one shared recording image whatever `listening` is; the other looks give
// a new template image each call.
std::shared_ptr<const appkit::Image> menuBarIcon(MenuBarIconStyle style, bool listening);
// The icon theme's name of a look: "app.quendra.Quendra-listening-symbolic".
std::string menuBarIconName(MenuBarIconStyle style, bool listening);

}  // namespace quendra
