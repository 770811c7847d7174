#pragma once
// What dictating and typing speeds are counted in: words, or characters of Japanese text (which
// has no blanks between its words). Rates are words or characters per minute accordingly.
#include "Platform/Foundation/RawValue.hpp"

#include <array>
#include <string_view>

namespace quendra {

enum class SpeedUnit { words, japanese };

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::SpeedUnit> {
    static constexpr std::array<std::string_view, 2> names{"words", "japanese"};
};
