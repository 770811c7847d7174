/*
 * Looks the title up by the level's number, so the titles must keep the enum's order.
 */
#include "Sources/Quendra/Settings/CleanupLevel.hpp"

namespace quendra {

std::string_view title(CleanupLevel level) {
    static constexpr std::array<std::string_view, 4> titles{"Turbo", "Light", "Paragraphs", "Smart"};
    return titles[static_cast<size_t>(level)];
}

}  // namespace quendra
