#pragma once
// Images of the platform layer as Qt icons. Private to this folder: it includes Qt.
#include <QColor>
#include <QIcon>
#include <QImage>

#include <optional>
#include <string_view>

#include "Platform/AppKit/StatusItem.hpp"

namespace qtdesktop {

// The icon theme's icon of the image's name when the theme has a drawable one (the icon keeps the
// name, so the tray hands it on as the item's IconName), else its drawn pixels (RGBA rows,
// checked against its size), else the application's own drawn icon. A template's pixels keep
// only their alpha and take `templateColour`.
QIcon iconFor(const appkit::Image& image, const QColor& templateColour);
QIcon iconFor(const appkit::Image& image);  // templates in the palette's text colour
// The tray's icon of an image. A host that draws the pixels does not know our colours, so a
// template's glyph is drawn white on a blue rounded badge, which reads on a dark panel and on a
// light one alike and leaves every pixel outside it transparent; a picture in its own colours is
// drawn as it is. It keeps the theme's name when the theme has the picture, so a host that looks
// the name up draws it in its own panel's colour.
QIcon trayIconFor(const appkit::Image& image);
// A design symbol ("magnifyingglass", appkit::symbolIcon's table): the icon theme's icon when it
// has a drawable one, else the table's character drawn in `colour`; a null icon for a symbol the
// table does not know.
QIcon symbolIcon(std::string_view symbolName, const QColor& colour);
// The application's icon drawn in code: a round badge with a microphone, for any size.
QIcon applicationIcon();
// The icon's pixels at `pixels` square (RGBA rows); none for an icon that draws nothing.
std::optional<appkit::Image> imageOf(const QIcon& icon, int pixels);

}  // namespace qtdesktop
