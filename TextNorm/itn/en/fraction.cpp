#include "TextNorm/itn/en/fraction.hpp"

#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/ordinal.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <cstdint>
#include <unordered_map>

namespace textnorm::itn::en::fraction {
namespace {

struct Denominator {
    std::int64_t value;
    bool plural;
};

struct DenominatorWord {
    std::int64_t value;
    bool pluralOnly;
};

const std::unordered_map<std::string_view, DenominatorWord>& denominatorWords() {
    static const std::unordered_map<std::string_view, DenominatorWord> table = {
        {"third", {3, false}},          {"fourth", {4, false}},       {"fifth", {5, false}},
        {"sixth", {6, false}},          {"seventh", {7, false}},      {"eighth", {8, false}},
        {"ninth", {9, false}},          {"tenth", {10, false}},       {"eleventh", {11, false}},
        {"twelfth", {12, false}},       {"thirteenth", {13, false}},  {"fourteenth", {14, false}},
        {"fifteenth", {15, false}},     {"sixteenth", {16, false}},   {"seventeenth", {17, false}},
        {"eighteenth", {18, false}},    {"nineteenth", {19, false}},  {"twentieth", {20, false}},
        {"thirtieth", {30, false}},     {"fortieth", {40, false}},    {"fiftieth", {50, false}},
        {"sixtieth", {60, false}},      {"seventieth", {70, false}},  {"eightieth", {80, false}},
        {"ninetieth", {90, false}},     {"hundredth", {100, true}},   {"thousandth", {1000, true}},
        {"millionth", {1000000, true}}, {"billionth", {1000000000, true}},
    };
    return table;
}

std::optional<Denominator> denominatorOf(std::string_view word) {
    if (word == "half") return Denominator{2, false};
    if (word == "halves") return Denominator{2, true};
    if (word == "quarter") return Denominator{4, false};
    if (word == "quarters") return Denominator{4, true};
    const bool plural = word.ends_with('s');
    if (plural) word.remove_suffix(1);
    const auto found = denominatorWords().find(word);
    if (found == denominatorWords().end() || (found->second.pluralOnly && !plural)) return std::nullopt;
    return Denominator{found->second.value, plural};
}

}  // namespace

namespace {

// A numerator and a denominator word: "two thirds" 2/3, "a half" 1/2.
std::optional<std::string> simpleFraction(std::span<const std::string> words) {
    if (words.size() < 2) return std::nullopt;
    const auto denominator = denominatorOf(words.back());
    if (!denominator) return std::nullopt;
    const auto numeratorWords = words.first(words.size() - 1);
    const bool article = numeratorWords.size() == 1 && (numeratorWords[0] == "a" || numeratorWords[0] == "an");
    const auto numerator = article ? std::optional<SpokenInteger>(1) : words_to_number(joinedWords(numeratorWords));
    if (!numerator || *numerator <= 0 || (!denominator->plural && *numerator != 1)) return std::nullopt;
    return decimalText(*numerator) + "/" + decimalText(denominator->value);
}

bool isScaleWord(std::string_view word) {
    return word == "hundred" || word == "thousand" || word == "million" || word == "billion" || word == "trillion";
}

// A cardinal numerator, then an ordinal of two words or more as the denominator, plural after any
// numerator but one: "thirty one thirty seconds" 31/32, "one two thousand seventh" 1/2007. The
// numerator ends where the number words stop making one cardinal: a scale word or a unit after a
// tens word goes on with it ("two hundred seconds", "twenty two seconds" are no fractions).
std::optional<std::string> longDenominatorFraction(std::span<const std::string> words) {
    if (words.size() < 3) return std::nullopt;
    std::string last = words.back();
    const bool plural = last.size() > 1 && last.back() == 's';
    if (plural) last.pop_back();
    // Most spans end in no ordinal word, or begin with no number word: no split is tried.
    if (!ordinal_value(last) || !is_number_word(words.front())) return std::nullopt;
    for (std::size_t split = 1; split + 2 <= words.size(); ++split) {
        const auto numeratorWords = words.first(split);
        const auto denominatorWords = words.subspan(split);
        if (isScaleWord(denominatorWords.front()) ||
            (tens_value(numeratorWords.back()) && names_one_to_nine(denominatorWords.front())))
            continue;
        const auto numerator = words_to_number(joinedWords(numeratorWords));
        if (!numerator || *numerator <= 0 || plural != (*numerator != 1)) continue;
        const auto denominator = ordinal_value(joinedWords(denominatorWords.first(denominatorWords.size() - 1)) + " " + last);
        if (!denominator || *denominator < 2) continue;
        return decimalText(*numerator) + "/" + decimalText(*denominator);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const auto words = wordsOf(unicode::lowercased(text));
    const std::span<const std::string> all(words);
    // A whole number, "and", a fraction: "three and two quarters" 3 2/4, "two and a half" 2 1/2.
    // After "hundred" or a scale word "and" goes on with the number ("one hundred and two thirds").
    for (std::size_t at = 1; at + 2 < words.size(); ++at) {
        if (words[at] != "and" || isScaleWord(words[at - 1])) continue;
        const auto whole = words_to_number(joinedWords(all.first(at)));
        const auto part = simpleFraction(all.subspan(at + 1));
        if (whole && part) return decimalText(*whole) + " " + *part;
    }
    if (words.size() < 2 || words[0] == "a" || words[0] == "an") return std::nullopt;
    if (auto fraction = simpleFraction(all)) return fraction;
    return longDenominatorFraction(all);
}

}  // namespace textnorm::itn::en::fraction
