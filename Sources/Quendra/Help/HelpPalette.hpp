#pragma once
// Get Help's colours: 23 named colours, each with one value for a light and one for a dark
// appearance, sRGB in whole 255ths. The appearance is the application's: a window background
// darker than half lightness in the application palette is dark. Views resolve a colour when
// they draw, so a palette change redraws them with the other values.
#include <cstdint>
#include <string_view>

class QColor;

namespace quendra::HelpPalette {

enum class Color {
    primaryText, secondaryText,
    amber, amberStroke, amberFill,
    green, greenStroke, greenFill, greenBar,
    blue, blueFill, blueStroke,
    fixFill, fixBar, stepCircle,
    evidenceFill, evidenceBar,
    cardFill, cardStroke,
    optionFill, optionStroke,
    logPreviewFill, maskHighlight,
};
inline constexpr int kColorCount = 23;

enum class Appearance { light, dark };

struct Shade {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Shade&) const = default;
};

Shade shade(Color color, Appearance appearance);
std::string_view name(Color color);

// The application palette's appearance (needs the Qt application).
Appearance currentAppearance();
// `color` in the current appearance.
QColor color(Color color);
QColor color(Color color, Appearance appearance);

}  // namespace quendra::HelpPalette
