/*
 * Rewrites text in successive regex passes, each working on the whole result of the one before.
 * Early passes leave digits in their output on purpose, and the final number pass turns what
 * remains into words, so the order of the passes is part of the behaviour. Abbreviations are a
 * separate entry point that `normalize` does not call. The word helpers share one number style,
 * and the patterns are function-local statics, built on first use and only read afterwards.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsEnglishNormalizer.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/EnglishNumberWords.hpp"

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

namespace velomir::LuxTtsEnglishNormalizer {
namespace {

using naturallanguage::Regex;
using naturallanguage::RegexMatch;

// Groups after commas and trillions counted in words: "one thousand, two hundred", "one thousand
// trillion".
constexpr EnglishNumberStyle kNumberStyle{.quadrillionsThenDigits = false, .groupSeparator = ", "};

// Every pattern here is fixed text that compiles; a failure is a fault of this file.
Regex compiled(const std::string& pattern, unsigned options = 0) {
    auto regex = Regex::compile(pattern, options);
    // This runs inside the initializers of function-local statics: a throw leaves the static
    // unset, and the next call tries again.
    if (!regex) throw std::logic_error("normalizer pattern does not compile: " + pattern);
    return std::move(*regex);
}

// Each match replaced by what `write` makes of it; the text between matches as it is.
std::string replacingMatches(const Regex& regex, std::string_view text,
                             const std::function<std::string(const RegexMatch&)>& write) {
    // Match ranges are offsets into `text` and must come in ascending order without overlap, as
    // `match.range.start - copied` is unsigned. The result grows in a string of its own, so
    // `write` can still read groups from the source.
    const auto matches = regex.allMatches(text);
    if (matches.empty()) return std::string(text);
    std::string result;
    std::size_t copied = 0;
    for (const auto& match : matches) {
        result.append(text.substr(copied, match.range.start - copied));
        result += write(match);
        copied = match.range.end;
    }
    result.append(text.substr(copied));
    return result;
}

// Deletes `piece` only with the default `by`; the decimal and percent passes give a replacement.
std::string removingAll(std::string_view text, std::string_view piece, std::string_view by = {}) {
    return unicode::replacingOccurrences(text, piece, by);
}

}  // namespace

const std::vector<Abbreviation>& abbreviations() {
    static const std::vector<Abbreviation> table = [] {
        constexpr std::array<std::pair<std::string_view, std::string_view>, 20> entries{{
            {"mrs", "misess"},  {"mr", "mister"},     {"dr", "doctor"},   {"st", "saint"},
            {"co", "company"},  {"jr", "junior"},     {"maj", "major"},   {"gen", "general"},
            {"drs", "doctors"}, {"rev", "reverend"},  {"lt", "lieutenant"}, {"hon", "honorable"},
            {"sgt", "sergeant"}, {"capt", "captain"}, {"esq", "esquire"}, {"ltd", "limited"},
            {"col", "colonel"}, {"ft", "fort"},       {"etc", "et cetera"}, {"btw", "by the way"},
        }};
        std::vector<Abbreviation> built;
        for (const auto& [abbreviation, expansion] : entries) {
            // The word boundaries keep "st" from matching inside "Street". A stop after the
            // abbreviation is outside the match and stays: "Mrs." becomes "misess.".
            built.push_back({compiled("\\b" + std::string(abbreviation) + "\\b", Regex::caseInsensitive),
                             std::string(expansion)});
        }
        return built;
    }();
    return table;
}

std::string expandAbbreviations(std::string_view text) {
    std::string result(text);
    // Each entry sees the text the earlier entries wrote, so the table order can matter when
    // entries are added.
    for (const auto& entry : abbreviations()) result = entry.pattern.replaceAll(result, entry.expansion);
    return result;
}

std::string numberWords(std::int64_t n) { return englishCardinal(n, kNumberStyle); }

std::string ordinalWords(std::string_view words) { return englishOrdinal(words); }

std::string spokenNumber(std::int64_t n) {
    // Appended, not " " + words: GCC 12 at -O3 mistakes the prepending insert for an overflow.
    std::string spoken = " ";
    // Only values from 1001 to 2999 take the year reading: 1905 gives "nineteen oh five", while
    // 1000 and 3000 stay cardinals.
    spoken += englishYear(n, {.first = 1001, .last = 2999}, kNumberStyle);
    spoken += ' ';
    return spoken;
}

std::string fractionWords(std::int64_t numerator, std::int64_t denominator) {
    // The two singular cases come first, since the tests on the denominator alone would write "one
    // halves" and "one quarters".
    if (numerator == 1 && denominator == 2) return " one half ";
    if (numerator == 1 && denominator == 4) return " one quarter ";
    if (denominator == 4) return " " + numberWords(numerator) + " quarters ";
    if (denominator == 2) return " " + numberWords(numerator) + " halves ";
    return " " + numberWords(numerator) + " " + ordinalWords(numberWords(denominator)) + " ";
}

std::string moneyWords(std::string_view amount) {
    std::vector<std::string_view> parts;
    // Splits at every dot and always yields at least one part, so `parts[0]` below exists even for
    // an empty amount.
    for (std::size_t start = 0;;) {
        const auto dot = amount.find('.', start);
        parts.push_back(amount.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // With two or more dots there is no dollar and cent reading; the amount is kept as written and
    // later passes read its digits.
    if (parts.size() >= 3) return " " + std::string(amount) + " dollars ";
    const auto dollars = parseDecimalInteger(parts[0]).value_or(0);
    const auto cents = parts.size() == 2 ? parseDecimalInteger(parts[1]).value_or(0) : 0;
    const std::string dollarWord = dollars == 1 ? "dollar" : "dollars";
    const std::string centWord = cents == 1 ? "cent" : "cents";
    // Amounts stay in digits for the number pass: "$5.50" becomes " 5 dollars, 50 cents " here and
    // "  five  dollars,  fifty  cents " at the end, which is where the doubled spaces come from.
    if (dollars != 0 && cents != 0)
        return " " + std::to_string(dollars) + " " + dollarWord + ", " + std::to_string(cents) + " " + centWord + " ";
    if (dollars != 0) return " " + std::to_string(dollars) + " " + dollarWord + " ";
    if (cents != 0) return " " + std::to_string(cents) + " " + centWord + " ";
    return " zero dollars ";
}

std::string normalize(std::string_view input) {
    // The match must end in a digit, so the comma in "1905, then" is kept. It takes at least three
    // characters, which leaves "12" untouched.
    static const Regex thousands = compiled("([0-9][0-9\\,]+[0-9])");
    static const Regex pounds = compiled("£([0-9\\,]*[0-9]+)");
    static const Regex dollars = compiled("\\$([0-9\\.\\,]*[0-9]+)");
    static const Regex fractions = compiled("([0-9]+)/([0-9]+)");
    static const Regex decimals = compiled("([0-9]+\\.[0-9]+)");
    static const Regex percent = compiled("([0-9\\.\\,]*[0-9]+%)");
    static const Regex ordinals = compiled("[0-9]+(st|nd|rd|th)");
    static const Regex numbers = compiled("[0-9]+");

    std::string text(input);
    // The callbacks read groups from `text` by reference. That holds because `text` is assigned
    // only after `replacingMatches` has returned. Commas go first so that later patterns see whole
    // digit runs: "1,234.56" becomes "1234.56".
    text = replacingMatches(thousands, text, [&](const RegexMatch& m) {
        return removingAll(m.group(text, 1), ",");
    });
    text = replacingMatches(pounds, text, [&](const RegexMatch& m) {
        return std::string(m.group(text, 1)) + " pounds";
    });
    // Must run before the decimal pass, which would turn "$5.50" into "$5 point 50" and leave the
    // cents out of reach.
    text = replacingMatches(dollars, text, [&](const RegexMatch& m) { return moneyWords(m.group(text, 1)); });
    text = replacingMatches(fractions, text, [&](const RegexMatch& m) {
        return fractionWords(parseDecimalInteger(m.group(text, 1)).value_or(0), parseDecimalInteger(m.group(text, 2)).value_or(1));
    });
    text = replacingMatches(decimals, text, [&](const RegexMatch& m) {
        return removingAll(m.group(text, 1), ".", " point ");
    });
    // By now "12.5%" reads "12 point 5%", so only "5%" matches here and the 12 waits for the
    // number pass.
    text = replacingMatches(percent, text, [&](const RegexMatch& m) {
        return removingAll(m.group(text, 1), "%", " percent");
    });
    // Must precede the number pass, which would take the digits of "21st" and leave "st" behind.
    text = replacingMatches(ordinals, text, [&](const RegexMatch& m) {
        const auto match = m.group(text, 0);
        // The pattern guarantees a suffix after the digits, so the search always finds an end:
        // "21st" gives "21".
        const auto digits = match.substr(0, match.find_first_not_of("0123456789"));
        const auto value = parseDecimalInteger(digits);
        // Digits that do not parse leave the match as it is, and the number pass then handles
        // them.
        if (!value) return std::string(match);
        return " " + ordinalWords(numberWords(*value)) + " ";
    });
    text = replacingMatches(numbers, text, [&](const RegexMatch& m) {
        return spokenNumber(parseDecimalInteger(m.group(text, 0)).value_or(0));
    });
    return text;
}

}  // namespace velomir::LuxTtsEnglishNormalizer
