/*
 * Reads a number with a decimal point, a scale, or both. splitScale first cuts the scale off the
 * end, then parse reads the rest as an integer or as two halves around the point, and the scale is
 * put back as it was written.
 */
#include "TextNorm/tn/en/decimal.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>

namespace textnorm::tn::en::decimal {
namespace {

// The number is a copy, but the scale is a view into the text given to splitScale, so that text
// must outlive it.
struct Scaled {
    std::string number;
    std::string_view scale;  // empty: no scale
};

// The number and its scale: a scale word at the very end, or an upper-case scale letter after a
// space, with a number before either.
Scaled splitScale(std::string_view text) {
    // None of these words ends with another, so their order does not affect the match.
    constexpr std::array<std::string_view, 6> words = {"billion", "million", "trillion", "quadrillion", "quintillion",
                                                      "thousand"};
    std::string_view scale;
    for (const auto word : words)
        if (text.ends_with(word)) {
            scale = text.substr(text.size() - word.size());
            break;
        }
    // The space is required, so "1.5 K" has a scale and "2.5M" does not.
    if (scale.empty() && text.size() > 1 && text[text.size() - 2] == ' ' &&
        std::string_view("BGKMT").find(text.back()) != std::string_view::npos)
        scale = text.substr(text.size() - 1);
    if (!scale.empty()) {
        auto number = unicode::trimmedWhitespace(text.substr(0, text.size() - scale.size()));
        // A scale with no number before it is not split off, so "million" goes back whole and
        // parse refuses it.
        if (!number.empty()) return {std::move(number), scale};
    }
    return {std::string(text), {}};
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const auto written = unicode::trimmedWhitespace(text);
    if (written.empty()) return std::nullopt;
    const auto [number, scale] = splitScale(written);
    const std::string scaleText = scale.empty() ? "" : " " + std::string(scale);
    const auto point = number.find('.');
    if (point == std::string::npos) {
        std::string_view digits = number;
        const bool negative = digits.starts_with('-');
        if (negative) digits.remove_prefix(1);
        // parse_int64 takes a sign of its own, so the digit check is what stops "--5 million" once
        // the first minus is gone.
        const auto value = all_digits(digits) ? parse_int64(digits) : std::nullopt;
        if (scale.empty() || !value) return std::nullopt;
        return (negative ? "minus " : "") + number_to_words(*value) + scaleText;
    }
    std::string_view integer = std::string_view(number).substr(0, point);
    const std::string_view fraction = std::string_view(number).substr(point + 1);
    const bool negative = integer.starts_with('-');
    if (negative) integer.remove_prefix(1);
    // The integer part may be empty but the fraction may not: ".5" passes and "5." fails. A second
    // point lands in the fraction and fails there.
    if (!only_digits_and(integer, "") || !all_digits(fraction)) return std::nullopt;
    const std::string sign = negative ? "minus " : "";
    // Has to come before parse_int64, which refuses an empty text.
    if (integer.empty()) return sign + "point " + spell_digits(fraction) + scaleText;
    const auto value = parse_int64(integer);
    if (!value) return std::nullopt;
    return sign + number_to_words(*value) + " point " + spell_digits(fraction) + scaleText;
}

}  // namespace textnorm::tn::en::decimal
