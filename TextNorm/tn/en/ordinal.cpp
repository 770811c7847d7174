/*
 * Splits a two-letter suffix from the number and checks that the two agree. If they do, the answer
 * is the ordinal; otherwise the number is read and the suffix said after it.
 */
#include "TextNorm/tn/en/ordinal.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>

namespace textnorm::tn::en::ordinal {
namespace {

// The teens are tested first, since their last digit would mislead: 111 takes "th", 121 "st".
std::string_view expectedSuffix(std::int64_t value) {
    const auto lastTwo = value % 100;
    if (lastTwo >= 11 && lastTwo <= 13) return "th";
    switch (value % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
    }
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const auto written = unicode::trimmedWhitespace(text);
    // Keeps the subtraction below from wrapping around on shorter text.
    if (written.size() < 2) return std::nullopt;
    const std::string_view suffix = std::string_view(written).substr(written.size() - 2);
    constexpr std::array<std::string_view, 4> suffixes = {"st", "nd", "rd", "th"};
    if (std::ranges::find(suffixes, suffix) == suffixes.end()) return std::nullopt;
    const auto digits = strip_commas(std::string_view(written).substr(0, written.size() - 2));
    // Also refuses a sign or an inner space, as in "-1st" and "1 st".
    if (!all_digits(digits)) return std::nullopt;
    const auto value = parse_int64(digits);
    if (!value) return std::nullopt;
    if (suffix == expectedSuffix(*value)) return ordinal_words(*value);
    const auto number = *value > 99 ? spell_digits(digits) : number_to_words(*value);
    return number + " " + std::string(suffix);
}

}  // namespace textnorm::tn::en::ordinal
