/*
 * Writes integers as English words and reads single words back, both from the same word tables, so
 * a spelling changed there changes both directions. Cardinals come from a recursion over scale
 * groups; ordinals are made by rewriting the last word of a finished cardinal, and years mostly by
 * joining the cardinals of their two halves. The read-back table is filled on first use, partly
 * through englishOrdinal, and is only read after that.
 */
#include "Velomir/Foundation/EnglishNumberWords.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <unordered_map>
#include <utility>

namespace velomir {
namespace {

constexpr std::array<std::string_view, 20> kUnitAndTeenWords{
    "zero",    "one",     "two",     "three",     "four",     "five",     "six",
    "seven",   "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit; 0 and 1 stay empty because numbers below 20 come from the table
// above.
constexpr std::array<std::string_view, 10> kTensWords{"",      "",      "twenty",  "thirty", "forty",
                                                      "fifty", "sixty", "seventy", "eighty", "ninety"};
struct ScaleWord {
    std::uint64_t value;
    std::string_view word;
};
// From the largest down; "hundred" is read within a group.
constexpr std::array<ScaleWord, 5> kScaleWords{{{1'000'000'000'000'000ull, "quadrillion"},
                                                {1'000'000'000'000ull, "trillion"},
                                                {1'000'000'000ull, "billion"},
                                                {1'000'000ull, "million"},
                                                {1'000ull, "thousand"}}};
// From here on the count of quadrillions would reach 1000 (10^18 / 10^15) and need a scale word of
// its own.
constexpr std::uint64_t kDigitsFrom = 1'000'000'000'000'000'000ull;

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kIrregularOrdinals{{{"one", "first"},
                                                                                           {"two", "second"},
                                                                                           {"three", "third"},
                                                                                           {"five", "fifth"},
                                                                                           {"eight", "eighth"},
                                                                                           {"nine", "ninth"},
                                                                                           {"twelve", "twelfth"}}};

// "1,000,000,000,000,000,000": the digits in groups of three.
std::string groupedDigits(std::uint64_t n) {
    // The largest unsigned 64-bit number has 20 digits, so the conversion cannot run out of room
    // and its error code is not read.
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n).ptr;
    const std::string_view digits(buffer.data(), std::size_t(end - buffer.data()));
    std::string grouped;
    for (std::size_t index = 0; index < digits.size(); ++index) {
        // A comma stands where a multiple of three digits is left: in 1234567 before index 1 (six
        // left) and index 4 (three left). The index test prevents a leading comma.
        if (index > 0 && (digits.size() - index) % 3 == 0) grouped += ',';
        grouped += digits[index];
    }
    return grouped;
}

// Every recursive call gets a smaller number, so the recursion ends. Zero is spelled only when it
// is the whole number, because remainders of zero are skipped.
std::string magnitudeWords(std::uint64_t n, const EnglishNumberStyle& style) {
    if (n <= 19) return std::string(kUnitAndTeenWords[n]);
    if (n <= 99) {
        std::string words(kTensWords[n / 10]);
        if (n % 10 != 0) words.append("-").append(kUnitAndTeenWords[n % 10]);
        return words;
    }
    if (n <= 999) {
        std::string words = std::string(kUnitAndTeenWords[n / 100]) + " hundred";
        if (n % 100 != 0) words += " " + magnitudeWords(n % 100, style);
        return words;
    }
    if (style.quadrillionsThenDigits && n >= kDigitsFrom) return groupedDigits(n);
    std::string words;
    // The scales must run from the largest down, each taking its count and leaving the remainder.
    // With "quadrillion" skipped, the count of trillions may pass 999 and is spelled with scales
    // of its own: 10^15 gives 1000 trillions, "one thousand trillion".
    for (const auto& scale : kScaleWords) {
        if (n < scale.value || (!style.quadrillionsThenDigits && scale.word == "quadrillion")) continue;
        if (!words.empty()) words += style.groupSeparator;
        words += magnitudeWords(n / scale.value, style) + " " + std::string(scale.word);
        n %= scale.value;
    }
    // Here n is below 1000, and words already holds a group because the number was at least 1000
    // on entry, so the separator never comes first.
    if (n > 0) words += std::string(style.groupSeparator) + magnitudeWords(n, style);
    return words;
}

}  // namespace

std::string englishCardinal(std::int64_t n, const EnglishNumberStyle& style) {
    // The spell-out rules write the one number whose magnitude no 64-bit integer holds as digits.
    if (style.quadrillionsThenDigits && n == std::numeric_limits<std::int64_t>::min()) return std::to_string(n);
    // The sign is removed in unsigned arithmetic because the minimum's magnitude, 2^63, does not
    // fit the signed type.
    if (n < 0) return "minus " + magnitudeWords(0 - static_cast<std::uint64_t>(n), style);
    return magnitudeWords(static_cast<std::uint64_t>(n), style);
}

std::string englishOrdinal(std::string_view words) {
    const auto cut = words.find_last_of(" -");
    const std::string_view last = cut == std::string_view::npos ? words : words.substr(cut + 1);
    // The prefix keeps its blank or hyphen: "twenty-one" splits into "twenty-" and "one" and
    // becomes "twenty-first".
    std::string ordinal(words.substr(0, cut == std::string_view::npos ? 0 : cut + 1));
    // The irregular words go first, or the general rule would turn "five" into "fiveth".
    for (const auto& [cardinal, irregular] : kIrregularOrdinals)
        if (last == cardinal) return ordinal.append(irregular);
    if (last.ends_with('y')) return ordinal.append(last.substr(0, last.size() - 1)).append("ieth");
    return ordinal.append(last).append("th");
}

std::string englishYear(std::int64_t year, EnglishYears years, const EnglishNumberStyle& style) {
    if (year < years.first || year > years.last) return englishCardinal(year, style);
    // 2000 and the nine years after it are settled before the split into pairs, which would read
    // them as "twenty hundred" and "twenty oh five".
    if (year == 2000) return "two thousand";
    const auto hi = year / 100, lo = year % 100;
    if (year > 2000 && year < 2010) return "two thousand " + englishCardinal(lo, style);
    if (lo == 0) return englishCardinal(hi, style) + " hundred";
    if (lo < 10) return englishCardinal(hi, style) + " oh " + englishCardinal(lo, style);
    return englishCardinal(hi, style) + " " + englishCardinal(lo, style);
}

std::string_view englishDigitWord(int digit) {
    // The view points into a constant table, so it stays valid after the call.
    return digit >= 0 && digit <= 9 ? kUnitAndTeenWords[std::size_t(digit)] : std::string_view();
}

std::optional<EnglishNumberWord> englishNumberWord(std::string_view word) {
    using Kind = EnglishNumberWord::Kind;
    static const auto table = [] {
        std::unordered_map<std::string, EnglishNumberWord> words;
        for (std::size_t n = 0; n < kUnitAndTeenWords.size(); ++n) {
            const auto value = std::int64_t(n);
            words.emplace(kUnitAndTeenWords[n], EnglishNumberWord{n < 10 ? Kind::unit : Kind::teen, value});
            // Zero gets no ordinal entry, so "zeroth" is not read back although englishOrdinal can
            // write it.
            if (n > 0) words.emplace(englishOrdinal(kUnitAndTeenWords[n]), EnglishNumberWord{Kind::ordinal, value});
        }
        for (std::size_t tens = 2; tens < kTensWords.size(); ++tens) {
            const auto value = std::int64_t(tens * 10);
            words.emplace(kTensWords[tens], EnglishNumberWord{Kind::tens, value});
            words.emplace(englishOrdinal(kTensWords[tens]), EnglishNumberWord{Kind::ordinal, value});
        }
        // Added by hand because the scale table starts at a thousand.
        words.emplace("hundred", EnglishNumberWord{Kind::scale, 100});
        for (const auto& scale : kScaleWords)
            words.emplace(scale.word, EnglishNumberWord{Kind::scale, std::int64_t(scale.value)});
        return words;
    }();
    // The match is exact: capitals and compounds such as "twenty-one" are not found.
    const auto found = table.find(std::string(word));
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace velomir
