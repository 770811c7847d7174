#pragma once
// How much a dictation is cleaned up; stored and coded in JSON as its raw value.
#include "Platform/Foundation/RawValue.hpp"

#include <string_view>

namespace quendra {

enum class CleanupLevel { literal, light, paragraphs, smart };

// "Turbo", "Light", "Paragraphs", "Smart".
std::string_view title(CleanupLevel level);

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::CleanupLevel> {
    static constexpr std::array<std::string_view, 4> names{"literal", "light", "paragraphs", "smart"};
};
