// The fact guard's reading of numbers: digits ("3", "1.5", "5k", "2nd") and number words
// ("nineteen eighty four" is 19 and 84, "two thousand twenty six" is 2026, "one point five").
#include "Sources/Quendra/Finishing/FactGuard.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace quendra {
namespace {

using WordValues = std::unordered_map<std::string, double>;

const WordValues& ones() {
    static const WordValues table = {{"zero", 0}, {"one", 1}, {"two", 2},   {"three", 3},
                                     {"four", 4}, {"five", 5}, {"six", 6},  {"seven", 7},
                                     {"eight", 8}, {"nine", 9}};
    return table;
}

const WordValues& teens() {
    static const WordValues table = {{"ten", 10},      {"eleven", 11},    {"twelve", 12},
                                     {"thirteen", 13}, {"fourteen", 14},  {"fifteen", 15},
                                     {"sixteen", 16},  {"seventeen", 17}, {"eighteen", 18},
                                     {"nineteen", 19}};
    return table;
}

const WordValues& tens() {
    static const WordValues table = {{"twenty", 20}, {"thirty", 30},  {"forty", 40},
                                     {"fifty", 50},  {"sixty", 60},   {"seventy", 70},
                                     {"eighty", 80}, {"ninety", 90}};
    return table;
}

const WordValues& scales() {
    static const WordValues table = {
        {"hundred", 100}, {"thousand", 1e3}, {"million", 1e6}, {"billion", 1e9}};
    return table;
}

const WordValues& ordinals() {
    static const WordValues table = {
        {"first", 1},       {"second", 2},      {"third", 3},        {"fourth", 4},
        {"fifth", 5},       {"sixth", 6},       {"seventh", 7},      {"eighth", 8},
        {"ninth", 9},       {"tenth", 10},      {"eleventh", 11},    {"twelfth", 12},
        {"thirteenth", 13}, {"fourteenth", 14}, {"fifteenth", 15},   {"sixteenth", 16},
        {"seventeenth", 17}, {"eighteenth", 18}, {"nineteenth", 19}, {"twentieth", 20},
        {"thirtieth", 30}};
    return table;
}

std::optional<double> valueIn(const WordValues& table, const std::string& word) {
    auto found = table.find(word);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// "12", "1.5", "5k" (5,000), "2m" (2,000,000); other suffixes ("2nd", "3pm") are ignored.
std::optional<double> digitTokenValue(const std::string& token) {
    size_t run = 0;
    while (run < token.size() && ((token[run] >= '0' && token[run] <= '9') || token[run] == '.')) ++run;
    double value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + run, value);
    if (run == 0 || error != std::errc() || end != token.data() + run) return std::nullopt;
    std::string_view suffix(token.data() + run, token.size() - run);
    if (suffix == "k") value *= 1e3;
    if (suffix == "m") value *= 1e6;
    return value;
}

std::string numberText(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest form
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A number being read from words.
class PendingNumber {
public:
    enum class State { none, ones, teens, tens, scale };

    explicit PendingNumber(FactGuard::Facts& facts) : facts_(facts) {}

    State state() const { return state_; }
    bool isPending() const { return state_ != State::none; }

    void start(double group, State state, bool optional) {
        flush();
        group_ = group;
        state_ = state;
        optional_ = optional;
    }
    void addToGroup(double value, State state) {
        group_ += value;
        state_ = state;
    }
    void addDecimalDigit(double digit) {
        decimals_ += static_cast<char>('0' + static_cast<int>(digit));
        optional_ = false;
    }
    void applyScale(const std::string& word, double scale) {
        double multiplier = group_ > 1 ? group_ : 1;
        if (word == "hundred") {
            group_ = multiplier * 100;
        } else {
            total_ += multiplier * scale;
            group_ = 0;
        }
        state_ = State::scale;
        optional_ = false;
    }
    // "twenty first": the ordinal ends the number it completes.
    void finishWithOrdinal(double value) {
        FactGuard::addNumber(total_ + group_ + value, optional_, facts_);
        reset();
    }
    void flush() {
        if (!isPending()) return;
        double value = total_ + group_;
        if (!decimals_.empty()) {
            double fraction = 0;
            std::string text = "0." + decimals_;
            std::from_chars(text.data(), text.data() + text.size(), fraction);
            value += fraction;
        }
        FactGuard::addNumber(value, optional_, facts_);
        reset();
    }

private:
    void reset() {
        state_ = State::none;
        group_ = total_ = 0;
        decimals_.clear();
        optional_ = false;
    }

    FactGuard::Facts& facts_;
    State state_ = State::none;
    double group_ = 0;
    double total_ = 0;
    std::string decimals_;
    bool optional_ = false;
};

bool isOnesTeensOrTens(const std::string& word) {
    return ones().count(word) || teens().count(word) || tens().count(word);
}

}  // namespace

void FactGuard::addNumber(double value, bool optional, Facts& facts) {
    std::string text = numberText(value);
    if (text.empty()) return;
    (optional ? facts.optional : facts.numbers).push_back(text);
    facts.all.push_back(text);
}

void FactGuard::spokenNumbers(const std::vector<std::string>& tokens, bool isOutput, Facts& facts) {
    using State = PendingNumber::State;
    PendingNumber pending(facts);
    auto next = [&](size_t i) -> const std::string& {
        static const std::string none;
        return i + 1 < tokens.size() ? tokens[i + 1] : none;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (!token.empty() && unicode::isDigit(unicode::codePoints(token).front())) {
            pending.flush();
            if (auto value = digitTokenValue(token)) addNumber(*value, false, facts);
        } else if (token == "point" && pending.isPending() && ones().count(next(i))) {
            while (auto digit = valueIn(ones(), next(i))) {
                pending.addDecimalDigit(*digit);
                ++i;
            }
        } else if (token == "and" && pending.state() == State::scale) {
            if (!isOnesTeensOrTens(next(i))) pending.flush();
        } else if (token == "a" && scales().count(next(i))) {
            pending.start(1, State::ones, false);
        } else if (auto one = valueIn(ones(), token)) {
            if (pending.state() == State::tens || pending.state() == State::scale)
                pending.addToGroup(*one, State::ones);
            else
                pending.start(*one, State::ones, token == "one");
        } else if (auto teen = valueIn(teens(), token)) {
            if (pending.state() == State::scale) pending.addToGroup(*teen, State::teens);
            else pending.start(*teen, State::teens, false);
        } else if (auto ten = valueIn(tens(), token)) {
            if (pending.state() == State::scale) pending.addToGroup(*ten, State::tens);
            else pending.start(*ten, State::tens, false);
        } else if (auto scale = valueIn(scales(), token); scale && pending.isPending()) {
            pending.applyScale(token, *scale);
        } else if (auto ordinal = valueIn(ordinals(), token)) {
            if (pending.state() == State::tens || pending.state() == State::scale) {
                pending.finishWithOrdinal(*ordinal);
            } else {
                pending.flush();
                addNumber(*ordinal, !isOutput, facts);
            }
        } else {
            pending.flush();
        }
    }
    pending.flush();
}

std::pair<std::vector<std::string>, std::vector<std::string>> FactGuard::compareNumbers(
    const Facts& input, const Facts& output) {
    std::vector<std::string> required = input.numbers;
    std::vector<std::string> optional = input.optional;
    std::vector<std::string> added;
    auto takeFrom = [](std::vector<std::string>& list, const std::string& number) {
        auto found = std::find(list.begin(), list.end(), number);
        if (found == list.end()) return false;
        list.erase(found);
        return true;
    };
    for (const auto& number : output.numbers)
        if (!takeFrom(required, number) && !takeFrom(optional, number)) added.push_back(number);
    std::vector<std::string> lost = std::move(required);
    if (lost.empty() && added.empty()) return {};

    // The same digits in the same order: "nineteen eighty four" as 1984, or a phone number said
    // digit by digit.
    auto together = [](const std::vector<std::string>& numbers) {
        std::string text;
        for (const auto& number : numbers) text += number;
        return text;
    };
    std::string outputDigits = together(output.numbers);
    if (!outputDigits.empty() &&
        (outputDigits == together(input.numbers) || outputDigits == together(input.all)))
        return {};
    return {std::move(lost), std::move(added)};
}

}  // namespace quendra
