/*
 * Reads a spoken ordinal from its end: the last word is looked up in three tables, the words
 * before it are read as a cardinal, and the two are combined by the kind of ordinal found.
 * ordinal::parse then writes the value with the suffix that ordinal_suffix picks. The tables are
 * built on first use and only read afterwards.
 */
#include "TextNorm/itn/en/ordinal.hpp"

#include "TextNorm/itn/en/cardinal.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <unordered_map>

namespace textnorm::itn::en {
namespace {

using OrdinalTable = std::unordered_map<std::string_view, std::int64_t>;

const OrdinalTable& ordinalUnitValues() {
    static const OrdinalTable table = {
        {"zeroth", 0},       {"first", 1},        {"second", 2},        {"third", 3},         {"fourth", 4},
        {"fifth", 5},        {"sixth", 6},        {"seventh", 7},       {"eighth", 8},        {"ninth", 9},
        {"tenth", 10},       {"eleventh", 11},    {"twelfth", 12},      {"thirteenth", 13},   {"fourteenth", 14},
        {"fifteenth", 15},   {"sixteenth", 16},   {"seventeenth", 17},  {"eighteenth", 18},   {"nineteenth", 19},
    };
    return table;
}

const OrdinalTable& ordinalTensValues() {
    static const OrdinalTable table = {
        {"twentieth", 20}, {"thirtieth", 30},  {"fortieth", 40},  {"fiftieth", 50},
        {"sixtieth", 60},  {"seventieth", 70}, {"eightieth", 80}, {"ninetieth", 90},
    };
    return table;
}

// Each key must be its cardinal word plus "th": ordinal_value adds "th" to recognise a scale word
// and cuts two letters to get the cardinal back.
const OrdinalTable& ordinalScaleValues() {
    static const OrdinalTable table = {
        {"hundredth", 100}, {"thousandth", 1000}, {"millionth", 1000000}, {"billionth", 1000000000}};
    return table;
}

std::optional<std::int64_t> ordinalValue(const OrdinalTable& table, std::string_view word) {
    const auto found = table.find(word);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::string withSuffix(std::int64_t n) { return decimalText(n) + ordinal_suffix(n); }

}  // namespace

std::string ordinal_suffix(std::int64_t n) {
    // In C++ the remainder takes the sign of n, so it is the remainder that is negated: -12 gives
    // 12. Negating n itself would overflow for the smallest int64.
    const std::int64_t lastTwo = n % 100 < 0 ? -(n % 100) : n % 100;
    // 11 to 13 must be caught before the last digit is looked at, or 111 would end in "st".
    if (lastTwo >= 11 && lastTwo <= 13) return "th";
    switch (lastTwo % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

std::optional<std::int64_t> ordinal_value(std::string_view text) {
    const auto words = wordsOf(unicode::lowercased(text));
    if (words.empty()) return std::nullopt;
    const std::string& last = words.back();
    // At most one of the three lookups yields a value. Which one it was matters below, where only
    // a scale ordinal takes the cardinal route.
    const auto unit = ordinalValue(ordinalUnitValues(), last);
    const auto tens = unit ? std::nullopt : ordinalValue(ordinalTensValues(), last);
    const auto scale = unit || tens ? std::nullopt : ordinalValue(ordinalScaleValues(), last);
    const auto value = unit ? unit : tens ? tens : scale;
    if (!value || words.size() == 1) return value;

    // "and" between a scale word and the ordinal goes on with the number: "one hundred and first".
    std::span<const std::string> counted = std::span(words).first(words.size() - 1);
    // For "one hundred and first", "hundred" plus "th" is in the table, so "and" is dropped and
    // 100 is left to count. The size test keeps the index from going below zero.
    if (counted.size() >= 2 && counted.back() == "and" && ordinalScaleValues().contains(counted[counted.size() - 2] + "th"))
        counted = counted.first(counted.size() - 1);
    const auto before = joinedWords(counted);
    const auto count = words_to_int64(before);
    if (!count) return std::nullopt;
    if (scale) {
        // The scale ordinal closes the number as its cardinal word would: "two thousandth" is
        // 2000th, "fifty five thousand two hundredth" 55200th.
        std::string cardinalWord = last;
        cardinalWord.resize(cardinalWord.size() - 2);
        return words_to_int64(before + " " + cardinalWord);
    }
    // A unit ordinal follows a round ten, a teen or tens ordinal a round hundred.
    const std::int64_t round = *value < 10 ? 10 : 100;
    // "twenty first" passes because 20 divides by 10; "twenty eleventh" fails because 20 does not
    // divide by 100.
    if (*count % round != 0) return std::nullopt;
    return checkedSum(*count, *value);
}

namespace ordinal {

std::optional<std::string> parse(std::string_view text) {
    const auto value = ordinal_value(text);
    if (!value) return std::nullopt;
    return withSuffix(*value);
}

}  // namespace ordinal
}  // namespace textnorm::itn::en
