/*
 * Holds the running state of the two typing-speed sheets. A test waits, runs from the first
 * non-empty text on, and is finished by a tick that reaches 60 s or by its main button; nothing
 * leads back. The clock is not read here: time comes in with setTyped and tick, so the score and
 * the status line go by the latest tick. Counting is left to the TypingTest functions, the wording
 * of speeds to TypingSpeeds.
 */
#include "Sources/Quendra/Speed/TypingTestSheets.hpp"

#include "Sources/Quendra/Settings/TypingSpeeds.hpp"
#include "Sources/Quendra/Speed/TypingTest.hpp"

#include <algorithm>
#include <charconv>

namespace quendra {

void TypingTestModel::setTyped(std::string text, foundation::Date now) {
    if (finished_) return;
    typed_ = std::move(text);
    if (!startedAt_ && !typed_.empty()) startedAt_ = now;
}

void TypingTestModel::tick(foundation::Date now) {
    if (!startedAt_ || finished_) return;
    elapsed_ = std::min(std::chrono::duration<double>(now - *startedAt_).count(), kLength);
    if (elapsed_ >= kLength) finished_ = true;
}

int64_t TypingTestModel::score() const {
    // The added blank ends the last word, which would otherwise be left out as still being typed.
    // Raising the time to 1 s matters because speed gives 0 below that.
    const std::string judged = finished_ ? typed_ + " " : typed_;
    return TypingTest::speed(judged, unit_ == SpeedUnit::japanese, std::max(elapsed_, 1.0));
}

std::string TypingTestModel::statusLine() const {
    return TypingTest::statusLine(typed_, unit_ == SpeedUnit::japanese, finished_, elapsed_);
}

std::string TypingTestModel::mainButtonTitle() const {
    return finished_ ? "Use " + TypingSpeeds::label(score(), unit_) : "Finish";
}

bool TypingTestModel::mainButtonEnabled() const {
    if (!started()) return false;
    return !finished_ || score() >= 1;
}

void TypingTestModel::mainButton() {
    if (!mainButtonEnabled()) return;
    if (!finished_) {
        finished_ = true;
        return;
    }
    done_(score());
}

OwnTypingSpeedModel::OwnTypingSpeedModel(SpeedUnit unit, int64_t current, Done done, std::function<void()> useEstimate)
    : unit_(unit), done_(std::move(done)), useEstimate_(std::move(useEstimate)), value_(std::to_string(current)) {}

std::optional<int64_t> OwnTypingSpeedModel::number() const {
    size_t first = value_.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    size_t last = value_.find_last_not_of(" \t");
    std::string_view text(value_.data() + first, last - first + 1);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Checking the digits first keeps out a second sign: from_chars takes a minus itself, so "+-5"
    // would otherwise read as -5.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The negation cannot overflow: the digits were read as a value from 0 to the int64_t maximum.
    return negative ? -number : number;
}

bool OwnTypingSpeedModel::canSet() const {
    auto value = number();
    return value && *value >= 1;
}

std::string OwnTypingSpeedModel::unitText() const {
    return unit_ == SpeedUnit::japanese ? "文字/分 (characters per minute)" : "words per minute";
}

std::string OwnTypingSpeedModel::caption() const {
    return "Time saved is measured against this. The estimate is " +
           TypingSpeeds::label(TypingSpeeds::estimate(unit_), unit_) + ".";
}

}  // namespace quendra
