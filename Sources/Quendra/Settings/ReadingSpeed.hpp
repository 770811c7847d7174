#pragma once
// How fast text is read aloud.
#include "Platform/Foundation/RawValue.hpp"

#include <optional>
#include <string>

namespace quendra {

enum class ReadingSpeed { slower, normal, fast, fastest };

// The older text "faster" gives fastest; a raw value its speed; anything else normal.
inline ReadingSpeed readingSpeedFromStored(const std::optional<std::string>& stored) {
    if (!stored) return ReadingSpeed::normal;
    if (*stored == "faster") return ReadingSpeed::fastest;
    return foundation::fromRawValue<ReadingSpeed>(*stored).value_or(ReadingSpeed::normal);
}

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::ReadingSpeed> {
    static constexpr std::array<std::string_view, 4> names{"slower", "normal", "fast", "fastest"};
};
