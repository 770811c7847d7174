#pragma once
// The design names its pictures by symbol names ("magnifyingglass", "xmark", "pencil"). On the
// Linux desktop each stands for an icon of the freedesktop icon theme, and for a character the
// views draw instead when the theme has no such icon. This is the one table of them.
#include <optional>
#include <string_view>

namespace appkit {

struct SymbolIcon {
    std::string_view themeName;  // the icon theme's name (Icon Naming Specification where it has one)
    std::string_view glyph;      // UTF-8: one character drawn in the text's colour when the theme lacks it
    bool operator==(const SymbolIcon&) const = default;
};

// None for a symbol the table does not know.
std::optional<SymbolIcon> symbolIcon(std::string_view symbolName);

}  // namespace appkit
