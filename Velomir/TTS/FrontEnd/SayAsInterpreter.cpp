/*
 * Rewrites a short text as English words according to the kind a say-as element names. The entry
 * point normalizes the kind, trims the text and passes it to one reading function per kind. Those
 * pull integers out of the text, by filtering characters, by pattern or by splitting, and hand
 * them to the shared number-word functions. A number that cannot be parsed is dropped or makes the
 * reading fall back to the text it was given, so nothing here reports an error.
 */
#include "Velomir/TTS/FrontEnd/SayAsInterpreter.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/EnglishNumberWords.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace velomir::SayAsInterpreter {
namespace {

using naturallanguage::Regex;

// Indexed by month number minus one; date checks the range before it looks here.
constexpr std::array<std::string_view, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};

const Regex& numberPattern() {
    static const Regex pattern = *Regex::compile(R"(\d+)");
    return pattern;
}
// Digits directly followed by an apostrophe: the 3 of 3'45".
const Regex& minutesPattern() {
    static const Regex pattern = *Regex::compile(R"((\d+)')");
    return pattern;
}
const Regex& secondsPattern() {
    // The custom raw-string delimiter is needed because the pattern itself contains a closing
    // parenthesis followed by a quote, which would end a plain raw string.
    static const Regex pattern = *Regex::compile(R"re((\d+)")re");
    return pattern;
}

std::string joinedWithBlanks(const std::vector<std::string>& words) { return unicode::joined(words, " "); }

// The code points of `text` that have a numeric value, and "-" too when `keepHyphens`.
std::string numericCharacters(std::string_view text, bool keepHyphens) {
    std::string kept;
    // Hyphens are kept wherever they stand, not just in front: "-7" stays a negative number, while
    // "1-2" stays "1-2" and then fails to parse.
    for (char32_t c : unicode::codePoints(text))
        if (unicode::hasNumericValue(c) || (keepHyphens && c == U'-')) unicode::appendUTF8(kept, c);
    return kept;
}

// Splits by grapheme cluster, so a letter and its combining accent stay together. A blank in the
// text is a piece too: "a b" comes out with three blanks between the letters.
std::string characters(std::string_view text) {
    std::vector<std::string> pieces;
    for (auto cluster : unicode::graphemeClusters(text)) pieces.emplace_back(cluster);
    return joinedWithBlanks(pieces);
}

// Grouping marks fall away before parsing, so "1,234" is read as 1234.
std::string cardinal(std::string_view text) {
    const auto value = parseDecimalInteger(numericCharacters(text, true));
    return value ? englishCardinal(*value) : std::string(text);
}

// Letters fall away before parsing, so "3rd" is read as 3. Hyphens are dropped as well, which
// leaves no negative ordinals.
std::string ordinal(std::string_view text) {
    const auto value = parseDecimalInteger(numericCharacters(text, false));
    return value ? englishOrdinal(*value) : std::string(text);
}

// Takes the untrimmed content as well, because that is what it returns when there is no usable
// number.
std::string year(std::string_view text, std::string_view content) {
    const auto value = parseDecimalInteger(numericCharacters(text, false));
    return value ? englishYear(*value) : std::string(content);
}

std::string digits(std::string_view text) {
    std::vector<std::string> words;
    for (auto cluster : unicode::graphemeClusters(text))
        if (cluster.size() == 1 && cluster[0] >= '0' && cluster[0] <= '9')
            words.emplace_back(englishDigitWord(cluster[0] - '0'));
    return joinedWithBlanks(words);
}

enum class DatePart { month, day, year };

// The parts a date format names, in order; a format outside the table reads as "mdy".
std::vector<DatePart> dateParts(std::string_view format) {
    using enum DatePart;
    // The comparison is exact; date lowercases the format first, so "DMY" works too.
    if (format == "dmy") return {day, month, year};
    if (format == "ymd") return {year, month, day};
    if (format == "md") return {month, day};
    if (format == "dm") return {day, month};
    if (format == "y") return {year};
    if (format == "m") return {month};
    if (format == "d") return {day};
    return {month, day, year};
}

std::string date(std::string_view text, std::optional<std::string_view> format) {
    std::vector<std::int64_t> components;
    // Any run of digits is a component, whatever separates them: "15.3.2024" and "15/3/2024" both
    // give 15, 3, 2024. A run that does not parse is left out, which shifts the later ones
    // forward.
    for (const auto& match : numberPattern().allMatches(text))
        if (const auto value = parseDecimalInteger(match.group(text, 0))) components.push_back(*value);
    const auto parts = dateParts(format ? unicode::lowercased(*format) : "mdy");
    // Too few numbers return the text unchanged; numbers beyond the format's parts are ignored.
    if (components.size() < parts.size()) return std::string(text);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto value = components[i];
        switch (parts[i]) {
            case DatePart::month:
                // This check guards the table lookup below. "3/15/2024" read as "dmy" has month
                // 15, so the whole text comes back and the words gathered so far are discarded.
                if (value < 1 || value > 12) return std::string(text);
                words.emplace_back(monthNames[static_cast<std::size_t>(value - 1)]);
                break;
            case DatePart::day: words.push_back(englishOrdinal(value)); break;
            case DatePart::year: words.push_back(englishYear(value)); break;
        }
    }
    return joinedWithBlanks(words);
}

// A missing match and a number that does not parse both give 0, which duration treats as a part
// that is not there.
std::int64_t firstCapturedNumber(const Regex& pattern, std::string_view text) {
    const auto match = pattern.firstMatch(text);
    if (!match) return 0;
    return parseDecimalInteger(match->group(text, 1)).value_or(0);
}

// Parts of zero are not spoken: 0'30" gives "thirty seconds". When both are zero the text is
// returned, so the result is not empty for a text such as '".
std::string duration(std::string_view text) {
    const auto minutes = firstCapturedNumber(minutesPattern(), text);
    const auto seconds = firstCapturedNumber(secondsPattern(), text);
    std::vector<std::string> parts;
    if (minutes >= 1) parts.push_back(englishCardinal(minutes) + (minutes == 1 ? " minute" : " minutes"));
    if (seconds >= 1) parts.push_back(englishCardinal(seconds) + (seconds == 1 ? " second" : " seconds"));
    return parts.empty() ? std::string(text) : joinedWithBlanks(parts);
}

std::string clock(std::string_view text) {
    std::vector<std::int64_t> numbers;
    for (const auto& piece : unicode::splitOmittingEmpty(text, ':'))
        if (const auto value = parseDecimalInteger(unicode::trimmingBlanks(piece))) numbers.push_back(*value);
    // Pieces that are no plain number were skipped, so "3:45 PM" leaves only the 3 and is returned
    // as written.
    if (numbers.size() < 2) return std::string(text);
    const auto hours = numbers[0], minutes = numbers[1];
    if (minutes == 0) return englishCardinal(hours) + " o'clock";
    // A single-digit minute gets "oh": 10:05 is "ten oh five", while 7:45 goes on to "seven
    // forty-five".
    if (minutes >= 1 && minutes <= 9) return englishCardinal(hours) + " oh " + englishCardinal(minutes);
    return englishCardinal(hours) + " " + englishCardinal(minutes);
}

std::string time(std::string_view text) {
    // Quote marks are tested before the colon, so a text with both is read as a duration.
    if (text.find('\'') != std::string_view::npos || text.find('"') != std::string_view::npos) return duration(text);
    if (text.find(':') != std::string_view::npos) return clock(text);
    return std::string(text);
}

// Gives nothing unless there are exactly two integers around a slash and the denominator is at
// least 1, so that fraction can try another reading or fall back.
std::optional<std::string> simpleFraction(std::string_view text) {
    const auto pieces = unicode::splitOmittingEmpty(text, '/');
    if (pieces.size() != 2) return std::nullopt;
    const auto numerator = parseDecimalInteger(unicode::trimmingBlanks(pieces[0]));
    const auto denominator = parseDecimalInteger(unicode::trimmingBlanks(pieces[1]));
    if (!numerator || !denominator || *denominator < 1) return std::nullopt;
    if (*denominator == 2) return *numerator == 1 ? "one half" : englishCardinal(*numerator) + " halves";
    if (*denominator == 4) return *numerator == 1 ? "one quarter" : englishCardinal(*numerator) + " quarters";
    // The plural is the ordinal plus "s" for any numerator but 1: 2/3 is "two thirds", 1/3 "one
    // third". Halves and quarters were handled above because their names are not ordinals.
    return englishCardinal(*numerator) + " " + englishOrdinal(*denominator) + (*numerator == 1 ? "" : "s");
}

std::string fraction(std::string_view text) {
    // A plus sign counts as a blank, so "1+1/2" and "1 1/2" both split into "1" and "1/2".
    const auto pieces = unicode::splitOmittingEmpty(unicode::replacingOccurrences(text, "+", " "), ' ');
    if (pieces.size() == 2)
        if (const auto whole = parseDecimalInteger(pieces[0]))
            if (const auto rest = simpleFraction(pieces[1])) return englishCardinal(*whole) + " and " + *rest;
    // Also reached when the split misleads: "1 /2" gives two pieces, but "/2" is no fraction, so
    // the whole text is tried and reads "one half".
    return simpleFraction(text).value_or(std::string(text));
}

}  // namespace

std::string interpret(std::string_view content, std::string_view interpretAs, std::optional<std::string_view> format) {
    // Copied into a string because the trimmed view points into the temporary lowercased text,
    // which is gone after this statement.
    const std::string kind(unicode::trimmingBlanks(unicode::lowercased(interpretAs)));
    const std::string_view text = unicode::trimmingBlanks(content);
    if (kind == "characters" || kind == "spell-out") return characters(text);
    if (kind == "cardinal" || kind == "number") return cardinal(text);
    if (kind == "ordinal") return ordinal(text);
    if (kind == "year") return year(text, content);
    if (kind == "digits") return digits(text);
    if (kind == "date") return date(text, format);
    if (kind == "time") return time(text);
    if (kind == "telephone") return digits(numericCharacters(text, false));
    if (kind == "fraction") return fraction(text);
    // An unknown kind returns the content, not the trimmed text.
    return std::string(content);
}

}  // namespace velomir::SayAsInterpreter
