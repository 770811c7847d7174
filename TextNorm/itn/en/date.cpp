/*
 * Reads a trimmed span by trying one form after another, from quarters to bare years; the first
 * that gives a text wins, and a form that gives nothing only passes the span on. The forms share
 * one year reader, year_from_words, except for eras, which also take smaller years, and decades,
 * which use tables alone. Matching is done on the lower-case text while month names are copied
 * from the written words, so both must come from the same span.
 */
#include "TextNorm/itn/en/date.hpp"

#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/ordinal.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace textnorm::itn::en {
namespace {

template <std::size_t Size> using NamedValues = std::array<std::pair<std::string_view, std::int64_t>, Size>;

template <std::size_t Size>
std::optional<std::int64_t> valueNamed(const NamedValues<Size>& table, std::string_view name) {
    for (const auto& [key, value] : table)
        if (key == name) return value;
    return std::nullopt;
}

constexpr NamedValues<10> centuryBases = {{{"eleven", 1100}, {"twelve", 1200}, {"thirteen", 1300},
                                           {"fourteen", 1400}, {"fifteen", 1500}, {"sixteen", 1600},
                                           {"seventeen", 1700}, {"eighteen", 1800}, {"nineteen", 1900},
                                           {"twenty", 2000}}};
constexpr NamedValues<9> decadeWords = {{{"tens", 10}, {"twenties", 20}, {"thirties", 30}, {"forties", 40}, {"fifties", 50},
                                         {"sixties", 60}, {"seventies", 70}, {"eighties", 80}, {"nineties", 90}}};
// These are the leading two digits as a number, not a year: decadeForm writes them and the decade
// side by side as text, "19" and "90".
constexpr NamedValues<12> decadePrefixes = {{{"ten", 10}, {"eleven", 11}, {"twelve", 12}, {"thirteen", 13},
                                             {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16},
                                             {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19},
                                             {"twenty", 20}, {"twenty one", 21}}};
// The space at the end of each prefix leaves the year at the start of what follows, and a trimmed
// "first quarter of" does not match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> quarterPrefixes = {{
    {"first quarter of ", "Q1"}, {"second quarter of ", "Q2"}, {"third quarter of ", "Q3"}, {"fourth quarter of ", "Q4"}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> eraSuffixes = {{
    {" b c", "BC"}, {" bc", "BC"}, {" a d", "AD"}, {" ad", "AD"}}};
constexpr std::string_view monthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                           "july",    "august",   "september", "october", "november", "december"};

std::string joinedFrom(const std::vector<std::string>& words, std::size_t first, std::size_t end) {
    return joinedWords(std::span(words).subspan(first, end - first));
}

// The year after "two thousand" or "one thousand": nothing said is the round thousand. What
// follows stays below a thousand: "two thousand three thousand" is two numbers, not 5000.
std::optional<std::int64_t> yearAfterThousand(std::int64_t thousand, std::string_view rest) {
    if (rest.empty()) return thousand;
    const auto value = words_to_int64(rest);
    if (!value || *value >= 1000) return std::nullopt;
    return thousand + *value;
}

// Takes years that year_from_words refuses, such as 44 or 10. A first word of 1 to 99 and a rest
// of 0 to 99 make a century and its year: "twenty twenty" is 20 * 100 + 20.
std::optional<std::int64_t> eraYear(std::string_view spoken) {
    const auto words = wordsOf(spoken);
    // A tens word and a unit word are one number said whole ("forty four"), not a century and
    // its year.
    const bool compound = words.size() == 2 && tens_value(words[0]) && names_one_to_nine(words[1]);
    if (words.size() >= 2 && !compound) {
        const auto century = words_to_int64(words[0]);
        const auto year = words_to_int64(joinedFrom(words, 1, words.size()));
        // In "five hundred" the rest is no year of 0 to 99, so the words are read whole as 500.
        if (century && *century >= 1 && *century <= 99 && year && *year >= 0 && *year <= 99)
            return *century * 100 + *year;
    }
    return words_to_int64(spoken);
}

std::optional<std::string> quarterForm(std::string_view lower) {
    for (const auto& [prefix, label] : quarterPrefixes) {
        if (!lower.starts_with(prefix)) continue;
        const auto year = year_from_words(lower.substr(prefix.size()));
        if (year) return std::string(label) + " " + decimalText(*year);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> eraForm(std::string_view lower) {
    for (const auto& [suffix, era] : eraSuffixes) {
        if (!lower.ends_with(suffix)) continue;
        const auto year = eraYear(lower.substr(0, lower.size() - suffix.size()));
        if (!year) return std::nullopt;
        return decimalText(*year) + std::string(era);
    }
    return std::nullopt;
}

// Works from the end: the decade word is cut off, and what is left must be empty or a whole key of
// decadePrefixes. "twenty one twenties" leaves "twenty one" and gives "21", "20" and "s" in a row;
// "the nineties" leaves "the" and gives nothing.
std::optional<std::string> decadeForm(std::string_view lower) {
    for (const auto& [word, decade] : decadeWords) {
        if (!lower.ends_with(word)) continue;
        const std::string prefix = trimmedText(lower.substr(0, lower.size() - word.size()));
        if (prefix.empty()) return decimalText(decade) + "s";
        const auto century = valueNamed(decadePrefixes, prefix);
        if (!century) return std::nullopt;
        return decimalText(*century) + decimalText(decade) + "s";
    }
    return std::nullopt;
}

// Only the decimal digits of an ordinal ("5th" gives "5").
std::string digitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (foundation::isAsciiDigit(c)) digits.push_back(c);
    return digits;
}

// The month as the span wrote it: its first word that lower-cases to the month name.
std::string writtenMonth(const std::vector<std::string>& writtenWords, std::string_view month) {
    for (const auto& word : writtenWords)
        if (unicode::lowercased(word) == month) return word;
    return std::string(month);
}

// Cuts the span at the first " of ": the ordinal before it is the day, the first word after it
// must be a month, and any further words must read as a year. The day comes first in the result
// and the month keeps its written case: "the First of MARCH" gives "1 MARCH".
std::optional<std::string> nthOfMonthForm(const CasedText& span) {
    std::string_view lower = span.lower();
    if (!lower.starts_with("the ")) return std::nullopt;
    lower.remove_prefix(4);
    const std::size_t of = lower.find(" of ");
    if (of == std::string_view::npos) return std::nullopt;
    const auto ordinal = ordinal::parse(lower.substr(0, of));
    if (!ordinal) return std::nullopt;
    const auto monthWords = wordsOf(lower.substr(of + 4));
    const auto month = monthWords.empty() ? std::nullopt : month_of_word(monthWords[0]);
    if (!month) return std::nullopt;
    const std::string day = digitsOf(*ordinal) + " " + writtenMonth(wordsOf(span.written()), *month);
    if (monthWords.size() == 1) return day;
    const auto year = year_from_words(joinedFrom(monthWords, 1, monthWords.size()));
    if (!year) return std::nullopt;
    return day + " " + decimalText(*year);
}

std::optional<std::string> monthAndYearForm(const std::vector<std::string>& words, std::string_view month) {
    if (words.size() < 2 || !month_of_word(words[0])) return std::nullopt;
    const auto year = year_from_words(joinedFrom(words, 1, words.size()));
    if (!year) return std::nullopt;
    return std::string(month) + " " + decimalText(*year);
}

std::optional<std::string> monthAndDayForm(const std::vector<std::string>& words, std::string_view month) {
    const std::size_t count = words.size();
    if (count < 2 || !month_of_word(words[0])) return std::nullopt;
    const std::string monthText(month);
    // The day as an ordinal of one to three words, then maybe a year.
    for (std::size_t end = 2; end <= std::min<std::size_t>(count, 4); ++end) {
        // The words from 1 up to, not including, end are tried as the ordinal: in "march twenty
        // first twenty twenty", "twenty" fails, then "twenty first" gives 21 and the rest 2020.
        const auto ordinal = ordinal::parse(joinedFrom(words, 1, end));
        if (!ordinal) continue;
        const std::string day = monthText + " " + digitsOf(*ordinal);
        if (end == count) return day;
        // An unread rest does not end the search: a longer ordinal is tried, then the cardinal
        // reading.
        if (const auto year = year_from_words(joinedFrom(words, end, count))) return day + " " + decimalText(*year);
    }
    // Else the day as one cardinal word.
    const auto day = words_to_int64(words[1]);
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    const std::string monthDay = monthText + " " + decimalText(*day);
    if (count == 2) return monthDay;
    // A cardinal day is one word, so "march thirty two" is day 30 with "two" left for the year,
    // which is refused.
    const auto year = year_from_words(joinedFrom(words, 2, count));
    if (!year) return std::nullopt;
    return monthDay + " " + decimalText(*year);
}

// Goes by the shape of the words before reading a value, since no month or era marks a bare year.
// "nineteen forty" passes and "ten fifty" does not; "nineteen hundred" and "twenty twenty" are
// left alone too, though year_from_words reads both.
std::optional<std::string> bareYearForm(std::string_view lower, const std::vector<std::string>& words) {
    const auto yearText = [&]() -> std::optional<std::string> {
        const auto year = year_from_words(lower);
        return year ? std::optional(decimalText(*year)) : std::nullopt;
    };
    if (lower.starts_with("two thousand") || lower.starts_with("one thousand")) return yearText();
    // A year begins with "eleven" to "nineteen" or "twenty"; "twenty" takes "ten" to "nineteen"
    // after it, the others also a tens word.
    const auto tenToNineteen = [](const std::string& word) { return unit_value(word).value_or(0) >= 10; };
    const bool centuryWord =
        words.size() >= 2 && (words[0] == "twenty" || unit_value(words[0]).value_or(0) >= 11);
    if (words.size() == 2) {
        const std::string& second = words[1];
        const bool pair = words[0] == "twenty" ? tenToNineteen(second)
                                               : centuryWord && (tenToNineteen(second) || tens_value(second));
        return pair ? yearText() : std::nullopt;
    }
    if (words.size() >= 3 && centuryWord) return yearText();
    return std::nullopt;
}

}  // namespace

// The view returned points into the table, not at word, so it stays valid after the argument is
// gone.
std::optional<std::string_view> month_of_word(std::string_view word) {
    for (const auto month : monthNames)
        if (word == month) return month;
    return std::nullopt;
}

// Expects lower-case text. A thousand reading returns at once, while a century whose rest does not
// fit falls through to reading the text whole, which must give 100 to 9999: "ten thousand" is
// refused.
std::optional<std::int64_t> year_from_words(std::string_view text) {
    const auto words = wordsOf(text);
    if (words.empty()) return std::nullopt;
    if (text.starts_with("two thousand")) {
        // The phrase "two thousand" is 12 characters long. Repeated "and " is dropped after it, so
        // "two thousand and and five" is 2005.
        const std::string rest = trimmedText(withoutRepeatedPrefix(trimmedText(text.substr(12)), "and "));
        return yearAfterThousand(2000, rest);
    }
    if (text.starts_with("one thousand")) return yearAfterThousand(1000, trimmedText(text.substr(12)));
    if (words.size() >= 2) {
        if (const auto century = valueNamed(centuryBases, words[0])) {
            const std::string rest = joinedFrom(words, 1, words.size());
            // "nineteen oh five", "nineteen o five"
            for (const std::string_view zero : {"oh ", "o "}) {
                if (!std::string_view(rest).starts_with(zero)) continue;
                const auto year = words_to_int64(std::string_view(rest).substr(zero.size()));
                return year ? checkedSum(*century, *year) : std::nullopt;
            }
            const auto year = words_to_int64(rest);
            // Only a rest below 100 is added to the century; "nineteen hundred" has none and is
            // read whole as 1900.
            if (year && *year < 100) return *century + *year;
        }
    }
    const auto year = words_to_int64(text);
    if (year && *year >= 100 && *year <= 9999) return year;
    return std::nullopt;
}

namespace date {

std::optional<std::string> parse(std::string_view text) {
    const CasedText span(trimmedText(text));
    const std::string& lower = span.lower();
    if (auto quarter = quarterForm(lower)) return quarter;
    if (auto era = eraForm(lower)) return era;
    if (auto decade = decadeForm(lower)) return decade;
    if (auto nth = nthOfMonthForm(span)) return nth;
    const auto words = wordsOf(lower);
    const auto writtenWords = wordsOf(span.written());
    // The view points into writtenWords, which lives until parse returns. With no words month is
    // empty, and the month forms refuse on their word count before using it.
    const std::string_view month = writtenWords.empty() ? std::string_view() : std::string_view(writtenWords[0]);
    // The year goes first: "march twenty twenty" is March 2020, not day 20 with "twenty" left
    // over. "march twenty" has a year of only 20, which is refused here, and so becomes a day.
    if (auto monthYear = monthAndYearForm(words, month)) return monthYear;
    if (auto monthDay = monthAndDayForm(words, month)) return monthDay;
    return bareYearForm(lower, words);
}

}  // namespace date
}  // namespace textnorm::itn::en
