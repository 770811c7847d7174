#pragma once
// Identifiers and numbers written as decimal integers: a recognizer's token ids in its vocabulary
// file, the numbered speakers of a diarizer's speaker database, the numbers of a text read aloud.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velomir {

// The text read as a decimal integer: an optional "+" or "-" and then one or more digits 0 to 9
// and nothing else, within the signed 64-bit range ("07" reads as 7); nothing for any other text.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);
inline std::optional<std::int64_t> parseTokenId(std::string_view key) { return parseDecimalInteger(key); }

}  // namespace velomir
