/*
 * Tries a trimmed text against a list of date shapes and returns the spoken form from the first
 * that fits. Each shape is a function that answers nothing for text it does not know, so parse
 * needs no other test to choose between them. The shapes share the helpers for month names, days
 * and short years, and take their longer years from verbalize_year, which is also public. The
 * tables are constant, and no state is kept between calls.
 */
#include "TextNorm/tn/en/date.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace textnorm::tn::en::date {
namespace {

// Month n stands at index n - 1. The names are lower case because month_from_name compares them
// with lower-cased text, and they are also the words spoken.
constexpr std::array<std::string_view, 12> MONTHS = {
    "january", "february", "march", "april", "may", "june",
    "july", "august", "september", "october", "november", "december",
};

// The written names besides the full ones, with their month number.
constexpr std::array<std::pair<std::string_view, unsigned>, 13> SHORT_MONTHS = {{
    {"jan", 1}, {"feb", 2}, {"mar", 3}, {"apr", 4}, {"may", 5}, {"jun", 6}, {"jul", 7},
    {"aug", 8}, {"sep", 9}, {"sept", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12},
}};

// Day n stands at index n - 1. The quarter form borrows the first four entries.
constexpr std::array<std::string_view, 31> DAY_ORDINALS = {
    "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth",
    "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth",
    "eighteenth", "nineteenth", "twentieth", "twenty first", "twenty second", "twenty third",
    "twenty fourth", "twenty fifth", "twenty sixth", "twenty seventh", "twenty eighth",
    "twenty ninth", "thirtieth", "thirty first",
};

// Keyed by the last word of a spoken decade. "zero" has no entry, which is why "00s" gives
// nothing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> DECADE_PLURALS = {{
    {"ten", "tens"}, {"twenty", "twenties"}, {"thirty", "thirties"}, {"forty", "forties"},
    {"fifty", "fifties"}, {"sixty", "sixties"}, {"seventy", "seventies"}, {"eighty", "eighties"},
    {"ninety", "nineties"}, {"hundred", "hundreds"}, {"thousand", "thousands"},
}};

std::string words(std::uint32_t n) { return number_to_words(n); }

// Removes the whole run of c at the end, not just one.
std::string_view withoutTrailing(std::string_view text, char c) {
    while (text.ends_with(c)) text.remove_suffix(1);
    return text;
}

// Gives nothing outside 1 to 12, so callers can use it as the range check for a month.
std::optional<std::string_view> month_name(std::uint32_t n) {
    if (n < 1 || n > 12) return std::nullopt;
    return MONTHS[n - 1];
}

// Takes full and short names in any case, with or without closing dots: "Sept." becomes "sept",
// number 9, and so "september". The view returned points into MONTHS and not into the local name,
// so it stays valid after the call.
std::optional<std::string_view> month_from_name(std::string_view text) {
    const auto trimmed = unicode::trimmedWhitespace(text);
    const auto name = unicode::lowercased(withoutTrailing(trimmed, '.'));
    if (const auto full = std::ranges::find(MONTHS, name); full != MONTHS.end()) return *full;
    for (const auto& [written, number] : SHORT_MONTHS)
        if (name == written) return MONTHS[number - 1];
    return std::nullopt;
}

// Reads "5", "05" or "5th" as 5. The suffix must be lower case but need not suit the number, so
// "1th" is 1. A result is within 1 to 31, which day_ordinal relies on.
std::optional<std::uint32_t> parse_day(std::string_view text) {
    const auto trimmed = unicode::trimmedWhitespace(text);
    std::string_view day = trimmed;
    for (const std::string_view suffix : {"st", "nd", "rd", "th"})
        while (day.ends_with(suffix)) day.remove_suffix(suffix.size());
    const auto value = parse_uint32(day);
    if (!value || *value < 1 || *value > 31) return std::nullopt;
    return value;
}

// The day must be 1 to 31: the index is not checked, and 0 would wrap around to a huge one.
std::string_view day_ordinal(std::uint32_t day) { return DAY_ORDINALS[day - 1]; }

// An unsigned number as the numeric dates write it: digits after an optional "+".
std::optional<std::uint32_t> unsignedNumber(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    return parse_uint32(text);
}

// The year of a numeric date: two digits ("05": "zero five", "21": "twenty one") or four.
std::optional<std::string> short_year_words(std::string_view text) {
    const auto value = parse_uint32(text);
    if (!value) return std::nullopt;
    // The leading zero is spoken here, so "05" is "zero five", where verbalize_year(5) would give
    // just "five".
    if (text.size() == 2) return text.front() == '0' ? spell_digits(text) : words(*value);
    if (text.size() == 4) return verbalize_year(*value);
    return std::nullopt;
}

// The view returned comes from the table and not from the argument, so a caller may pass a
// temporary string.
std::optional<std::string_view> decade_plural(std::string_view word) {
    for (const auto& [singular, plural] : DECADE_PLURALS)
        if (word == singular) return plural;
    return std::nullopt;
}

// "1990s", "1990 s", "'90s".
std::optional<std::string> decade(std::string_view text) {
    std::string joined(text);
    // Drops only the space, turning "1990 s" into "1990s" so that one path handles both.
    if (joined.ends_with(" s")) joined.erase(joined.size() - 2, 1);
    std::string_view digits = joined;
    if (digits.size() < 2 || !digits.ends_with('s')) return std::nullopt;
    digits.remove_suffix(1);
    if (digits.starts_with('\'')) digits.remove_prefix(1);
    // Decades end in 0, so "1995s" stops here. "'s" has no digits left by now and stops here too.
    const auto value = all_digits(digits) ? parse_uint32(digits) : std::nullopt;
    if (!value || *value % 10 != 0) return std::nullopt;
    // Two digits are read as a plain number: "90" gives "ninety", then "nineties".
    if (digits.size() == 2) {
        const auto plural = decade_plural(words(*value));
        if (!plural) return std::nullopt;
        return std::string(*plural);
    }
    if (digits.size() != 4 || *value < 1000) return std::nullopt;
    // Only the last word of the year takes the plural: 1990 is "nineteen ninety" and becomes
    // "nineteen nineties", while 1900 becomes "nineteen hundreds".
    auto yearWords = unicode::splitAtWhitespace(verbalize_year(*value));
    const auto plural = decade_plural(yearWords.back());
    if (!plural) return std::nullopt;
    yearWords.back() = *plural;
    return unicode::joined(yearWords, " ");
}

// Dates written with a month name: "May 5", "5th May", "May 5, 2020", "5-Jan-2020".
std::optional<std::string> textual_date(std::string_view text) {
    std::string spaced(text);
    // Commas and hyphens become spaces, so "5-Jan-2020" and "May 5, 2020" both split into three
    // parts.
    std::ranges::replace(spaced, ',', ' ');
    std::ranges::replace(spaced, '-', ' ');
    const auto parts = unicode::splitAtWhitespace(spaced);
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    std::optional<std::string> year;
    if (parts.size() == 3) {
        const auto written = unicode::trimmedWhitespace(parts[2]);
        const auto digits = withoutTrailing(written, '.');
        // Requiring four digits turns away "2020-01-05", whose third part is "05", and leaves it
        // to numeric_date. It also means that the parse below cannot fail, as four digits fit 32
        // bits.
        if (digits.size() != 4 || !all_digits(digits)) return std::nullopt;
        year = verbalize_year(*parse_uint32(digits));
    }
    std::string date;
    // The order of the parts picks the wording: month first gives "may fifth", day first "the
    // fifth of may".
    if (const auto month = month_from_name(parts[0])) {
        const auto day = parse_day(parts[1]);
        if (!day) return std::nullopt;
        date = std::string(*month) + " " + std::string(day_ordinal(*day));
    } else {
        const auto day = parse_day(parts[0]);
        const auto secondMonth = month_from_name(parts[1]);
        if (!day || !secondMonth) return std::nullopt;
        // articleDate recognises the day-first wording by this leading "the ", so the two must
        // change together.
        date = "the " + std::string(day_ordinal(*day)) + " of " + std::string(*secondMonth);
    }
    if (!year) return date;
    // Looks in the original text, since the commas in the copy are gone. "May 5, 2020" keeps its
    // comma in speech and "May 5 2020" has none.
    return date + (text.find(',') != std::string_view::npos ? ", " : " ") + *year;
}

// "1/2/2020", "Jan/5/2020", "2020-01-05", "13.2.20": three parts joined by "/", "-" or ".".
std::optional<std::string> numeric_date(std::string_view text) {
    char separator = 0;
    // A separator must occur exactly twice, so "1/2/3/2020" with its three slashes is no date.
    for (const char candidate : {'/', '-', '.'})
        if (std::ranges::count(text, candidate) == 2) {
            separator = candidate;
            break;
        }
    if (separator == 0) return std::nullopt;
    const auto first = text.find(separator), second = text.find(separator, first + 1);
    const auto a = text.substr(0, first), b = text.substr(first + 1, second - first - 1), c = text.substr(second + 1);
    // A month name has to be tried before the length test below, because "June" and "Sept" have
    // four characters and would be taken for a year.
    if (const auto month = month_from_name(a)) {
        const auto day = parse_day(b);
        const auto year = short_year_words(c);
        if (!day || !year) return std::nullopt;
        return std::string(*month) + " " + std::string(day_ordinal(*day)) + " " + *year;
    }
    // Four characters in front mean year, month, day. month_name refuses month 13, so "2020-13-05"
    // gives nothing.
    if (a.size() == 4) {
        const auto year = unsignedNumber(a);
        const auto month = unsignedNumber(b);
        const auto day = parse_day(c);
        if (!year || !month || !day || !month_name(*month)) return std::nullopt;
        return std::string(*month_name(*month)) + " " + std::string(day_ordinal(*day)) + " " + verbalize_year(*year);
    }
    const auto year = short_year_words(c);
    const auto x = unsignedNumber(a), y = unsignedNumber(b);
    if (!year || !x || !y) return std::nullopt;
    // A first number of 13 or more can only be a day, so the second must be the month: "13/2/2020"
    // is the thirteenth of february, and "13/13/2020" is nothing.
    if (*x >= 13 && *y >= 1) {
        if (*x > 31 || *y > 12) return std::nullopt;
        return "the " + std::string(day_ordinal(*x)) + " of " + std::string(*month_name(*y)) + " " + *year;
    }
    // Otherwise the month comes first, so "05.01.2020" is may first. The bounds keep both table
    // lookups in range, and a zero in either place falls through to nothing.
    if (*x >= 1 && *x <= 12 && *y >= 1 && *y <= 31)
        return std::string(*month_name(*x)) + " " + std::string(day_ordinal(*y)) + " " + *year;
    return std::nullopt;
}

// "1Q 2020", "2q20".
std::optional<std::string> quarter(std::string_view text) {
    const auto q = text.find_first_of("Qq");
    if (q == std::string_view::npos) return std::nullopt;
    // The number stands before the letter. In "Q1 2020" there is nothing before it, and the empty
    // text fails to parse.
    const auto number = unsignedNumber(unicode::trimmedWhitespace(text.substr(0, q)));
    const auto yearText = unicode::trimmedWhitespace(text.substr(q + 1));
    if (!number || *number < 1 || *number > 4) return std::nullopt;
    if ((yearText.size() != 2 && yearText.size() != 4) || !all_digits(yearText)) return std::nullopt;
    // A two-digit year is spoken as a bare number: "2q20" ends in "twenty".
    return "the " + std::string(day_ordinal(*number)) + " quarter of " + verbalize_year(*parse_uint32(yearText));
}

// "44 B.C.", "1066 ad".
std::optional<std::string> eraYear(std::string_view text) {
    // Splits at the last space, so the era must be one word: "B.C." loses its dots and becomes
    // "BC".
    const auto space = text.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    auto era = unicode::uppercased(unicode::trimmedWhitespace(text.substr(space + 1)));
    std::erase(era, '.');
    if (era != "AD" && era != "BC") return std::nullopt;
    const auto year = parse_uint32(unicode::trimmedWhitespace(text.substr(0, space)));
    if (!year) return std::nullopt;
    return verbalize_year(*year) + " " + era;
}

// Four digits from 1000 to 2099, round hundreds left out.
std::optional<std::string> plainYear(std::string_view text) {
    const auto value = text.size() == 4 ? parse_uint32(text) : std::nullopt;
    if (!value || *value < 1000 || *value > 2099 || *value % 100 == 0) return std::nullopt;
    return verbalize_year(*value);
}

// "the 5th May": a textual date read with its article.
std::optional<std::string> articleDate(std::string_view text) {
    if (!text.starts_with("the ")) return std::nullopt;
    auto date = textual_date(text.substr(4));
    // Only a day-first date may carry the article, so "the May 5" is refused. An accepted date
    // already starts with "the " and is returned as it is.
    if (!date || !date->starts_with("the ")) return std::nullopt;
    return date;
}

}  // namespace

std::string verbalize_year(std::uint32_t year) {
    const auto rest = year % 100;
    // A last pair below ten takes "oh": 1905 ends in "oh five" and 1066 in "sixty six".
    const auto lastTwo = [&] { return rest >= 10 ? words(rest) : "oh " + words(rest); };
    if (year < 100) return words(year);
    if (year < 1000) return rest == 0 ? words(year / 100) + " hundred" : words(year / 100) + " " + lastTwo();
    // 2001 to 2009 must be caught before the general split below, which would read 2005 as "twenty
    // oh five".
    if (rest != 0 && year >= 2001 && year <= 2009) return "two thousand " + words(rest);
    // Splits off the last two digits, however long the year: 12345 is the words for 123, then
    // "forty five".
    if (rest != 0) return words(year / 100) + " " + lastTwo();
    // Only multiples of 100 get this far. 1900 is "nineteen hundred", while 2000 and 12000 go on
    // to the thousands below.
    if (year % 1000 != 0) return words(year / 100) + " hundred";
    return words(year / 1000) + " thousand";
}

std::optional<std::string> parse(std::string_view text) {
    const auto written = unicode::trimmedWhitespace(text);
    // The braced list deduces a single function pointer type, so a new form needs the same
    // signature as the others.
    for (const auto form : {decade, articleDate, textual_date, numeric_date, quarter, eraYear, plainYear})
        if (auto answer = form(written)) return answer;
    return std::nullopt;
}

}  // namespace textnorm::tn::en::date
