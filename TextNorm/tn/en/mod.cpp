/*
 * Builds English number words by appending to one string, from the largest scale down to the last
 * group below 1,000. Both whole-number readers share the scaled groups and differ in how they say
 * that last group. Ordinals are made afterwards from the finished cardinal words, by changing the
 * last one. The remaining functions are small text helpers for the passes that read digits, commas
 * and separators.
 */
#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <utility>

namespace textnorm::tn::en {
namespace {

// The index is the number itself, so "zero" must stay first; digits, teens and the count before
// "hundred" are all looked up here.
constexpr std::array<std::string_view, 20> ONES = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen",
};
// Indexed by the tens digit, 2 to 9.
constexpr std::array<std::string_view, 10> TENS = {
    "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety",
};

struct Scale {
    std::uint64_t value;
    std::string_view word;
};
// Must stay in descending order, because each scale takes its share and passes on the remainder.
// With "thousand" first, 1,000,000 would read "ten hundred thousand".
constexpr std::array<Scale, 6> SCALES = {{
    {1'000'000'000'000'000'000u, "quintillion"},
    {1'000'000'000'000'000u, "quadrillion"},
    {1'000'000'000'000u, "trillion"},
    {1'000'000'000u, "billion"},
    {1'000'000u, "million"},
    {1'000u, "thousand"},
}};

// Compared with the last word only. "zero", "quadrillion" and "quintillion" need no entry, since
// adding "th" already gives their ordinals.
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> ORDINALS = {{
    {"one", "first"}, {"two", "second"}, {"three", "third"}, {"four", "fourth"}, {"five", "fifth"},
    {"six", "sixth"}, {"seven", "seventh"}, {"eight", "eighth"}, {"nine", "ninth"}, {"ten", "tenth"},
    {"eleven", "eleventh"}, {"twelve", "twelfth"}, {"thirteen", "thirteenth"}, {"fourteen", "fourteenth"},
    {"fifteen", "fifteenth"}, {"sixteen", "sixteenth"}, {"seventeen", "seventeenth"},
    {"eighteen", "eighteenth"}, {"nineteen", "nineteenth"}, {"twenty", "twentieth"},
    {"thirty", "thirtieth"}, {"forty", "fortieth"}, {"fifty", "fiftieth"}, {"sixty", "sixtieth"},
    {"seventy", "seventieth"}, {"eighty", "eightieth"}, {"ninety", "ninetieth"}, {"hundred", "hundredth"},
    {"thousand", "thousandth"}, {"million", "millionth"}, {"billion", "billionth"}, {"trillion", "trillionth"},
}};

void appendWord(std::string& out, std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
}

// One group below 2,000: "nineteen hundred ninety nine"; nothing for 0.
void appendGroup(std::string& out, unsigned n) {
    // The count before "hundred" can reach 19, the last index of ONES, which is why n must stay
    // below 2,000.
    if (n >= 100) {
        appendWord(out, ONES[n / 100]);
        appendWord(out, "hundred");
    }
    const unsigned r = n % 100;
    if (r >= 20) {
        appendWord(out, TENS[r / 10]);
        if (r % 10 != 0) appendWord(out, ONES[r % 10]);
    } else if (r != 0) {
        appendWord(out, ONES[r]);
    }
}

// Declared ahead because it and appendScaledGroups call each other. The recursion is one level
// deep: even 2^128 - 1 holds about 3.4 x 10^20 quintillions, and that number holds only 340.
void appendWhole(std::string& out, uint128 n);

// The scaled groups of n from "quintillion" down to "thousand"; leaves n below 1,000.
void appendScaledGroups(std::string& out, uint128& n) {
    for (const auto& scale : SCALES) {
        // A scale with no share is left out entirely: 1,000,001 goes from "one million" straight
        // to "one".
        if (n < scale.value) continue;
        const uint128 leading = n / scale.value;
        if (leading < 2000) appendGroup(out, static_cast<unsigned>(leading));
        else appendWhole(out, leading);  // only before "quintillion", from 2 x 10^21 on
        appendWord(out, scale.word);
        n %= scale.value;
    }
}

// n without "and", nothing for 0.
void appendWhole(std::string& out, uint128 n) {
    appendScaledGroups(out, n);
    // The cast loses nothing, as the call above has reduced n below 1,000.
    appendGroup(out, static_cast<unsigned>(n));
}

}  // namespace

std::string group_words(std::uint32_t n) {
    if (n >= 2000) return number_to_words(n);
    std::string out;
    appendGroup(out, n);
    return out;
}

std::string number_to_words(std::int64_t n) {
    // Zero needs its own answer, because the group functions append nothing for it.
    if (n == 0) return std::string(ONES[0]);
    std::string out;
    if (n < 0) out = "minus";
    // The magnitude in unsigned arithmetic, so that -2^63 reads as 2^63.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    appendWhole(out, magnitude);
    return out;
}

std::string number_to_words_and(uint128 n) {
    if (n == 0) return std::string(ONES[0]);
    std::string out;
    appendScaledGroups(out, n);
    // What is left is 0 to 999. For 1,050 it is 50, which takes no "and"; for 150,000 it is 0 and
    // adds nothing.
    const auto last = static_cast<unsigned>(n);
    if (last >= 100) {
        appendWord(out, ONES[last / 100]);
        appendWord(out, last % 100 != 0 ? "hundred and" : "hundred");
        appendGroup(out, last % 100);
    } else {
        appendGroup(out, last);
    }
    return out;
}

std::string spell_digits(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (foundation::isAsciiDigit(c)) appendWord(out, ONES[static_cast<std::size_t>(c - '0')]);
    return out;
}

std::string ordinal_from_cardinal(std::string_view text) {
    // Rejoining the split words turns a run of whitespace into one space; the "th" fallback keeps
    // the text's own spacing.
    auto words = unicode::splitAtWhitespace(text);
    if (words.empty()) return std::string(text);
    for (const auto& [cardinal, ordinal] : ORDINALS) {
        if (words.back() != cardinal) continue;
        words.back() = ordinal;
        return unicode::joined(words, " ");
    }
    return std::string(text) + "th";
}

std::string ordinal_words(std::int64_t n) { return ordinal_from_cardinal(number_to_words(n)); }

// Comma positions are not checked, so "1,,2," becomes "12".
std::string strip_commas(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ',') out += c;
    return out;
}

// The pieces are views into the caller's text and must not outlive it. There is one more piece
// than there are separators, so empty text gives one empty piece.
std::vector<std::string_view> split_keeping_empty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        // After a final separator, start equals the text's size; substr accepts that and yields
        // the empty last piece.
        start = end + 1;
    }
}

std::string ascii_uppercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (foundation::isAsciiLower(c)) c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace textnorm::tn::en
