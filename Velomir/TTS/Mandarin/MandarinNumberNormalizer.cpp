/*
 * Rewrites dates, times, prices, percentages, fractions and plain numbers in a text as Chinese
 * words. An ordered table pairs each pattern with a replacement, and each rule runs over the whole
 * result of the rules before it. Replacements read their captured groups either digit by digit, as
 * for years, or by place value in groups of four digits. The table and its compiled patterns are
 * built on first use, then shared by later calls.
 */
#include "Velomir/TTS/Mandarin/MandarinNumberNormalizer.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velomir::MandarinNumberNormalizer {

namespace {

constexpr std::array<std::string_view, 10> kDigits = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
// Indexed by the position of a four-digit group, lowest first, so four units cover sixteen digits.
constexpr std::array<std::string_view, 4> kGroupUnits = {"", "万", "亿", "兆"};

// An optional sign and ASCII digits that fit 64 bits, as a magnitude and a sign.
struct ParsedInteger {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// Gives nothing for empty text, a sign alone, any other character, or a value outside the signed
// 64-bit range.
std::optional<ParsedInteger> parseInteger(std::string_view text) {
    ParsedInteger parsed;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        parsed.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Tested before multiplying, because unsigned overflow would wrap silently to a smaller
        // number.
        if (parsed.magnitude > (UINT64_MAX - digit) / 10) return std::nullopt;
        parsed.magnitude = parsed.magnitude * 10 + digit;
    }
    // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign but
    // not without.
    const std::uint64_t limit = parsed.negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    if (parsed.magnitude > limit) return std::nullopt;
    return parsed;
}

std::string readMagnitude(std::uint64_t value) {
    if (value == 0) return std::string(kDigits[0]);
    // From 10^16 on the value has more than sixteen digits, too many for the four groups, and is
    // read digit by digit.
    if (value >= 10'000'000'000'000'000ull) return readDigits(std::to_string(value));
    std::array<int, 4> groups{};
    for (auto& group : groups) {
        group = int(value % 10000);
        value /= 10000;
    }
    std::string out;
    bool written = false;
    for (int position = 3; position >= 0; --position) {
        const int group = groups[std::size_t(position)];
        if (group == 0) continue;
        // A lower group below 1000 needs a 零 to mark its empty thousands place: 10005 splits into
        // 1 and 5 and reads 一万零五. Skipped zero groups add nothing, so 100000005 has a single 零 as
        // well, 一亿零五.
        if (written && group < 1000) out += kDigits[0];
        out += readGroup(group, !written);
        out += kGroupUnits[std::size_t(position)];
        written = true;
    }
    return out;
}

std::string readParsed(const ParsedInteger& parsed) {
    return (parsed.negative && parsed.magnitude != 0 ? "负" : "") + readMagnitude(parsed.magnitude);
}

// Digits too long for 64 bits are still read out one by one here, while readIntegerOrKeep leaves
// such text as it stands.
std::string readIntegerPart(std::string_view text) {
    const auto parsed = parseInteger(text);
    return parsed ? readParsed(*parsed) : readDigits(text);
}

using Replacement = std::function<std::string(const std::vector<std::string>& groups)>;

struct Rule {
    std::string_view pattern;
    Replacement replacement;
};

// In these helpers index 0 is the whole match and captures start at 1.
std::string digitsOf(const std::vector<std::string>& g, std::size_t i) { return readDigits(g[i]); }
std::string integerOf(const std::vector<std::string>& g, std::size_t i) { return readIntegerOrKeep(g[i]); }
std::string decimalOf(const std::vector<std::string>& g, std::size_t i) { return readDecimal(g[i]); }

const std::vector<Rule>& rules() {
    // Order matters, since a rule uses up what it matches. Longer forms come first: after 12:30
    // had been replaced, 12:30:45 could no longer match as a time with seconds. Currency and
    // percent precede bare decimals, and decimals precede integers, or 3.14 would be read as two
    // separate numbers. A date such as 2024-05-01 becomes 二零二四年五月一日, with no digits left for later
    // rules.
    static const std::vector<Rule> table = {
        {R"((\d{4})年(\d{1,2})月(\d{1,2})[日号])",
         [](const auto& g) { return digitsOf(g, 1) + "年" + integerOf(g, 2) + "月" + integerOf(g, 3) + "日"; }},
        {R"((\d{4})年(\d{1,2})月)", [](const auto& g) { return digitsOf(g, 1) + "年" + integerOf(g, 2) + "月"; }},
        {R"((\d{4})[-/](\d{1,2})[-/](\d{1,2})\b)",
         [](const auto& g) { return digitsOf(g, 1) + "年" + integerOf(g, 2) + "月" + integerOf(g, 3) + "日"; }},
        {R"((\d{4})年)", [](const auto& g) { return digitsOf(g, 1) + "年"; }},
        {R"((\d{1,2}):(\d{2}):(\d{2}))",
         [](const auto& g) { return integerOf(g, 1) + "点" + integerOf(g, 2) + "分" + integerOf(g, 3) + "秒"; }},
        {R"((\d{1,2}):(\d{2}))", [](const auto& g) { return integerOf(g, 1) + "点" + integerOf(g, 2) + "分"; }},
        {R"([¥￥](\d+(?:\.\d+)?))", [](const auto& g) { return decimalOf(g, 1) + "元"; }},
        {R"(\$(\d+(?:\.\d+)?))", [](const auto& g) { return decimalOf(g, 1) + "美元"; }},
        {R"(€(\d+(?:\.\d+)?))", [](const auto& g) { return decimalOf(g, 1) + "欧元"; }},
        {R"(£(\d+(?:\.\d+)?))", [](const auto& g) { return decimalOf(g, 1) + "英镑"; }},
        {R"((\d+(?:\.\d+)?)%)", [](const auto& g) { return "百分之" + decimalOf(g, 1); }},
        {R"((\d+)/(\d+))", [](const auto& g) { return integerOf(g, 2) + "分之" + integerOf(g, 1); }},
        {R"(\d+\.\d+)", [](const auto& g) { return decimalOf(g, 0); }},
        {R"(\d+)", [](const auto& g) { return integerOf(g, 0); }},
    };
    return table;
}

// The rules' patterns, compiled once.
const std::vector<naturallanguage::Regex>& compiledRules() {
    // Initialised once even if several threads arrive together. Entries keep the order of rules(),
    // which normalize relies on to pair them by index.
    static const auto compiled = [] {
        std::vector<naturallanguage::Regex> list;
        for (const auto& rule : rules()) {
            auto regex = naturallanguage::Regex::compile(rule.pattern);
            if (!regex)
                throw std::logic_error("MandarinNumberNormalizer: invalid regex " + std::string(rule.pattern));
            list.push_back(std::move(*regex));
        }
        return list;
    }();
    return compiled;
}

}  // namespace

std::string readDigits(std::string_view text) {
    std::string out;
    for (const char32_t c : unicode::codePoints(text)) {
        if (c == U'-') {
            out += "负";
        } else if (c == U'.') {
            // The value indexes kDigits, so it must be whole and from 0 to 9. The range is tested
            // before the cast to int, and characters with no such value are dropped.
            out += "点";
        } else if (const auto value = unicode::numericValue(c); value && *value >= 0 && *value <= 9 && *value == int(*value)) {
            out += kDigits[std::size_t(*value)];
        }
    }
    return out;
}

std::string readInteger(std::int64_t value) {
    // Subtracting in unsigned arithmetic also works for the smallest 64-bit value, whose negation
    // does not fit a signed integer.
    if (value < 0) return "负" + readMagnitude(std::uint64_t(0) - std::uint64_t(value));
    return readMagnitude(std::uint64_t(value));
}

std::string readGroup(int group, bool leading) {
    // Expects 0 to 9999; a group of 0 gives an empty string, so callers deal with zero themselves.
    const int thousands = group / 1000 % 10, hundreds = group / 100 % 10, tens = group / 10 % 10, ones = group % 10;
    std::string out;
    if (thousands > 0) out += std::string(kDigits[std::size_t(thousands)]) + "千";
    if (hundreds > 0) out += std::string(kDigits[std::size_t(hundreds)]) + "百";
    // One 零 stands for a gap between digits: 1005 reads 一千零五 and 1050 一千零五十, while 1100 has no gap
    // to mark. The two conditions exclude each other, so it is added at most once.
    if ((thousands > 0 && hundreds == 0 && (tens > 0 || ones > 0)) || (hundreds > 0 && tens == 0 && ones > 0))
        out += kDigits[0];
    if (tens > 0) {
        // Only a number that starts with its tens drops the 一: 12 reads 十二, but 112 reads 一百一十二
        // and 100012 十万零一十二.
        if (group < 20 && leading)
            out += "十";
        else
            out += std::string(kDigits[std::size_t(tens)]) + "十";
    }
    if (ones > 0) out += kDigits[std::size_t(ones)];
    return out;
}

std::string readDecimal(std::string_view text) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return readIntegerPart(text);
    // Trailing zeros are trimmed down to one digit, and a lone 0 is then left out: 3.50 reads 三点五
    // and 3.00 just 三. Inner zeros stay, so 3.05 reads 三点零五.
    std::string_view fraction = text.substr(point + 1);
    while (fraction.size() >= 2 && fraction.back() == '0') fraction.remove_suffix(1);
    std::string out = readIntegerPart(text.substr(0, point));
    if (!fraction.empty() && fraction != "0") out += "点" + readDigits(fraction);
    return out;
}

std::string readIntegerOrKeep(std::string_view text) {
    const auto parsed = parseInteger(text);
    return parsed ? readParsed(*parsed) : std::string(text);
}

std::string normalize(std::string_view text) {
    std::string current(text);
    const auto& compiled = compiledRules();
    for (std::size_t r = 0; r < compiled.size(); ++r) {
        // The callback reads its groups from `current`, which is assigned only after the
        // replacement has returned, so the matches still refer to the text that was searched.
        current = compiled[r].replacingMatches(current, [&](const naturallanguage::RegexMatch& match) {
            std::vector<std::string> groups{std::string(match.group(current, 0))};
            // `match.groups` leaves out the whole match, which was added above as entry 0, so the
            // captures run from 1 through its size.
            for (std::size_t g = 1; g <= match.groups.size(); ++g) groups.emplace_back(match.group(current, g));
            return std::optional<std::string>(rules()[r].replacement(groups));
        });
    }
    return current;
}

}  // namespace velomir::MandarinNumberNormalizer
