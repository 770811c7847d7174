#include "TextNorm/itn/en/cardinal.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <unordered_map>

namespace textnorm::itn::en {
namespace {

template <typename Value> using WordTable = std::unordered_map<std::string_view, Value>;

const WordTable<std::int64_t>& unitValues() {
    static const WordTable<std::int64_t> table = {
        {"zero", 0},      {"one", 1},        {"two", 2},         {"three", 3},      {"four", 4},
        {"five", 5},      {"six", 6},        {"seven", 7},       {"eight", 8},      {"nine", 9},
        {"ten", 10},      {"eleven", 11},    {"twelve", 12},     {"thirteen", 13},  {"fourteen", 14},
        {"fifteen", 15},  {"sixteen", 16},   {"seventeen", 17},  {"eighteen", 18},  {"nineteen", 19},
    };
    return table;
}

const WordTable<std::int64_t>& tensValues() {
    static const WordTable<std::int64_t> table = {
        {"twenty", 20}, {"thirty", 30},  {"forty", 40},  {"fifty", 50},
        {"sixty", 60},  {"seventy", 70}, {"eighty", 80}, {"ninety", 90},
    };
    return table;
}

SpokenInteger powerOfTen(int exponent) {
    SpokenInteger value = 1;
    while (exponent-- > 0) value *= 10;
    return value;
}

const WordTable<SpokenInteger>& scaleValues() {
    static const WordTable<SpokenInteger> table = {
        {"hundred", 100},
        {"thousand", 1000},
        {"million", powerOfTen(6)},
        {"billion", powerOfTen(9)},
        {"trillion", powerOfTen(12)},
        {"quadrillion", powerOfTen(15)},
        {"quintillion", powerOfTen(18)},
        {"sextillion", powerOfTen(21)},
        {"lakh", 100000},
        {"crore", 10000000},
    };
    return table;
}

template <typename Value> std::optional<Value> lookUp(const WordTable<Value>& table, std::string_view word) {
    const auto found = table.find(word);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// The digits of two or more digit words, read as one number; nothing when a word is no digit
// word (or there are fewer than two).
std::optional<std::optional<SpokenInteger>> digitRun(const std::vector<std::string>& words) {
    if (words.size() < 2) return std::nullopt;
    std::string digits;
    for (const auto& word : words) {
        const auto digit = spoken_digit(word);
        if (!digit) return std::nullopt;
        digits.push_back(*digit);
    }
    return integerFromDigits(digits);
}

// The multiplier of a scale word: the count read so far, or 1 when there is none ("hundred",
// "one hundred").
SpokenInteger countOrOne(SpokenInteger current) { return current > 1 ? current : 1; }

// "nineteen hundred", "nineteen hundred five", "twenty hundred": a teen or tens word and
// "hundred", then the tens and units of that hundred. What follows must stay below a hundred:
// "nineteen hundred thousand" is nineteen hundred thousands, which the general reading reads,
// not 1900 plus 1000. Nothing leaves the words to the general reading.
std::optional<SpokenInteger> hundredPair(const std::vector<std::string>& words) {
    if (words.size() < 2 || words[1] != "hundred") return std::nullopt;
    const auto unit = unit_value(words[0]);
    const auto tens = tens_value(words[0]);
    const bool teen = unit && *unit >= 11;
    if (!teen && !tens) return std::nullopt;
    const SpokenInteger hundreds = 100 * (teen ? *unit : *tens);
    if (words.size() == 2) return hundreds;
    const auto rest = words_to_number(joinedWords(std::span(words).subspan(2)));
    if (!rest || *rest >= 100) return std::nullopt;
    return hundreds + *rest;
}

// Which places of the count before the next scale word are said: a unit word ("five",
// "fifteen") fills the last two, a tens word the tens, and only a unit from one to nine may
// follow a tens word. Two number words that would fill one place are two numbers side by side
// ("twenty twenty", "ten thirty"), never their sum.
class CountPlaces {
public:
    bool takeTens() {
        if (tensSaid_ || unitsSaid_) return false;
        tensSaid_ = true;
        return true;
    }
    bool takeUnit(std::int64_t unit) {
        if (unitsSaid_ || (tensSaid_ && (unit < 1 || unit > 9))) return false;
        unitsSaid_ = true;
        return true;
    }
    void clear() { tensSaid_ = unitsSaid_ = false; }

private:
    bool tensSaid_ = false;
    bool unitsSaid_ = false;
};

std::optional<SpokenInteger> generalReading(const std::vector<std::string>& words) {
    SpokenInteger total = 0, current = 0;
    // The last scale word above a hundred: each next one must be smaller ("one million two
    // hundred thousand"); "two thousand three thousand" is two numbers.
    std::optional<SpokenInteger> lastScale;
    CountPlaces places;
    for (const auto& word : words) {
        std::optional<SpokenInteger> next;
        if (const auto unit = unit_value(word)) {
            // "zero" is a number only alone: "one hundred zero" is no cardinal.
            if (*unit == 0 && words.size() > 1) return std::nullopt;
            if (!places.takeUnit(*unit)) return std::nullopt;
            next = checkedSum<SpokenInteger>(current, *unit);
        } else if (const auto tens = tens_value(word)) {
            if (!places.takeTens()) return std::nullopt;
            next = checkedSum<SpokenInteger>(current, *tens);
        } else if (word == "hundred") {
            // A count that already holds hundreds takes no second "hundred" ("one hundred two
            // hundred").
            if (current >= 100) return std::nullopt;
            next = checkedProduct<SpokenInteger>(countOrOne(current), 100);
            places.clear();
        } else if (const auto scale = lookUp(scaleValues(), word)) {
            if (lastScale && *scale >= *lastScale) return std::nullopt;
            lastScale = *scale;
            const auto scaled = checkedProduct(*scale, countOrOne(current));
            const auto sum = scaled ? checkedSum(total, *scaled) : std::nullopt;
            if (!sum) return std::nullopt;
            total = *sum;
            next = 0;
            places.clear();
        }
        if (!next) return std::nullopt;
        current = *next;
    }
    return checkedSum(total, current);
}

// The words as spoken digit groups, from left to right: a tens word with a following unit word
// from one to nine, a tens word alone, or a unit word (zero to nineteen); nothing when a word is
// none of these (a scale word included).
std::optional<std::vector<std::int64_t>> digitGroups(const std::vector<std::string>& words) {
    std::vector<std::int64_t> groups;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (const auto tens = tens_value(words[index])) {
            const bool joined = index + 1 < words.size() && names_one_to_nine(words[index + 1]);
            groups.push_back(*tens + (joined ? *unit_value(words[index + 1]) : 0));
            if (joined) ++index;
        } else if (const auto unit = unit_value(words[index])) {
            groups.push_back(*unit);
        } else {
            return std::nullopt;
        }
    }
    return groups;
}

// The groups' decimal digits one after the other, read as one number.
std::optional<SpokenInteger> joinedGroups(const std::vector<std::int64_t>& groups) {
    std::string digits;
    for (const auto group : groups) digits += decimalText(group);
    return integerFromDigits(digits);
}

}  // namespace

std::optional<char> spoken_digit(std::string_view word) {
    if (word == "o" || word == "oh" || word == "zero") return '0';
    static constexpr std::string_view digitWords[] = {"one", "two", "three", "four", "five",
                                                      "six", "seven", "eight", "nine"};
    for (std::size_t index = 0; index < std::size(digitWords); ++index)
        if (word == digitWords[index]) return static_cast<char>('1' + index);
    return std::nullopt;
}

std::optional<SpokenInteger> scaled_whole(std::string_view count, std::string_view scale) {
    const auto value = words_to_number(count);
    if (!value || *value < 1000) return std::nullopt;
    const auto lastScale = lookUp(scaleValues(), count.substr(count.rfind(' ') + 1));
    if (lastScale && *lastScale >= 1000) return std::nullopt;
    return words_to_number(std::string(count) + " " + std::string(scale));
}

std::optional<std::int64_t> unit_value(std::string_view word) { return lookUp(unitValues(), word); }
std::optional<std::int64_t> tens_value(std::string_view word) { return lookUp(tensValues(), word); }

bool names_one_to_nine(std::string_view word) {
    const auto unit = unit_value(word);
    return unit && *unit >= 1 && *unit <= 9;
}

namespace {

constexpr std::string_view SCALE_WORDS[] = {"hundred", "thousand", "million", "billion", "trillion", "lakh", "crore"};

bool isScaleWord(std::string_view word) { return std::find(std::begin(SCALE_WORDS), std::end(SCALE_WORDS), word) != std::end(SCALE_WORDS); }

}  // namespace

bool is_number_word(std::string_view word) {
    const std::string lower = unicode::lowercased(word);
    return unit_value(lower) || tens_value(lower) || isScaleWord(lower);
}

std::vector<std::string> number_words(std::string_view text) {
    auto words = wordsOf(text);
    // A tens word and a unit hyphenated are two words: "twenty-one".
    for (std::size_t at = 0; text.find('-') != std::string_view::npos && at < words.size(); ++at) {
        const auto hyphen = words[at].find('-');
        if (hyphen == std::string::npos || !tens_value(words[at].substr(0, hyphen)) || !names_one_to_nine(words[at].substr(hyphen + 1)))
            continue;
        std::string unit = words[at].substr(hyphen + 1);
        words[at].resize(hyphen);
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(++at), std::move(unit));
    }
    // "and" goes on with a number only after a scale word ("one hundred and five", "two thousand
    // and one"), and "a" only before one ("a hundred"); elsewhere ("four and", "seventeen and
    // one", "a three") they join other things, and the words are no one number.
    for (std::size_t at = 0; at < words.size(); ++at) {
        if (words[at] == "and" && (at == 0 || at + 1 == words.size() || !isScaleWord(words[at - 1]))) return {};
        if (words[at] == "a" && (at + 1 == words.size() || !isScaleWord(words[at + 1]))) return {};
    }
    std::erase_if(words, [](const std::string& word) { return word == "a" || word == "and"; });
    return words;
}

std::optional<SpokenInteger> parse_number_words(const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    if (const auto pair = hundredPair(words)) return pair;
    return generalReading(words);
}

std::optional<SpokenInteger> words_to_number(std::string_view text) {
    const auto words = number_words(unicode::lowercased(text));
    if (words.empty()) return std::nullopt;
    if (const auto run = digitRun(words)) return *run;
    return parse_number_words(words);
}

std::optional<SpokenInteger> words_to_number_aviation(std::string_view text) {
    const auto words = number_words(unicode::lowercased(text));
    if (words.empty()) return std::nullopt;
    if (const auto run = digitRun(words)) return *run;
    const auto groups = digitGroups(words);
    if (!groups || groups->size() == 1) return parse_number_words(words);
    return joinedGroups(*groups);
}

std::optional<SpokenInteger> words_to_number_or_groups(std::string_view text) {
    if (const auto value = words_to_number(text)) return value;
    // Only the groups of a year ("nineteen eighty four", "twenty twenty one"): two-digit groups,
    // the first above ten. Other numbers side by side ("ten thirty", "five ten", "one twenty
    // three") are no one number without the grouped option, and stay words.
    // "and" joins two numbers, never a year's groups: "fifty and twenty ten" is no year.
    const std::string lower = unicode::lowercased(text);
    const auto spoken = wordsOf(lower);
    if (std::find(spoken.begin(), spoken.end(), "and") != spoken.end()) return std::nullopt;
    const auto words = number_words(lower);
    const auto groups = digitGroups(words);
    if (!groups || groups->size() < 2 || groups->front() < 11) return std::nullopt;
    if (std::any_of(groups->begin(), groups->end(), [](std::int64_t group) { return group < 10; })) return std::nullopt;
    return joinedGroups(*groups);
}

std::optional<std::int64_t> words_to_int64(std::string_view text) { return narrowedTo64(words_to_number(text)); }

namespace cardinal {

std::optional<std::string> parse(std::string_view text, NumberReader reader) {
    const std::string written = trimmedText(text);
    const std::string lower = unicode::lowercased(written);
    if (lower == "zero") return written;
    if (lower == "twelve" && unicode::beginsWithUppercase(written) && written.find(' ') == std::string::npos)
        return written;
    std::string_view words = lower;
    bool negative = false;
    for (const std::string_view sign : {"minus ", "negative "}) {
        if (words.starts_with(sign)) {
            words.remove_prefix(sign.size());
            negative = true;
            break;
        }
    }
    if (const auto value = reader(words)) return (negative ? "-" : "") + decimalText(*value);
    // Two numbers joined by "and" where the second is scaled like the first ("one thousand and two
    // thousand", "one hundred and two hundred"): the "and" joins two numbers, never one number's
    // last group.
    const auto joint = words.find(" and ");
    if (negative || joint == std::string_view::npos) return std::nullopt;
    const auto left = words.substr(0, joint);
    const auto right = words.substr(joint + 5);
    if (!isScaleWord(left.substr(left.rfind(' ') + 1)) || right.find(" and ") != std::string_view::npos) return std::nullopt;
    const auto first = reader(left);
    const auto second = reader(right);
    if (!first || !second) return std::nullopt;
    return decimalText(*first) + " and " + decimalText(*second);
}

}  // namespace cardinal
}  // namespace textnorm::itn::en
