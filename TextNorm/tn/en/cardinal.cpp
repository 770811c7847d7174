/*
 * Reads a whole integer either digit by digit or as a quantity. A minus sign or a comma marks a
 * quantity, and without them the length and the leading zero decide.
 */
#include "TextNorm/tn/en/cardinal.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace textnorm::tn::en::cardinal {

std::optional<std::string> parse(std::string_view text) {
    const auto written = unicode::trimmedWhitespace(text);
    std::string_view rest = written;
    const bool negative = rest.starts_with('-');
    if (negative) rest.remove_prefix(1);
    if (!only_digits_and(rest, ",")) return std::nullopt;
    const auto digits = strip_commas(rest);
    if (digits.empty()) return std::nullopt;
    const bool grouped = digits.size() != rest.size();
    // "0123" and "12345" are spelled out here, before any parse, so their length has no limit.
    // "1234" and "-12345" go on as quantities.
    if (!negative && !grouped && ((digits.size() >= 2 && digits.front() == '0') || digits.size() >= 5))
        return spell_digits(digits);
    const auto value = parse_uint128(digits);
    if (!value) return std::nullopt;
    return (negative ? "minus " : "") + number_to_words_and(*value);
}

}  // namespace textnorm::tn::en::cardinal
