#pragma once
// Between Qt's screen coordinates (origin at the top left of the virtual desktop, y down) and
// the platform layer's (origin at the bottom left of the main screen, y up). Private to this
// folder: it includes Qt.
#include <QRect>

#include "Platform/AppKit/Geometry.hpp"

namespace qtdesktop {

// `mainScreenHeight` is the primary screen's height in Qt's coordinates.
appkit::Rect fromQtRect(const QRect& rect, int mainScreenHeight);
QRect toQtRect(const appkit::Rect& rect, int mainScreenHeight);
// The primary screen's height, 0 without screens.
int mainScreenHeight();

}  // namespace qtdesktop
