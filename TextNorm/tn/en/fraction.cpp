/*
 * Reads a fraction alone or after a whole number. parse first closes up the spaces around the
 * slash; a space that still remains then separates the whole number from the fraction, and
 * fraction_words reads the "n/d" part in both cases. If a needed integer doesn't parse, the whole
 * text gets no answer.
 */
#include "TextNorm/tn/en/fraction.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>

namespace textnorm::tn::en::fraction {
namespace {

// "4th" as "4": a digit run followed by an ordinal suffix of either case.
std::string_view withoutOrdinalSuffix(std::string_view denominator) {
    // Two characters can't hold a digit and a suffix, so they come back unchanged.
    if (denominator.size() <= 2) return denominator;
    const auto digits = denominator.substr(0, denominator.size() - 2);
    const auto suffix = foundation::asciiLowercased(denominator.substr(denominator.size() - 2));
    constexpr std::array<std::string_view, 4> suffixes = {"st", "nd", "rd", "th"};
    if (!all_digits(digits) || std::ranges::find(suffixes, suffix) == suffixes.end()) return denominator;
    return digits;
}

std::string denominatorWord(std::int64_t numerator, std::int64_t denominator) {
    const bool one = numerator == 1;
    switch (denominator) {
    case 2: return one ? "half" : "halves";
    case 3: return one ? "third" : "thirds";
    case 4: return one ? "quarter" : "quarters";
    // Only a numerator of exactly 1 takes the singular. A negative denominator also lands here:
    // "3/-4" gives "three minus fourths".
    default: return ordinal_words(denominator) + (one ? "" : "s");
    }
}

}  // namespace

std::optional<std::string> fraction_words(std::string_view text, bool mixed) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    // Splitting at the first slash leaves "2/3" as the denominator of "1/2/3", which is no
    // integer, so the text is refused.
    const auto numerator = parse_int64(unicode::trimmedWhitespace(text.substr(0, slash)));
    const auto denominatorText = unicode::trimmedWhitespace(text.substr(slash + 1));
    const auto denominator = parse_int64(withoutOrdinalSuffix(denominatorText));
    if (!numerator || !denominator) return std::nullopt;
    if (*denominator == 1) return number_to_words(*numerator) + " over one";
    if (mixed && *numerator == 1 && *denominator == 2) return "a half";
    return number_to_words(*numerator) + " " + denominatorWord(*numerator, *denominator);
}

std::optional<std::string> parse(std::string_view text) {
    const auto written = unicode::trimmedWhitespace(text);
    if (written.find('/') == std::string::npos) return std::nullopt;
    // Removes just one space on each side: "3  /  4" becomes "3 / 4", whose remaining space makes
    // 3 the whole number and "/ 4" a fraction without a numerator, so there is no answer.
    const auto joined = unicode::replacingOccurrences(unicode::replacingOccurrences(written, " /", "/"), "/ ", "/");
    const auto space = joined.find(' ');
    if (space == std::string::npos) return fraction_words(joined, false);
    const auto whole = parse_int64(unicode::trimmedWhitespace(std::string_view(joined).substr(0, space)));
    if (!whole) return std::nullopt;
    const auto fraction = fraction_words(unicode::trimmedWhitespace(std::string_view(joined).substr(space + 1)), true);
    if (!fraction) return std::nullopt;
    return number_to_words(*whole) + " and " + *fraction;
}

}  // namespace textnorm::tn::en::fraction
