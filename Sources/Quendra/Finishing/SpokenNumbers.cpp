// The fact guard's reading of numbers: digits ("3", "1.5", "5k", "2nd") and number words
// ("nineteen eighty four" is 19 and 84, "two thousand twenty six" is 2026, "one point five").
#include "Sources/Quendra/Finishing/FactGuard.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/EnglishNumberWords.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace quendra {
namespace {

using WordKind = velomir::EnglishNumberWord::Kind;

// The value of `word` when it is a number word of `kind`; scales from "trillion" up are read as
// no number.
std::optional<double> valueIn(WordKind kind, const std::string& word) {
    // The kind has to match as well as the word, so the callers can try one kind after another and
    // treat an empty result as "not this kind".
    const auto found = velomir::englishNumberWord(word);
    if (!found || found->kind != kind) return std::nullopt;
    // A billion still passes, as the test is for more than 1,000,000,000. A larger scale word gets
    // no value here, so in spokenNumbers it ends the number before it instead of multiplying it.
    if (kind == WordKind::scale && found->value > 1'000'000'000) return std::nullopt;
    return double(found->value);
}

// "12", "1.5", "5k" (5,000), "2m" (2,000,000); other suffixes ("2nd", "3pm") are ignored.
std::optional<double> digitTokenValue(const std::string& token) {
    // The run takes digits and dots alike, and the parse must then use all of it: "1.5" passes,
    // while "1.2.3" stops at its second dot and gives no number.
    size_t run = 0;
    while (run < token.size() && ((token[run] >= '0' && token[run] <= '9') || token[run] == '.')) ++run;
    double value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + run, value);
    if (run == 0 || error != std::errc() || end != token.data() + run) return std::nullopt;
    std::string_view suffix(token.data() + run, token.size() - run);
    // The suffix must be exactly this one letter: "2m" becomes 2000000, but "2mm" stays 2.
    if (suffix == "k") value *= 1e3;
    if (suffix == "m") value *= 1e6;
    return value;
}

// Numbers are compared as text later, so equal values need equal spelling: 2.0 from words and "2"
// from digits both become "2". The 1e15 bound keeps the cast well inside the range of long long.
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
    // The kind of the last word read, which decides whether the next word extends the number or
    // starts another. Any state but none means that a number is waiting to be flushed.
    enum class State { none, ones, teens, tens, scale };

    explicit PendingNumber(FactGuard::Facts& facts) : facts_(facts) {}

    State state() const { return state_; }
    bool isPending() const { return state_ != State::none; }

    // The number before is written out first, which is how "nineteen eighty four" splits: "eighty"
    // cannot extend 19, so 19 is flushed and 80 begins.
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
    // Expects a value from 0 to 9, which makes one character. The decimals also make the number a
    // required one, so "one point five" is not optional as a bare "one" is.
    void addDecimalDigit(double digit) {
        decimals_ += static_cast<char>('0' + static_cast<int>(digit));
        optional_ = false;
    }
    void applyScale(const std::string& word, double scale) {
        // A group of 0 or 1 counts as one, so a scale never multiplies the number away.
        double multiplier = group_ > 1 ? group_ : 1;
        if (word == "hundred") {
            // The hundreds stay in the group so that a larger scale can still multiply them: "two
            // hundred thousand" makes the group 200, then the total 200000.
            group_ = multiplier * 100;
        } else {
            // The group is closed into the total and emptied, ready for the lower part: "two
            // thousand twenty six" has total 2000, then collects 20 and 6 in the group, giving
            // 2026.
            total_ += multiplier * scale;
            group_ = 0;
        }
        state_ = State::scale;
        optional_ = false;
    }
    // "twenty first": the ordinal ends the number it completes.
    void finishWithOrdinal(double value) {
        // For "twenty first" the group is 20 and the value 1, so 21 is recorded as one number.
        FactGuard::addNumber(total_ + group_ + value, optional_, facts_);
        reset();
    }
    void flush() {
        // With nothing pending this does nothing, so callers can flush without checking first.
        if (!isPending()) return;
        double value = total_ + group_;
        if (!decimals_.empty()) {
            double fraction = 0;
            // The digits are parsed together as one fraction: "one point two five" gives "0.25",
            // added to 1 for 1.25.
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
    return valueIn(WordKind::unit, word) || valueIn(WordKind::teen, word) || valueIn(WordKind::tens, word);
}

}  // namespace

// Each number goes to either the optional or the required list, and also to the full list, which
// keeps both sorts in the order they were added.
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
        // Static because the lambda returns a reference, which must outlive the call when there is
        // no next token.
        static const std::string none;
        return i + 1 < tokens.size() ? tokens[i + 1] : none;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (!token.empty() && unicode::isDigit(unicode::codePoints(token).front())) {
            // Flushing before the digits are added keeps the lists in spoken order, which
            // compareNumbers relies on when it joins them.
            pending.flush();
            if (auto value = digitTokenValue(token)) addNumber(*value, false, facts);
        } else if (token == "point" && pending.isPending() && valueIn(WordKind::unit, next(i))) {
            // Each step looks one token ahead and moves onto it, so the loop ends on the last
            // digit and the outer loop goes on with the word after it.
            while (auto digit = valueIn(WordKind::unit, next(i))) {
                pending.addDecimalDigit(*digit);
                ++i;
            }
        } else if (token == "and" && pending.state() == State::scale) {
            // "two hundred and five" stays one number, 205, while "two hundred and" before another
            // word ends at 200.
            if (!isOnesTeensOrTens(next(i))) pending.flush();
        } else if (token == "a" && valueIn(WordKind::scale, next(i))) {
            // Only the 1 is set here. The scale word is read on the next turn and multiplies it,
            // so "a hundred" gives 100.
            pending.start(1, State::ones, false);
        } else if (auto one = valueIn(WordKind::unit, token)) {
            // A unit extends "eighty" or "two hundred", but after another unit it begins a new
            // number, so "five six" is 5 and 6. A bare "one" is optional: its loss is not
            // reported.
            if (pending.state() == State::tens || pending.state() == State::scale)
                pending.addToGroup(*one, State::ones);
            else
                pending.start(*one, State::ones, token == "one");
        } else if (auto teen = valueIn(WordKind::teen, token)) {
            if (pending.state() == State::scale) pending.addToGroup(*teen, State::teens);
            else pending.start(*teen, State::teens, false);
        } else if (auto ten = valueIn(WordKind::tens, token)) {
            if (pending.state() == State::scale) pending.addToGroup(*ten, State::tens);
            else pending.start(*ten, State::tens, false);
        } else if (auto scale = valueIn(WordKind::scale, token); scale && pending.isPending()) {
            pending.applyScale(token, *scale);
        } else if (auto ordinal = valueIn(WordKind::ordinal, token)) {
            // After a ten or a scale the ordinal completes the number. Otherwise it stands alone,
            // optional in the input but required in the output, so dropping a "first" is accepted
            // while adding one is reported.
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
    // A number at the very end has no later word to close it.
    pending.flush();
}

std::pair<std::vector<std::string>, std::vector<std::string>> FactGuard::compareNumbers(
    const Facts& input, const Facts& output) {
    // Working copies, since each match uses up one entry: with 5 twice in the input and once in
    // the output, one 5 is still lost.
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
    // For input 19 and 84 with output 1984, both joined texts are "1984" and nothing is reported.
    // The full input list is tried too because it holds the optional numbers: "two one five" joins
    // to "215" only with its "one".
    std::string outputDigits = together(output.numbers);
    if (!outputDigits.empty() &&
        (outputDigits == together(input.numbers) || outputDigits == together(input.all)))
        return {};
    return {std::move(lost), std::move(added)};
}

}  // namespace quendra
