#pragma once
// Spoken ordinals as digits with their English suffix: "twenty first" is written "21st", "one
// hundredth" "100th". The last word is the ordinal; the words before it are a cardinal that a
// unit ordinal follows at a round ten ("ten first" is 11th) and a teen or tens ordinal at a round
// hundred ("one hundred twelfth" is 112th), or that a scale ordinal multiplies ("two thousandth"
// is 2000th). "twenty eleventh", "the fifth" and "fifth street" are no ordinals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {

// "st", "nd", "rd" or "th" as English writes it after n (11th, 12th and 13th, then 21st, 22nd).
std::string ordinal_suffix(std::int64_t n);

// The value of a spoken ordinal ("thirty second" is 32), by the rules above; nothing for other
// words.
std::optional<std::int64_t> ordinal_value(std::string_view text);

namespace ordinal {

std::optional<std::string> parse(std::string_view text);

}  // namespace ordinal
}  // namespace textnorm::itn::en
