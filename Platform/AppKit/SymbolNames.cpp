/*
 * Looks up a symbol name in a fixed table and gives the icon theme's name and the fallback outline
 * for it. The table is built at compile time and nothing changes it, so lookups share no mutable
 * state and may run on several threads at once. The result is a copy of two string views into
 * string literals, which stay valid for the whole run. The array's length is written out and must
 * follow the rows: one row too many does not compile, while one too few leaves an entry with an
 * empty name.
 */
#include "Platform/AppKit/SymbolNames.hpp"

#include <array>
#include <utility>

namespace appkit {
namespace {

// The outlines are filled even-odd in a 16 × 16 box, so an inner ring is a hole.
constexpr std::array<std::pair<std::string_view, SymbolIcon>, 28> kSymbols{{
    {"app", {"application-x-executable", "M3 2h10a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1zM4 4v8h8V4z"}},
    {"bolt.fill", {"weather-storm", "M9.5 0L3 9h4.5L6.5 16 13 7H8.5z"}},
    {"character.book.closed", {"accessories-dictionary", "M3 1h9a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H3zM5 3v2h6V3z"}},
    {"checkmark", {"object-select", "M6 13.2L1.6 8.8 3 7.4l3 3 7-7 1.4 1.4z"}},
    {"checkmark.circle.fill",
     {"emblem-ok", "M8 1a7 7 0 1 0 0 14A7 7 0 1 0 8 1zM6.8 11.2L3.8 8.2l1.1-1.1 1.9 1.9 4.3-4.3 1.1 1.1z"}},
    {"clock", {"appointment-soon", "M8 1a7 7 0 1 0 0 14A7 7 0 1 0 8 1zM8 2.5a5.5 5.5 0 1 1 0 11a5.5 5.5 0 1 1 0-11zM7.25 4h1.5v3.7l2.6 1.5-.75 1.3-3.35-1.95z"}},
    {"ellipsis", {"view-more", "M2 8a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0-3 0zM6.5 8a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0-3 0zM11 8a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0-3 0z"}},
    {"exclamationmark.triangle", {"dialog-warning", "M8 1l7.5 13.5H.5zM8 4L3.1 13h9.8zM7.3 6.5h1.4V10H7.3zM7.3 11h1.4v1.4H7.3z"}},
    {"exclamationmark.triangle.fill", {"dialog-warning", "M8 1l7.5 13.5H.5zM7.2 5.5h1.6V10H7.2zM7.2 11.2h1.6v1.6H7.2z"}},
    {"gauge", {"utilities-system-monitor", "M8 3a7 7 0 0 0-7 7v2h14v-2a7 7 0 0 0-7-7zM11.5 5.8l1 1L9 10.4A1.5 1.5 0 1 1 7.6 9z"}},
    {"gearshape", {"preferences-system", "M7 0h2l.4 2.2 1.5.6 1.8-1.3 1.4 1.4-1.3 1.8.6 1.5L16 7v2l-2.2.4-.6 1.5 1.3 1.8-1.4 1.4-1.8-1.3-1.5.6L9 16H7l-.4-2.2-1.5-.6-1.8 1.3-1.4-1.4 1.3-1.8-.6-1.5L0 9V7l2.2-.4.6-1.5-1.3-1.8 1.4-1.4 1.8 1.3 1.5-.6zM8 5.5a2.5 2.5 0 1 0 0 5a2.5 2.5 0 1 0 0-5z"}},
    {"hand.raised.fill", {"security-medium", "M4 8V4a1 1 0 0 1 2 0v3h.5V2a1 1 0 0 1 2 0v5H9V2.5a1 1 0 0 1 2 0V7h.5V4a1 1 0 0 1 2 0v6a5 5 0 0 1-5 5H8a5 5 0 0 1-5-5V9a1 1 0 0 1 1-1z"}},
    {"keyboard", {"input-keyboard", "M1 4h14v8H1zM3 6v1.5h1.5V6zM6 6v1.5h1.5V6zM9 6v1.5h1.5V6zM12 6v1.5h1.5V6zM4 9v1.5h8V9z"}},
    {"lock", {"changes-prevent", "M4 7V5a4 4 0 0 1 8 0v2h1v8H3V7zM6 7h4V5a2 2 0 0 0-4 0z"}},
    {"magnifyingglass", {"edit-find", "M6.5 1a5.5 5.5 0 1 0 3.2 10l3.9 3.9 1.4-1.4-3.9-3.9A5.5 5.5 0 0 0 6.5 1zM6.5 3a3.5 3.5 0 1 1 0 7a3.5 3.5 0 1 1 0-7z"}},
    {"mic.fill", {"audio-input-microphone", "M8 1a2 2 0 0 1 2 2v5a2 2 0 0 1-4 0V3a2 2 0 0 1 2-2zM3 7h1.5v1a3.5 3.5 0 0 0 7 0V7H13v1a5 5 0 0 1-4.25 4.94V14H11v1.5H5V14h2.25v-1.06A5 5 0 0 1 3 8z"}},
    {"minus", {"list-remove", "M2 7h12v2H2z"}},
    {"paperplane.fill", {"mail-send", "M1 7.5L15 1 9.5 15 7.5 9z"}},
    {"pencil", {"document-edit", "M11.5 1.5l3 3-9 9h-3v-3z"}},
    {"plus", {"list-add", "M7 2h2v5h5v2H9v5H7V9H2V7h5z"}},
    {"sparkle", {"starred", "M8 0l2 6 6 2-6 2-2 6-2-6-6-2 6-2z"}},
    {"text.alignleft", {"insert-text", "M2 3h12v2H2zM2 7h12v2H2zM2 11h8v2H2z"}},
    {"waveform", {"audio-x-generic", "M1 7h1.5v2H1zM4 5h1.5v6H4zM7 2h1.5v12H7zM10 4h1.5v8H10zM13 6h1.5v4H13z"}},
    {"waveform.badge.plus", {"document-open", "M1 6h1.5v4H1zM4 4h1.5v8H4zM7 2h1.5v9H7zM12 9h1.5v2.5H16V13h-2.5v2.5H12V13H9.5v-1.5H12z"}},
    {"wrench", {"applications-utilities", "M11 1a4 4 0 0 0-3.8 5.2L1.5 11.9a1.5 1.5 0 0 0 2.1 2.1l5.7-5.7A4 4 0 0 0 15 5l-2.2 2.2-2-2L13 3a4 4 0 0 0-2-2z"}},
    {"xmark", {"window-close", "M3.4 2L8 6.6 12.6 2 14 3.4 9.4 8 14 12.6 12.6 14 8 9.4 3.4 14 2 12.6 6.6 8 2 3.4z"}},
    {"xmark.circle.fill", {"edit-clear", "M8 1a7 7 0 1 0 0 14A7 7 0 1 0 8 1zM5.5 4.4L8 6.9l2.5-2.5 1.1 1.1L9.1 8l2.5 2.5-1.1 1.1L8 9.1l-2.5 2.5-1.1-1.1L6.9 8 4.4 5.5z"}},
    {"person.2", {"system-users", "M5 2a2.5 2.5 0 1 0 0 5a2.5 2.5 0 1 0 0-5zM11 3a2 2 0 1 0 0 4a2 2 0 1 0 0-4zM0 13a5 5 0 0 1 10 0v1H0zM11 8a4 4 0 0 1 5 4v1h-5a6 6 0 0 0-1.6-4A4 4 0 0 1 11 8z"}},
}};

}  // namespace

// Names are compared whole and with case, so "waveform" does not give the row of
// "waveform.badge.plus", and "Pencil" finds nothing. For "xmark" the walk passes 25 rows and
// returns "window-close" with its outline. Two symbols may share a theme name, as both warning
// triangles do, so a theme name cannot be turned back into one symbol.
std::optional<SymbolIcon> symbolIcon(std::string_view symbolName) {
    // The walk is linear because the rows are not fully sorted: "person.2" stands after
    // "xmark.circle.fill", which a binary search could miss. The first match wins, so a second row
    // with the same name would not be reached.
    for (const auto& [name, icon] : kSymbols)
        if (name == symbolName) return icon;
    // An unknown name is an ordinary answer, so a caller has to check the optional before reading
    // the icon.
    return std::nullopt;
}

}  // namespace appkit
