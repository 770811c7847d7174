#include "Velomir/TTS/FrontEnd/EnglishTextNormalizer.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/TextPieces.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/TTS/FrontEnd/EnglishAbbreviations.hpp"
#include "Velomir/TTS/FrontEnd/NemoTextNormalizer.hpp"
#include "Velomir/TTS/FrontEnd/SayAsInterpreter.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace velomir {
namespace {

using naturallanguage::Regex;
using naturallanguage::RegexMatch;
using Replacement = std::optional<std::string>;

// The patterns are fixed texts: one that does not compile is a broken build, not bad input.
Regex compiled(std::string_view pattern, unsigned options = 0) { return Regex::compile(pattern, options).value(); }

struct Patterns {
    Regex parenthesizedNumeral = compiled(R"((?<!\p{L})\(([ivx]{1,7}|[IVX]{1,7})\)(?![\p{L}0-9]))");
    Regex listPositionNumeral = compiled(R"((^[ \t]*|[;:,.]\s)([ivx]{1,7}|[IVX]{1,7})(\)(?![\p{L}0-9])|\.(?=\s)))",
                                         Regex::anchorsMatchLines);
    Regex numeralShape = compiled(R"(^(X{0,3})(IX|IV|V?I{0,3})$)");
    Regex clockTime =
        compiled(R"((?<![A-Za-z0-9.,:])(1[0-2]|[1-9]):([0-5][0-9])\s*([AaPp])(?:\.[Mm]\.?|[Mm])(?![A-Za-z]))");
    Regex decade = compiled(R"((?<![A-Za-z0-9.,:])'?([0-9]{4}|[0-9]{2})s(?![A-Za-z0-9]))");
    Regex decimal = compiled(R"((?<![A-Za-z0-9.,:])([0-9]+)\.([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))");
    Regex ordinal = compiled(R"((?<![A-Za-z0-9.,:])([0-9]+)(st|nd|rd|th)(?![A-Za-z]))");
    Regex zeroLedDigits = compiled(R"((?<![A-Za-z0-9.,:])(0[0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))");
    Regex fourDigitNumber = compiled(R"((?<![A-Za-z0-9.,:])([0-9]{4})(?![A-Za-z0-9])(?![.,:][0-9]))");
    Regex plainNumber = compiled(R"((?<![A-Za-z0-9.,:])([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))");
    // An en dash or a figure dash between two numbers or times, blanks around it or not ("10–12",
    // "$5 – $10", "9 a.m.–11 a.m.").
    Regex dashBetweenNumbers =
        compiled(R"((?<=[0-9%]|[0-9][ \t][AaPp]\.[Mm]\.|[0-9][AaPp]\.[Mm]\.|[0-9][ \t]?[AaPp][Mm])[ \t]*[\x{2012}\x{2013}][ \t]*(?=[$€£]?[0-9]))");
};

const Patterns& patterns() {
    static const Patterns all;
    return all;
}

bool holdsNumeric(std::string_view text) {
    return std::ranges::any_of(unicode::codePoints(text), unicode::hasNumericValue);
}

// The say-as reading of `text`; nothing when it still holds a number (a reading that found no
// words, grouped digits).
Replacement reading(std::string_view text, std::string_view kind, bool hyphensToBlanks = true) {
    std::string words = SayAsInterpreter::interpret(text, kind);
    if (hyphensToBlanks) std::ranges::replace(words, '-', ' ');
    if (holdsNumeric(words)) return std::nullopt;
    return words;
}

// --- Roman numerals as labels ---

constexpr std::array<std::pair<std::string_view, int>, 10> romanUnits{
    {{"", 0}, {"I", 1}, {"II", 2}, {"III", 3}, {"IV", 4}, {"V", 5}, {"VI", 6}, {"VII", 7}, {"VIII", 8}, {"IX", 9}}};

// The value of a numeral from I to XXXIX, in either case; nothing for any other text.
std::optional<int> romanValue(std::string_view numeral) {
    const std::string upper = unicode::uppercased(numeral);
    const auto shape = patterns().numeralShape.firstMatch(upper);
    if (!shape) return std::nullopt;
    const auto units = std::ranges::find(romanUnits, shape->group(upper, 2), &std::pair<std::string_view, int>::first);
    if (units == romanUnits.end()) return std::nullopt;
    const int value = units->second + 10 * static_cast<int>(shape->group(upper, 1).size());
    if (value <= 0) return std::nullopt;
    return value;
}

// A lone numeral is taken for a label only when it cannot well be a letter or a word: lower
// case, and "i" or two letters or more that are not all "x".
bool expandsAlone(std::string_view numeral) {
    if (numeral != unicode::lowercased(numeral)) return false;
    return numeral == "i" || (numeral.size() >= 2 && numeral.find_first_not_of('x') != std::string_view::npos);
}

Replacement numeralWords(std::string_view numeral, bool everyNumeral) {
    if (!everyNumeral && !expandsAlone(numeral)) return std::nullopt;
    const auto value = romanValue(numeral);
    if (!value) return std::nullopt;
    return reading(std::to_string(*value), "cardinal");
}

// --- The passes after the grammars ---

std::string pluralized(const std::string& words) {
    auto pieces = unicode::splitOmittingEmpty(words, ' ');
    auto& last = pieces.back();
    if (last.ends_with('y')) last.replace(last.size() - 1, 1, "ies");
    else last += "s";
    return unicode::joined(pieces, " ");
}

// The suffix English writes after n: "st", "nd", "rd", with "th" for 11 to 13 and the rest.
std::string_view ordinalSuffix(std::int64_t n) {
    const auto lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 13) return "th";
    switch (n % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

struct FallbackPass {
    const Regex Patterns::*pattern;
    Replacement (*replace)(std::string_view text, const RegexMatch& match);
};

const std::array<FallbackPass, 7> fallbackPasses{{
    {&Patterns::clockTime,
     [](std::string_view text, const RegexMatch& match) -> Replacement {
         const auto words = reading(std::string(match.group(text, 1)) + ":" + std::string(match.group(text, 2)), "time");
         if (!words) return std::nullopt;
         return *words + (unicode::lowercased(match.group(text, 3)) == "p" ? " PM" : " AM");
     }},
    {&Patterns::decade,
     [](std::string_view text, const RegexMatch& match) -> Replacement {
         const auto digits = match.group(text, 1);
         if (!digits.ends_with('0') || parseDecimalInteger(digits).value_or(0) == 0) return std::nullopt;
         const auto words = reading(digits, digits.size() == 4 ? "year" : "cardinal");
         if (!words || unicode::splitOmittingEmpty(*words, ' ').empty()) return std::nullopt;
         return pluralized(*words);
     }},
    {&Patterns::decimal,
     [](std::string_view text, const RegexMatch& match) -> Replacement {
         const auto whole = reading(match.group(text, 1), "cardinal");
         const auto fraction = reading(match.group(text, 2), "digits", false);
         if (!whole || !fraction) return std::nullopt;
         return *whole + " point " + *fraction;
     }},
    {&Patterns::ordinal,
     [](std::string_view text, const RegexMatch& match) -> Replacement {
         const auto n = parseDecimalInteger(match.group(text, 1));
         if (!n || unicode::lowercased(match.group(text, 2)) != ordinalSuffix(*n)) return std::nullopt;
         return reading(match.group(text, 1), "ordinal");
     }},
    {&Patterns::zeroLedDigits,
     [](std::string_view text, const RegexMatch& match) { return reading(match.group(text, 1), "digits", false); }},
    {&Patterns::fourDigitNumber,
     [](std::string_view text, const RegexMatch& match) -> Replacement {
         const auto year = parseDecimalInteger(match.group(text, 1));
         if (!year || *year < 1000 || *year > 2099) return std::nullopt;
         return reading(match.group(text, 1), "year");
     }},
    {&Patterns::plainNumber,
     [](std::string_view text, const RegexMatch& match) { return reading(match.group(text, 1), "cardinal"); }},
}};

}  // namespace

std::string expandingRomanNumeralLabels(std::string_view text) {
    const auto& all = patterns();
    std::size_t valid = 0;
    for (const auto& match : all.parenthesizedNumeral.allMatches(text)) valid += romanValue(match.group(text, 1)).has_value();
    for (const auto& match : all.listPositionNumeral.allMatches(text)) valid += romanValue(match.group(text, 2)).has_value();
    if (valid == 0) return std::string(text);
    const bool everyNumeral = valid != 1;
    const std::string bracketsDone = all.parenthesizedNumeral.replacingMatches(text, [&](const RegexMatch& match) {
        const auto words = numeralWords(match.group(text, 1), everyNumeral);
        return words ? Replacement("(" + *words + ")") : std::nullopt;
    });
    return all.listPositionNumeral.replacingMatches(bracketsDone, [&](const RegexMatch& match) {
        const auto words = numeralWords(match.group(bracketsDone, 2), everyNumeral);
        if (!words) return Replacement();
        return Replacement(std::string(match.group(bracketsDone, 1)) + *words + std::string(match.group(bracketsDone, 3)));
    });
}

std::string applyingEnglishFallbackPasses(std::string_view text) {
    std::string current(text);
    for (const auto& pass : fallbackPasses)
        current = (patterns().*pass.pattern).replacingMatches(current, [&](const RegexMatch& match) {
            return pass.replace(current, match);
        });
    return current;
}

namespace {

bool endsSentence(char c) { return c == '.' || c == '!' || c == '?'; }

// An abbreviation's point that a reading left before another mark ("six PM., so"): the mark alone.
std::string withoutPointsBeforeMarks(std::string spoken) {
    std::string out;
    out.reserve(spoken.size());
    for (std::size_t i = 0; i < spoken.size(); ++i)
        if (!(spoken[i] == '.' && i + 1 < spoken.size() && std::string_view(",;:").find(spoken[i + 1]) != std::string_view::npos))
            out += spoken[i];
    return out;
}

// A sentence's last mark, when a reading took it with the abbreviation before it ("at 4 p.m.").
std::string keepingTheSentenceEnd(std::string_view written, std::string spoken) {
    const auto writtenEnd = written.find_last_not_of(" \t\r\n");
    const auto spokenEnd = spoken.find_last_not_of(" \t\r\n");
    if (writtenEnd == std::string_view::npos || spokenEnd == std::string::npos || !endsSentence(written[writtenEnd]) ||
        endsSentence(spoken[spokenEnd]))
        return spoken;
    spoken.insert(spokenEnd + 1, 1, written[writtenEnd]);
    return spoken;
}

// A dash between numbers marks a range, read "to": written as the hyphen the grammars read so.
std::string rangesWithHyphens(std::string_view text) {
    return patterns().dashBetweenNumbers.replacingMatches(text, [](const RegexMatch&) { return Replacement("-"); });
}

std::string normalizeEnglishPiece(std::string_view text, const EnglishGrammarStep& grammars) {
    const std::string labelled = expandingRomanNumeralLabels(rangesWithHyphens(text));
    std::string spoken = grammars(labelled);
    // The grammars' reading is final; the passes only read what the grammars left alone.
    if (spoken == labelled) spoken = applyingEnglishFallbackPasses(labelled);
    return keepingTheSentenceEnd(text, withoutPointsBeforeMarks(std::move(spoken)));
}

// A line that ends in a word, before a line that starts with a capital or a digit, ends as a
// sentence does: a greeting, a heading, a signature read with their pause ("Hi Anna" / "The
// meeting moved"). A line that runs on in lower case is a sentence wrapped and reads on.
std::string endingLinesAsSentences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            const auto last = out.find_last_not_of(" \t\r");
            const auto next = text.find_first_not_of(" \t\r\n", i);
            const bool wordEnds = last != std::string::npos && std::isalnum(static_cast<unsigned char>(out[last]));
            const bool nextStarts = next != std::string_view::npos &&
                                    (std::isupper(static_cast<unsigned char>(text[next])) || std::isdigit(static_cast<unsigned char>(text[next])));
            if (wordEnds && nextStarts) out.insert(last + 1, 1, '.');
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::string normalizeEnglishText(std::string_view text, const EnglishGrammarStep& grammars) {
    // Titles and street designators first, on the whole text: the sentences are cut at points.
    const std::string readAbbreviations = expandingAbbreviationsByContext(endingLinesAsSentences(text));
    return unicode::transformingPieces(readAbbreviations, maximumWholeEnglishTextBytes,
                                       [&](std::string_view piece) { return normalizeEnglishPiece(piece, grammars); });
}

std::string normalizeEnglishText(std::string_view text) {
    return normalizeEnglishText(text, [](const std::string& labelled) {
        return NemoTextNormalizer::normalize(labelled, NemoTextNormalizer::Language::english);
    });
}

}  // namespace velomir
