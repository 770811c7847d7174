#pragma once
// The design names its pictures by symbol names ("magnifyingglass", "xmark", "pencil"). On the
// Linux desktop each stands for an icon of the freedesktop icon theme, and for an outline of our
// own that the views draw instead when the theme has no such icon (never a character: the fonts
// may lack it and draw a box). This is the one table of them.
#include <optional>
#include <string_view>

namespace appkit {

struct SymbolIcon {
    std::string_view themeName;  // the icon theme's name (Icon Naming Specification where it has one)
    std::string_view outline;    // SVG path data in a 16 × 16 box, filled even-odd in the text's colour
    bool operator==(const SymbolIcon&) const = default;
};

// None for a symbol the table does not know.
std::optional<SymbolIcon> symbolIcon(std::string_view symbolName);

}  // namespace appkit
