#include "Platform/AppKit/SymbolNames.hpp"

#include <array>
#include <utility>

namespace appkit {
namespace {

// Glyphs are chosen from what DejaVu Sans (Debian's default font) draws.
constexpr std::array<std::pair<std::string_view, SymbolIcon>, 12> kSymbols{{
    {"app", {"application-x-executable", "\u25a2"}},
    {"character.book.closed", {"accessories-dictionary", "\u2261"}},
    {"checkmark.circle.fill", {"emblem-ok", "\u2714"}},
    {"ellipsis", {"view-more", "\u2026"}},
    {"exclamationmark.triangle.fill", {"dialog-warning", "\u26a0"}},
    {"magnifyingglass", {"edit-find", "\u2315"}},
    {"minus", {"list-remove", "\u2212"}},
    {"pencil", {"document-edit", "\u270e"}},
    {"plus", {"list-add", "+"}},
    {"sparkle", {"starred", "\u2726"}},
    {"xmark", {"window-close", "\u2715"}},
    {"xmark.circle.fill", {"edit-clear", "\u2716"}},
}};

}  // namespace

std::optional<SymbolIcon> symbolIcon(std::string_view symbolName) {
    for (const auto& [name, icon] : kSymbols)
        if (name == symbolName) return icon;
    return std::nullopt;
}

}  // namespace appkit
