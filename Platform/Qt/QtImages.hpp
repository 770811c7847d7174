#pragma once
// Images of the platform layer as Qt icons. Private to this folder: it includes Qt.
#include <QIcon>

#include "Platform/AppKit/StatusItem.hpp"

namespace qtdesktop {

// Drawn pixels when the image has them (RGBA rows, checked against its size), else the icon
// theme's icon of that name, else the application's own drawn icon.
QIcon iconFor(const appkit::Image& image);
// The application's icon drawn in code: a round badge with a microphone, for any size.
QIcon applicationIcon();

}  // namespace qtdesktop
