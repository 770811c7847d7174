/*
 * Turns integers into English words by asking one shared formatter for the cardinal, then editing
 * or combining the result. Ordinals come from a table up to nineteen and from rewriting the end of
 * the cardinal beyond that; years are split into hundreds and remainder, each spoken as a
 * cardinal. When the formatter gives nothing, plain decimal digits stand in.
 */
#include "Velomir/TTS/FrontEnd/SpokenNumbers.hpp"

#include "Platform/Foundation/Calendar/SpellOutNumberFormatter.hpp"

#include <array>
#include <charconv>
#include <string_view>

namespace velomir {
namespace {

const foundation::SpellOutNumberFormatter& spellOutFormatter() {
    static const foundation::SpellOutNumberFormatter formatter("en_US_POSIX");
    return formatter;
}

std::string decimalDigits(std::int64_t n) {
    // The longest 64-bit value with its sign takes 20 characters, so the conversion cannot run out
    // of room and its error code is not looked at.
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n).ptr;
    return std::string(buffer.data(), end);
}

constexpr std::array<std::string_view, 19> ordinalTable{
    "first",      "second",     "third",      "fourth",     "fifth",     "sixth",     "seventh",
    "eighth",     "ninth",      "tenth",      "eleventh",   "twelfth",   "thirteenth", "fourteenth",
    "fifteenth",  "sixteenth",  "seventeenth", "eighteenth", "nineteenth"};

// `words` with `ending` replaced by `replacement` when it ends so.
bool replaceEnding(std::string& words, std::string_view ending, std::string_view replacement) {
    if (!words.ends_with(ending)) return false;
    words.replace(words.size() - ending.size(), ending.size(), replacement);
    return true;
}

}  // namespace

std::string numberWords(std::int64_t n) { return spellOutFormatter().string(n).value_or(decimalDigits(n)); }

std::string ordinalWords(std::int64_t n) {
    if (n >= 1 && n <= 19) return std::string(ordinalTable[static_cast<std::size_t>(n - 1)]);
    const auto spelled = spellOutFormatter().string(n);
    if (!spelled) return decimalDigits(n) + "th";
    std::string words = *spelled;
    // Twelve has to be caught before the last-digit table: 112 ends in digit 2, but its words end
    // in "twelve", not "two", and would become "twelveth".
    const auto lastTwo = n % 100;
    if (lastTwo == 11 || lastTwo == 12 || lastTwo == 13) {
        if (replaceEnding(words, "eleven", "eleventh") || replaceEnding(words, "twelve", "twelfth") ||
            replaceEnding(words, "thirteen", "thirteenth"))
            return words;
        return words + "th";
    }
    struct Ending {
        std::string_view ending, replacement;
    };
    static constexpr std::array<Ending, 10> byLastDigit{{{"y", "ieth"}, {"one", "first"}, {"two", "second"},
                                                         {"three", "third"}, {"", ""}, {"five", "fifth"}, {"", ""},
                                                         {"", ""}, {"eight", "eighth"}, {"nine", "ninth"}}};
    // The remainder keeps the sign of n, so it is made positive before indexing: -21 gives -1,
    // then row 1, and "one" becomes "first".
    const auto& row = byLastDigit[static_cast<std::size_t>(n % 10 < 0 ? -(n % 10) : n % 10)];
    if (!row.ending.empty() && replaceEnding(words, row.ending, row.replacement)) return words;
    return words + "th";
}

std::string yearWords(std::int64_t year) {
    if (year < 1000 || year > 9999) return numberWords(year);
    // 2000 to 2009 must be taken out before the general rules, which would give "twenty hundred"
    // and "twenty oh five"; 2010 already reads "twenty ten".
    if (year == 2000) return "two thousand";
    const auto hi = year / 100, lo = year % 100;
    if (year > 2000 && year < 2010) return "two thousand " + numberWords(lo);
    if (lo == 0) return numberWords(hi) + " hundred";
    if (lo < 10) return numberWords(hi) + " oh " + numberWords(lo);
    return numberWords(hi) + " " + numberWords(lo);
}

}  // namespace velomir
