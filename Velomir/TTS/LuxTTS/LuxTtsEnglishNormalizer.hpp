#pragma once
// The LuxTTS front end's English normalizer: written numbers, money, fractions, decimals,
// percentages, ordinals and a fixed list of abbreviations become plain English words, so the
// G2P sees letters only. Pure text processing; the compiled expressions are built once, on
// first use, and shared by every thread.
//
// The passes put spaces around what they write and never remove any; collapsing the runs of
// spaces is the caller's business (the G2P tokenizes on white space).
#include "Platform/NaturalLanguage/Regex.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velomir::LuxTtsEnglishNormalizer {

struct Abbreviation {
    naturallanguage::Regex pattern;  // "\b" + abbreviation + "\b", case-insensitive
    std::string expansion;                  // lower case, used as the replacement
};

// The 20 abbreviations in the order they are applied ("mrs" before "mr").
const std::vector<Abbreviation>& abbreviations();
// Every abbreviation of the table replaced, entry by entry, over the whole text.
std::string expandAbbreviations(std::string_view text);

// The eight passes: thousands separators, pounds, dollars, fractions, decimals, percent,
// ordinals, numbers. Never fails.
std::string normalize(std::string_view text);

// Cardinal words: "minus " for negatives, "twenty-one", "one hundred five", scales joined with
// ", " ("one million, two hundred thirty-four thousand, five hundred sixty-seven").
std::string numberWords(std::int64_t n);
// The last word of cardinal words made ordinal ("twenty-one" -> "twenty-first").
std::string ordinalWords(std::string_view words);
// What the number pass writes, with a space on each side; 1001 to 2999 read like years.
std::string spokenNumber(std::int64_t n);
// What the fraction pass writes for numerator/denominator, with a space on each side.
std::string fractionWords(std::int64_t numerator, std::int64_t denominator);
// What the dollar pass writes for the digits after "$" (amounts stay in digits), spaced.
std::string moneyWords(std::string_view amount);

}  // namespace velomir::LuxTtsEnglishNormalizer
