#pragma once
// Where the recording bar sits on the screen.
#include "Platform/Foundation/RawValue.hpp"

#include <optional>
#include <string>

namespace quendra {

enum class BarPosition { bottom, top };

// "top" gives top; anything else, missing included, bottom.
inline BarPosition barPositionFromStored(const std::optional<std::string>& stored) {
    return stored && *stored == "top" ? BarPosition::top : BarPosition::bottom;
}

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::BarPosition> {
    static constexpr std::array<std::string_view, 2> names{"bottom", "top"};
};
