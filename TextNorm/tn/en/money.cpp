/*
 * Reads one money amount by narrowing it step by step. parse trims the text and cuts off a rate
 * after "/", amount takes the currency symbol from the front, and splitScale looks for a scale at
 * the end. With a scale the number is read as a decimal of that scale; without one it is read as
 * major and minor units, or as a decimal when the fraction is too long for hundredths. A step that
 * cannot read its part returns nullopt, which parse passes on as no answer.
 */
#include "TextNorm/tn/en/money.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <utility>

namespace textnorm::tn::en::money {
namespace {

// The singular forms serve a count of exactly one. A currency whose word does not change, such as
// "yen", repeats it in both fields.
struct Currency {
    std::string_view symbol;
    std::string_view majorSingular, majorPlural, minorSingular, minorPlural;
};
// Tried in this order: "US$" before "$".
constexpr std::array<Currency, 6> CURRENCIES = {{
    {"US$", "us dollar", "us dollars", "cent", "cents"},
    {"$", "dollar", "dollars", "cent", "cents"},
    {"€", "euro", "euros", "cent", "cents"},
    {"£", "pound", "pounds", "penny", "pence"},
    {"¥", "yen", "yen", "sen", "sen"},
    {"₩", "won", "won", "jeon", "jeon"},
}};

// The word is matched as written, the letter in either case: "$3M" is read but "$3 Million" is
// not.
struct MoneyScale {
    std::string_view word;
    char letter;
};
constexpr std::array<MoneyScale, 4> MONEY_SCALES = {{
    {"trillion", 't'}, {"billion", 'b'}, {"million", 'm'}, {"thousand", 'k'},
}};

// Only these short forms are accepted after the slash; "$5/hour" gets no reading.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> PER_UNITS = {{
    {"d", "day"}, {"mo", "month"}, {"yr", "year"}, {"wk", "week"}, {"hr", "hour"}, {"sec", "second"}, {"min", "minute"},
}};

// A minus sign is not among these, which is what refuses "$-5".
constexpr std::string_view amountCharacters = ",.";

std::string spoken(std::string_view words, std::string_view unit) { return std::string(words) + " " + std::string(unit); }

// The hundredths of a fraction of at most two digits: "5" is 50, "05" 5.
std::optional<std::int64_t> hundredths(std::string_view fraction) {
    // Empty means no cents: the fraction was missing or had only zeros.
    if (fraction.empty()) return 0;
    const auto value = all_digits(fraction) ? parse_int64(fraction) : std::nullopt;
    if (!value) return std::nullopt;
    return fraction.size() == 1 ? *value * 10 : *value;
}

std::optional<std::string> plainAmount(std::string_view amount, const Currency& currency) {
    const auto point = amount.find('.');
    if (point == std::string_view::npos) {
        // Commas are dropped wherever they stand. "$," leaves no digits and so has no value.
        const auto value = parse_int64(strip_commas(amount));
        if (!value) return std::nullopt;
        return spoken(money_amount_words(*value), *value == 1 ? currency.majorSingular : currency.majorPlural);
    }
    const auto integer = strip_commas(amount.substr(0, point));
    const std::string_view fraction = amount.substr(point + 1);
    // Trailing zeros do not count towards the length, so "$5.500" is still five dollars fifty
    // cents. The view is cut, not the fraction itself, which is spoken in full below.
    std::string_view significant = fraction;
    while (significant.ends_with('0')) significant.remove_suffix(1);
    if (significant.size() >= 3) {
        // Three decimals or more: a decimal number of major units.
        const auto digits = spell_digits(fraction);
        // A fraction of commas alone, as in "$1.,,,", leaves nothing to say.
        if (digits.empty()) return std::nullopt;
        // With no digit before the point, "$.125" starts at "point", without a "zero".
        if (integer.empty()) return spoken("point " + digits, currency.majorPlural);
        const auto value = parse_int64(integer);
        if (!value) return std::nullopt;
        return spoken(money_amount_words(*value) + " point " + digits, currency.majorPlural);
    }
    // A missing integer part counts as zero here, so "$.5" is "fifty cents".
    const auto major = integer.empty() ? std::optional<std::int64_t>(0) : parse_int64(integer);
    const auto minor = hundredths(significant);
    if (!major || !minor) return std::nullopt;
    // Neither part would be said for "$0.00", and the answer would be an empty string.
    if (*major == 0 && *minor == 0) return spoken("zero", currency.majorPlural);
    auto units = [](std::int64_t count, std::string_view singular, std::string_view plural) {
        return count == 1 ? spoken("one", singular) : spoken(money_amount_words(count), plural);
    };
    std::string words;
    if (*major != 0) words = units(*major, currency.majorSingular, currency.majorPlural);
    // The space is added only after a major part: "$1.01" gives "one dollar one cent", "$0.5" only
    // "fifty cents".
    if (*minor != 0) words += (words.empty() ? "" : " ") + units(*minor, currency.minorSingular, currency.minorPlural);
    return words;
}

// "2.5 million dollars", "3 million dollars", for a number made of digits, commas and periods.
std::optional<std::string> scaledAmount(std::string_view number, std::string_view scale, const Currency& currency) {
    const auto point = number.find('.');
    if (point != std::string_view::npos && number.find('.', point + 1) != std::string_view::npos)
        return plainAmount(number, currency);
    // The major unit is plural even for one: "$1M" is "one million dollars".
    const auto tail = " " + std::string(scale) + " " + std::string(currency.majorPlural);
    if (point == std::string_view::npos) {
        const auto value = parse_int64(strip_commas(number));
        if (!value) return std::nullopt;
        return number_to_words(*value) + tail;
    }
    // Commas are not removed before a point, so "$1,2.5M" has no reading, while "$1,000M" does.
    const auto integer = parse_int64(number.substr(0, point));
    const auto fraction = spell_digits(number.substr(point + 1));
    // A point with no digit after it ("$5.M") has no reading.
    if (!integer || fraction.empty()) return std::nullopt;
    return number_to_words(*integer) + " point " + fraction + tail;
}

// The scale suffix of an amount and the number before it: words first, then a last letter.
std::optional<std::pair<std::string, std::string_view>> splitScale(std::string_view amount) {
    // The suffix counts only if digits, commas and periods are all that remain before it, with
    // outer whitespace trimmed; this lets "$3 M" and "$3M" read alike.
    auto numberBefore = [&](std::size_t suffixLength) -> std::optional<std::string> {
        auto number = unicode::trimmedWhitespace(amount.substr(0, amount.size() - suffixLength));
        if (number.empty() || !only_digits_and(number, amountCharacters)) return std::nullopt;
        return number;
    };
    for (const auto& scale : MONEY_SCALES)
        if (amount.ends_with(scale.word))
            if (auto number = numberBefore(scale.word.size())) return std::pair{std::move(*number), scale.word};
    // back() needs a non-empty amount, which the caller checks first. The returned word is a view
    // into the constant table, while the number is an owned string.
    for (const auto& scale : MONEY_SCALES)
        if (foundation::asciiLower(amount.back()) == scale.letter)
            if (auto number = numberBefore(1)) return std::pair{std::move(*number), scale.word};
    return std::nullopt;
}

std::optional<std::string> amount(std::string_view written) {
    const Currency* currency = nullptr;
    for (const auto& candidate : CURRENCIES)
        if (written.starts_with(candidate.symbol)) {
            currency = &candidate;
            // Stopping at the first match matters, as the order of the table decides between
            // symbols.
            break;
        }
    if (!currency) return std::nullopt;
    const auto rest = unicode::trimmedWhitespace(written.substr(currency->symbol.size()));
    if (rest.empty()) return std::nullopt;
    // Once a scale is split off its result is final: "$5.M" fails here and is not tried again as a
    // plain amount.
    if (const auto scaled = splitScale(rest)) return scaledAmount(scaled->first, scaled->second, *currency);
    if (!only_digits_and(rest, amountCharacters)) return std::nullopt;
    return plainAmount(rest, *currency);
}

}  // namespace

std::string money_amount_words(std::int64_t n) {
    // Zero and negative numbers never take "and" here: -105 is "minus one hundred five".
    if (n < 1) return number_to_words(n);
    if (n < 1000) return number_to_words_and(static_cast<uint128>(n));
    // Splits off the last three digits so that the thousands are read without "and". For 5,005 the
    // rest is 5 and gives "five thousand and five"; for 5,105 it is 105, which brings its own
    // "and" after the hundred.
    const auto rest = n % 1000;
    const auto words = number_to_words(n - rest);
    if (rest == 0) return words;
    if (rest <= 99) return words + " and " + number_to_words(rest);
    return words + " " + number_to_words_and(static_cast<uint128>(rest));
}

std::optional<std::string> parse(std::string_view text) {
    const auto written = unicode::trimmedWhitespace(text);
    if (written.empty()) return std::nullopt;
    const auto slash = written.find('/');
    // Only the first slash splits the text, so "$5/hr/hr" has the unit "hr/hr" and matches
    // nothing.
    if (slash != std::string::npos) {
        // A rate ("$5/hr"); any other "/" makes the text no amount.
        const auto unit = unicode::trimmedWhitespace(std::string_view(written).substr(slash + 1));
        for (const auto& [writtenUnit, spokenUnit] : PER_UNITS)
            if (unit == writtenUnit)
                if (const auto perUnit = amount(unicode::trimmedWhitespace(std::string_view(written).substr(0, slash))))
                    return *perUnit + " per " + std::string(spokenUnit);
        return std::nullopt;
    }
    return amount(written);
}

}  // namespace textnorm::tn::en::money
