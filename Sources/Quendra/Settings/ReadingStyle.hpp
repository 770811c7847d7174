#pragma once
// How text is prepared for reading aloud: optimized skips what nobody says aloud (ids, stamps,
// hashes, headers), literal reads everything as written. Not stored itself: it is the view of
// the `skipNonSpeech` setting (`Settings::readingStyle`).
#include "Platform/Foundation/RawValue.hpp"

#include <string_view>

namespace quendra {

enum class ReadingStyle { optimized, literal };

// "Optimized", "Literal".
constexpr std::string_view title(ReadingStyle style) {
    return style == ReadingStyle::optimized ? "Optimized" : "Literal";
}

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::ReadingStyle> {
    static constexpr std::array<std::string_view, 2> names{"optimized", "literal"};
};
