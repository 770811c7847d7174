#pragma once
// The case-insensitive whole-word pattern of a phrase: its white-space separated pieces matched
// literally, any run of non-letters and non-digits between them, and no letter or digit
// touching the match on either side.
#include "Platform/NaturalLanguage/Regex.hpp"

#include <optional>
#include <string_view>

namespace quendra {

// Nothing when the phrase has no piece or the pattern does not compile.
std::optional<naturallanguage::Regex> wholeWordRegex(std::string_view phrase);

// The pattern pieces the whole-word and end-phrase patterns share.
inline constexpr std::string_view kNoLetterOrDigitBefore = "(?<![\\p{L}\\p{N}])";
inline constexpr std::string_view kNoLetterOrDigitAfter = "(?![\\p{L}\\p{N}])";
inline constexpr std::string_view kWordGap = "[^\\p{L}\\p{N}]+";
inline constexpr std::string_view kOptionalWordGap = "[^\\p{L}\\p{N}]*";

}  // namespace quendra
