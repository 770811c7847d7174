/*
 * Reads a number together with its unit by trying four forms in turn: a decimal with an attached
 * word, a pair of dimensions, a number before a table unit, and an amount per unit. parse trims
 * the text and returns the first answer; a form that can't read the text returns nothing, which
 * lets the next one try. The last form calls parse again for the part before its slash, so a
 * change to the other forms also changes what can stand before "per".
 */
#include "TextNorm/tn/en/measure.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace textnorm::tn::en::measure {
namespace {

struct Unit {
    // The singular serves a whole number equal to one and the unit after "per"; decimals and
    // scaled numbers take the plural, so "1.5 kg" ends in "kilograms".
    std::string_view key, singular, plural;
};
// Keys are case-sensitive; their order means nothing (the pass tries the longest first).
constexpr std::array<Unit, 56> UNIT_WORDS = {{
    {"mm", "millimeter", "millimeters"},
    {"cm", "centimeter", "centimeters"},
    {"m", "meter", "meters"},
    {"km", "kilometer", "kilometers"},
    {"in", "inch", "inches"},
    {"ft", "foot", "feet"},
    {"yd", "yard", "yards"},
    {"mi", "mile", "miles"},
    {"mg", "milligram", "milligrams"},
    {"g", "gram", "grams"},
    {"kg", "kilogram", "kilograms"},
    {"lb", "pound", "pounds"},
    {"lbs", "pound", "pounds"},
    {"oz", "ounce", "ounces"},
    {"t", "ton", "tons"},
    {"ml", "milliliter", "milliliters"},
    {"l", "liter", "liters"},
    {"L", "liter", "liters"},
    {"gal", "gallon", "gallons"},
    {"km/h", "kilometer per hour", "kilometers per hour"},
    {"kmh", "kilometer per hour", "kilometers per hour"},
    {"kph", "kilometer per hour", "kilometers per hour"},
    {"mph", "mile per hour", "miles per hour"},
    {"m/s", "meter per second", "meters per second"},
    {"mbps", "megabit per second", "megabits per second"},
    {"gbps", "gigabit per second", "gigabits per second"},
    {"kbps", "kilobit per second", "kilobits per second"},
    {"s", "second", "seconds"},
    {"sec", "second", "seconds"},
    {"min", "minute", "minutes"},
    {"h", "hour", "hours"},
    {"hr", "hour", "hours"},
    {"hrs", "hour", "hours"},
    {"°C", "degree Celsius", "degrees Celsius"},
    {"C", "degree Celsius", "degrees Celsius"},
    {"°F", "degree Fahrenheit", "degrees Fahrenheit"},
    {"F", "degree Fahrenheit", "degrees Fahrenheit"},
    {"°K", "kelvin", "kelvin"},
    {"KB", "kilobyte", "kilobytes"},
    {"MB", "megabyte", "megabytes"},
    {"GB", "gigabyte", "gigabytes"},
    {"TB", "terabyte", "terabytes"},
    {"sq ft", "square foot", "square feet"},
    {"sq m", "square meter", "square meters"},
    {"sq km", "square kilometer", "square kilometers"},
    {"mm³", "cubic millimeter", "cubic millimeters"},
    {"cm³", "cubic centimeter", "cubic centimeters"},
    {"m³", "cubic meter", "cubic meters"},
    {"km³", "cubic kilometer", "cubic kilometers"},
    {"Hz", "hertz", "hertz"},
    {"kHz", "kilohertz", "kilohertz"},
    {"MHz", "megahertz", "megahertz"},
    {"GHz", "gigahertz", "gigahertz"},
    {"psi", "p s i", "p s i"},
    {"atm", "atmosphere", "atmospheres"},
    {"%", "percent", "percent"},
}};

// The square and cubic units of a dimension ("10x12 m2"), which the table does not hold.
struct DimensionUnit {
    // There is one wording only, in the plural, whatever the sides are: "1x1 m2" gives "one by one
    // square meters".
    std::string_view token, words;
};
constexpr std::array<DimensionUnit, 13> DIMENSION_UNITS = {{
    {"m2", "square meters"}, {"m²", "square meters"}, {"m3", "cubic meters"}, {"m³", "cubic meters"},
    {"km2", "square kilometers"}, {"km²", "square kilometers"}, {"cm2", "square centimeters"},
    {"cm²", "square centimeters"}, {"mm2", "square millimeters"}, {"mm²", "square millimeters"},
    {"ft2", "square feet"}, {"km3", "cubic kilometers"}, {"km³", "cubic kilometers"},
}};

constexpr std::array<std::string_view, 4> SCALE_WORDS = {"thousand", "million", "billion", "trillion"};

// Matches the whole key with its case, or returns null. The pointer leads into the constant table,
// so it stays valid and the caller doesn't own it.
const Unit* unitOf(std::string_view key) {
    const auto found = std::ranges::find(UNIT_WORDS, key, &Unit::key);
    return found == UNIT_WORDS.end() ? nullptr : &*found;
}

// Digits with commas anywhere (removed), up to 2^128 - 1, as cardinal words.
std::optional<std::string> cardinalWords(std::string_view written) {
    const auto value = parse_uint128(strip_commas(written));
    if (!value) return std::nullopt;
    return number_to_words_and(*value);
}

// A decimal with a unit word after a dash ("1.5-inch"), or a multiple ("2.5x").
std::optional<std::string> attachedUnitWord(std::string_view text) {
    std::string_view number, word;
    // The first dash takes precedence over a closing "x". With neither, the word stays empty and
    // the next check refuses the text.
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        number = text.substr(0, dash);
        word = text.substr(dash + 1);
    } else if (text.ends_with('x') || text.ends_with('X')) {
        number = text.substr(0, text.size() - 1);
        word = "x";
    }
    // The word may be any run of ASCII letters; it isn't looked up in the unit table and is spoken
    // as written.
    if (word.empty() || !std::ranges::all_of(word, foundation::isAsciiAlpha)) return std::nullopt;
    const auto point = number.find('.');
    // A whole number is refused here, so "5-inch" gets no reading from this form.
    if (point == std::string_view::npos) return std::nullopt;
    const auto fraction = number.substr(point + 1);
    const auto integerWords = cardinalWords(number.substr(0, point));
    // The integer part may contain commas, but the fraction must be digits only because it is
    // spelled one by one.
    if (!all_digits(fraction) || !integerWords) return std::nullopt;
    return *integerWords + " point " + spell_digits(fraction) + " " + std::string(word);
}

// "10x12 m2": two digit runs joined by an "x", a space and a dimension unit.
std::optional<std::string> dimensions(std::string_view text) {
    // Everything after the first space must be the unit, so "10 x 12 m2" is refused: its remainder
    // is "x 12 m2".
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto unit = std::ranges::find(DIMENSION_UNITS, text.substr(space + 1), &DimensionUnit::token);
    if (unit == DIMENSION_UNITS.end()) return std::nullopt;
    const auto sides = text.substr(0, space);
    const auto by = sides.find_first_of("xX");
    // Each side needs at least one character. A second "x" stays in the second side, so "1x2x3 m2"
    // fails the digit check on "2x3".
    if (by == std::string_view::npos || by == 0 || by + 1 == sides.size()) return std::nullopt;
    const auto first = sides.substr(0, by), second = sides.substr(by + 1);
    // The digit check comes first because cardinalWords alone would accept commas.
    const auto firstWords = all_digits(first) ? cardinalWords(first) : std::nullopt;
    const auto secondWords = all_digits(second) ? cardinalWords(second) : std::nullopt;
    if (!firstWords || !secondWords) return std::nullopt;
    return *firstWords + " by " + *secondWords + " " + std::string(unit->words);
}

// "5 million km": an integer, a scale word after the last white space, and the unit.
std::optional<std::string> scaledQuantity(std::string_view number, const Unit& unit) {
    // Works on code points because white space may take several bytes in UTF-8, as a no-break
    // space does; a byte offset could then cut through a character.
    const auto codePoints = unicode::codePoints(number);
    const auto lastSpace = std::ranges::find_if(codePoints.rbegin(), codePoints.rend(), unicode::isWhitespace);
    if (lastSpace == codePoints.rend()) return std::nullopt;
    // Turns the reverse iterator into a forward index. In "5 million" the space is at index 1, its
    // distance to rend() is 2, and split becomes 1: "5" lies before it and "million" after.
    const auto split = static_cast<std::size_t>(codePoints.rend() - lastSpace) - 1;
    const auto scale = foundation::asciiLowercased(unicode::utf8(std::u32string_view(codePoints).substr(split + 1)));
    if (std::ranges::find(SCALE_WORDS, scale) == SCALE_WORDS.end()) return std::nullopt;
    const auto words = cardinalWords(unicode::utf8(std::u32string_view(codePoints).substr(0, split)));
    if (!words) return std::nullopt;
    // The plural holds even for one: "1 million km" ends in "million kilometers".
    return *words + " " + scale + " " + std::string(unit.plural);
}

// A signed integer or decimal before one table unit.
std::optional<std::string> quantity(std::string_view text, const Unit& unit) {
    // The text must end with the unit's key, or this subtraction cuts the wrong part. tableUnit
    // ensures it through unit_follows_number, which also lets a bare unit through; the empty check
    // below refuses that.
    auto number = unicode::trimmedWhitespace(text.substr(0, text.size() - unit.key.size()));
    if (number.empty()) return std::nullopt;
    // "1990 s" is a decade, left to the date pass.
    if (unit.key == "s" && number.size() == 4 && all_digits(number) && number.back() == '0') return std::nullopt;
    // Must run before the digit check, which would refuse the letters of a scale word.
    if (auto scaled = scaledQuantity(number, unit)) return scaled;
    const bool negative = number.starts_with('-');
    // Trimming again after the sign allows "- 5 kg".
    if (negative) number = unicode::trimmedWhitespace(std::string_view(number).substr(1));
    const auto digits = strip_commas(number);
    if (digits.empty() || !only_digits_and(digits, ".")) return std::nullopt;
    const std::string sign = negative ? "minus " : "";
    if (const auto point = digits.find('.'); point != std::string::npos) {
        const auto integer = std::string_view(digits).substr(0, point);
        const auto fraction = std::string_view(digits).substr(point + 1);
        // One point with a digit after it ("5. kg" has no reading).
        if (fraction.find('.') != std::string_view::npos || fraction.empty()) return std::nullopt;
        // A missing integer part counts as zero, so ".5 kg" reads "zero point five kilograms".
        // Before a point the value must fit 64 bits, while a whole number below may use 128.
        const auto value = integer.empty() ? std::optional<std::int64_t>(0) : parse_int64(integer);
        if (!value) return std::nullopt;
        return sign + number_to_words_and(static_cast<uint128>(*value)) + " point " + spell_digits(fraction) + " " +
               std::string(unit.plural);
    }
    const auto value = parse_uint128(digits);
    if (!value) return std::nullopt;
    // The sign is already split off, so "-1 kg" also takes the singular: "minus one kilogram".
    return sign + number_to_words_and(*value) + " " + std::string(*value == 1 ? unit.singular : unit.plural);
}

// A quantity before the longest table unit that ends the text and reads.
std::optional<std::string> tableUnit(std::string_view text) {
    // Several keys can end the same text. For "5 sq ft" both "sq ft" and "ft" qualify; the longer
    // is tried first and leaves "5", while "ft" would leave "5 sq", which has no reading.
    std::vector<const Unit*> candidates;
    for (const auto& unit : UNIT_WORDS)
        if (unit_follows_number(text, unit.key)) candidates.push_back(&unit);
    std::ranges::sort(candidates, std::greater{}, [](const Unit* unit) { return unit->key.size(); });
    for (const auto* unit : candidates)
        if (auto answer = quantity(text, *unit)) return answer;
    return std::nullopt;
}

// "60 mi/gal", "100/km": a quantity or a plain number per a table unit.
std::optional<std::string> perUnit(std::string_view text) {
    // A unit with its own slash, as in "100 km/h", is normally answered by tableUnit before this
    // form gets its turn.
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto* unit = unitOf(unicode::trimmedWhitespace(text.substr(slash + 1)));
    if (!unit) return std::nullopt;
    const auto before = unicode::trimmedWhitespace(text.substr(0, slash));
    const auto per = " per " + std::string(unit->singular);
    // The part before the first slash holds no slash, so the nested parse can't recurse further.
    // "60 mi/gal" reads "60 mi" there and then adds " per gallon".
    if (const auto measured = parse(before)) return *measured + per;
    // Reached when no unit stands before the slash, as in "100/km".
    const auto words = cardinalWords(before);
    if (!words) return std::nullopt;
    return *words + per;
}

}  // namespace

// Tells whether the key ends the text as a unit of its own, not as the tail of a longer word: the
// "m" of "5 km" follows a "k" and is refused. A text that is just the key also passes, so the
// caller must check for a number.
bool unit_follows_number(std::string_view text, std::string_view key) {
    if (!text.ends_with(key)) return false;
    if (text.size() == key.size()) return true;
    // The equal-length case has returned above, so there is at least one byte before the key.
    const char before = text[text.size() - key.size() - 1];
    // A one-letter unit needs a space before it: "5 m" passes and "5m" doesn't. "%" is no letter,
    // so "5%" passes, as does "5kg".
    const bool oneLetter = key.size() == 1 && foundation::isAsciiAlpha(key.front());
    return before == ' ' || (!oneLetter && foundation::isAsciiDigit(before));
}

std::optional<std::string> parse(std::string_view text) {
    const auto written = unicode::trimmedWhitespace(text);
    if (written.empty()) return std::nullopt;
    // The list holds plain function pointers, so a new form needs the same signature. The forms
    // get views of `written`, which outlives the loop.
    for (const auto form : {attachedUnitWord, dimensions, tableUnit, perUnit})
        if (auto answer = form(written)) return answer;
    return std::nullopt;
}

}  // namespace textnorm::tn::en::measure
