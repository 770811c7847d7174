// The written-to-spoken reference cases of the seven languages (Resources/grammars/tests/cases/
// <lang>/<class>.txt, one `written~spoken` case a line, `written~a~b` when any of several readings
// counts) read through nemo_tn_fst. Each language prints its share of exact readings per class and
// over all, and fails when either falls below the floor its grammar has reached. Setting
// TEXTNORM_CASE_MISSES to a folder writes each language's misses there (<lang>.txt), for the
// grammar's author.
#include "TextNorm/lib/textnorm.h"

#include "Platform/Foundation/FileIO.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The least share of exact readings over all of a language's cases and in each of its classes.
struct Floor {
    const char* language;
    double overall;
    double eachClass;
};

constexpr Floor floors[] = {
    {"de", 0.95, 0.80}, {"en", 0.95, 0.80}, {"es", 0.95, 0.70}, {"fr", 0.95, 0.90},
    {"hi", 0.95, 0.90}, {"ja", 0.95, 0.90}, {"zh", 0.95, 0.90},
};

struct Case {
    std::string written;
    std::vector<std::string> readings;
};

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<Case> readCases(const std::filesystem::path& file) {
    std::istringstream lines(foundation::readFileText(file, 1u << 20));
    std::vector<Case> cases;
    std::string line;
    while (std::getline(lines, line)) {
        if (trimmed(line).empty()) continue;
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            const auto tilde = line.find('~', start);
            parts.push_back(trimmed(std::string_view(line).substr(start, tilde == std::string::npos ? tilde : tilde - start)));
            if (tilde == std::string::npos) break;
            start = tilde + 1;
        }
        EXPECT_GE(parts.size(), 2u) << file << ": " << line;
        if (parts.size() < 2) continue;
        Case entry{parts.front(), std::vector<std::string>(parts.begin() + 1, parts.end())};
        cases.push_back(std::move(entry));
    }
    return cases;
}

std::optional<std::string> normalized(const std::string& text, const char* language) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_tn_fst(text.c_str(), language), nemo_free_string);
    if (!result) return std::nullopt;
    return trimmed(result.get());
}

struct ClassRate {
    int exact = 0;
    int total = 0;
    double share() const { return total ? double(exact) / total : 1.0; }
};

void expectTheFloor(const Floor& floor) {
    const auto folder = std::filesystem::path(TEXTNORM_CASE_FOLDER) / "cases" / floor.language;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << folder;

    std::ostringstream misses;
    std::map<std::string, ClassRate> rates;
    ClassRate all;
    for (const auto& file : files) {
        auto& rate = rates[file.stem().string()];
        for (const auto& entry : readCases(file)) {
            const auto output = normalized(entry.written, floor.language);
            const bool exact = output && std::find(entry.readings.begin(), entry.readings.end(), *output) != entry.readings.end();
            ++rate.total;
            rate.exact += exact;
            if (!exact)
                misses << file.stem().string() << "\t" << entry.written << "\t" << output.value_or("(null)") << "\t"
                       << entry.readings.front() << "\n";
        }
        all.exact += rate.exact;
        all.total += rate.total;
    }

    std::printf("%s: %d of %d exact (%.1f %%)\n", floor.language, all.exact, all.total, 100 * all.share());
    for (const auto& [name, rate] : rates) {
        std::printf("  %-26s %4d of %4d  %5.1f %%\n", name.c_str(), rate.exact, rate.total, 100 * rate.share());
        EXPECT_GE(rate.share(), floor.eachClass) << floor.language << " " << name;
    }
    EXPECT_GE(all.share(), floor.overall) << floor.language;
    if (const char* folderForMisses = std::getenv("TEXTNORM_CASE_MISSES"))
        std::ofstream(std::filesystem::path(folderForMisses) / (std::string(floor.language) + ".txt")) << misses.str();
}

// The zeros a scale after a whole number (text[start, end)) adds: a scale word ("9 thousand"), or
// after a currency sign a scale letter ending the word ("¥30 b", "$4M" are billions, millions).
std::size_t scaleAfter(std::string_view text, std::size_t start, std::size_t end) {
    const auto rest = text.substr(end);
    for (const auto& [scale, size] : {std::pair<std::string_view, int>{" thousand", 3}, {" million", 6}, {" billion", 9}, {" trillion", 12}})
        if (rest.starts_with(scale)) return size;
    const auto before = text.substr(0, start);
    const bool currency = std::ranges::any_of(std::initializer_list<std::string_view>{"$", "€", "£", "¥", "₹", "₩", "₽"},
                                              [&](std::string_view sign) { return before.ends_with(sign); });
    if (!currency) return 0;
    auto letters = rest.substr(rest.starts_with(' ') ? 1 : 0);
    const auto wordEnd = letters.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    letters = letters.substr(0, wordEnd);
    for (const auto& [scale, size] : {std::pair<std::string_view, int>{"k", 3}, {"K", 3}, {"m", 6}, {"M", 6}, {"mn", 6}, {"b", 9},
                                      {"B", 9}, {"bn", 9}})
        if (letters == scale) return size;
    return 0;
}

// The numbers a text holds, as values: runs of digits with the points, colons and group commas
// (after one to three digits, then between every three) between them cut into parts, leading zeros dropped. A run with one point is a decimal: a whole
// part of zero and the fraction's trailing zeros say nothing (".5" is "0.50"); a part of zeros
// after a colon or a decimal point is no number said ("1:00", "$1.00"); a whole number before a
// scale word counts as its value ("9 thousand" is 9000), and so does an amount with a scale letter
// ("¥30 b"); a superscript two or three is the digit ("m²" holds 2).
std::vector<std::string> numbersIn(std::string_view written) {
    std::string text(written);
    for (const auto& [superscript, digit] : {std::pair<std::string_view, char>{"²", '2'}, {"³", '3'}})
        for (std::size_t at; (at = text.find(superscript)) != std::string::npos;) text.replace(at, superscript.size(), 1, digit);
    std::vector<std::string> numbers;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto withoutLeadingZeros = [](const std::string& digits) {
        const auto first = digits.find_first_not_of('0');
        return first == std::string::npos ? std::string("0") : digits.substr(first);
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const bool startsWithPoint = text[at] == '.' && at + 1 < text.size() && isDigit(text[at + 1]);
        if (!isDigit(text[at]) && !startsWithPoint) {
            ++at;
            continue;
        }
        // The parts and the mark before each: '.', ':' or none.
        std::vector<std::pair<char, std::string>> parts{{startsWithPoint ? '.' : ' ', ""}};
        if (startsWithPoint) ++at;
        // A group comma stands after one to three digits, then between every three: "9000,000"
        // is two numbers.
        std::size_t groupDigits = 0;
        bool grouped = false;
        const auto threeDigitsAt = [&](std::size_t from) {
            return from + 3 <= text.size() && isDigit(text[from]) && isDigit(text[from + 1]) && isDigit(text[from + 2]) &&
                   (from + 3 == text.size() || !isDigit(text[from + 3]));
        };
        for (; at < text.size(); ++at) {
            const char c = text[at];
            const bool digitFollows = at + 1 < text.size() && isDigit(text[at + 1]);
            if (isDigit(c)) parts.back().second += c, ++groupDigits;
            else if (c == ',' && digitFollows && parts.size() == 1 && (grouped ? groupDigits == 3 : groupDigits >= 1 && groupDigits <= 3) &&
                     threeDigitsAt(at + 1))
                grouped = true, groupDigits = 0;
            else if ((c == '.' || c == ':') && digitFollows) parts.push_back({c, ""});
            else break;
        }
        const bool decimal = std::count_if(parts.begin(), parts.end(), [](const auto& part) { return part.first == '.'; }) == 1 &&
                             parts.size() <= 2;
        for (auto& [mark, digits] : parts) {
            if (decimal && mark == '.') digits.erase(digits.find_last_not_of('0') + 1);
            const bool zeros = digits.find_first_not_of('0') == std::string::npos;
            if (zeros && (mark == ':' || (decimal && (mark == '.' || parts.size() == 2)))) continue;
            if (mark == ' ' && parts.size() == 1) digits.append(scaleAfter(text, start, at), '0');
            numbers.push_back(mark == '.' && decimal ? digits : withoutLeadingZeros(digits));
        }
    }
    return numbers;
}

// The runs of ASCII letters of a text, lower-cased.
std::vector<std::string> lowerCaseWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        const char c = at < text.size() ? text[at] : ' ';
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word += char(c | 0x20);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    return words;
}

// The numbers of a text with each month name in it counted as its number: a date read aloud
// comes back with its month named ("01/07/98" as "january 7 98").
std::vector<std::string> numbersWithMonths(std::string_view text) {
    static constexpr std::string_view months[] = {"january", "february", "march",     "april",   "may",      "june",
                                                  "july",    "august",   "september", "october", "november", "december"};
    auto numbers = numbersIn(text);
    for (const auto& word : lowerCaseWords(text))
        for (std::size_t month = 0; month < 12; ++month)
            if (word == months[month] || word == months[month].substr(0, 3) || (month == 8 && word == "sept"))
                numbers.push_back(std::to_string(month + 1));
    return numbers;
}

// Whether a text already says a number in words ("SEPTEMBER 15 twenty twenty"): the written-to-
// spoken road keeps those words, and the spoken road writes them in digits, a number more that
// was never lost.
bool saysANumberInWords(std::string_view text) {
    static constexpr std::string_view numberWords[] = {
        "one",     "two",      "three",   "four",     "five",      "six",      "seven",   "eight",  "nine",
        "ten",     "eleven",   "twelve",  "thirteen", "fourteen",  "fifteen",  "sixteen", "seventeen",
        "eighteen", "nineteen", "twenty", "thirty",   "forty",     "fifty",    "sixty",   "seventy", "eighty",
        "ninety",  "hundred",  "thousand", "million", "billion"};
    return std::ranges::any_of(lowerCaseWords(text), [](const std::string& word) {
        return std::ranges::find(numberWords, word) != std::end(numberWords);
    });
}

std::string spokenBack(const std::string& spoken) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_normalize_sentence(spoken.c_str()), nemo_free_string);
    return result ? result.get() : "";
}

// Every English case whose written side holds a number, read aloud and written back by the
// sentence road: the numbers come back for at least 95 % of them (a lone "zero" after "to" and
// names read as numbers are lost on the way back).
TEST(WrittenCases, EnglishReadAloudAndWrittenBackKeepTheirNumbers) {
    const auto folder = std::filesystem::path(TEXTNORM_CASE_FOLDER) / "cases" / "en";
    int kept = 0, total = 0;
    std::ostringstream misses;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt") continue;
        for (const auto& written : readCases(entry.path())) {
            if (numbersIn(written.written).empty()) continue;
            auto numbers = numbersWithMonths(written.written);
            const auto spoken = normalized(written.written, "en");
            const auto back = spoken ? spokenBack(*spoken) : std::string();
            ++total;
            // A date may be written back in another order ("2016/07/03" as "july 3 2016").
            auto backNumbers = numbersWithMonths(back);
            std::ranges::sort(numbers);
            std::ranges::sort(backNumbers);
            // A number the text said in words may come back in digits besides the written ones.
            const bool numbersBack = saysANumberInWords(written.written) ? std::ranges::includes(backNumbers, numbers) : backNumbers == numbers;
            if (numbersBack) ++kept;
            else misses << entry.path().stem().string() << "\t" << written.written << "\t" << spoken.value_or("(null)") << "\t" << back << "\n";
        }
    }
    std::printf("en round trip: %d of %d keep their numbers (%.1f %%)\n", kept, total, total ? 100.0 * kept / total : 0.0);
    ASSERT_GT(total, 0);
    EXPECT_GE(double(kept) / total, 0.95);
    if (const char* folderForMisses = std::getenv("TEXTNORM_CASE_MISSES"))
        std::ofstream(std::filesystem::path(folderForMisses) / "en-round-trip.txt") << misses.str();
}

class WrittenCases : public testing::TestWithParam<Floor> {};

TEST_P(WrittenCases, ReadAtLeastTheirLanguagesFloor) { expectTheFloor(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Languages, WrittenCases, testing::ValuesIn(floors),
                         [](const testing::TestParamInfo<Floor>& info) { return std::string(info.param.language); });

}  // namespace
