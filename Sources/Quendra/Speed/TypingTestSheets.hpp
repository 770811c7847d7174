#pragma once
// The state of the two typing-speed sheets, without a display: the one-minute test (its clock
// starts at the first character typed, ticks every 0.25 s and stops at 60 s or at Finish) and the
// sheet for typing one's own number. Each hands its answer to `done` and stores nothing.
#include "Sources/Quendra/Settings/SpeedUnit.hpp"

#include "Platform/Foundation/Dates.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quendra {

class TypingTestModel {
public:
    using Done = std::function<void(std::optional<int64_t> speed)>;
    TypingTestModel(SpeedUnit unit, Done done) : unit_(unit), done_(std::move(done)) {}

    SpeedUnit unit() const { return unit_; }
    const std::string& typed() const { return typed_; }
    bool started() const { return startedAt_.has_value(); }
    bool finished() const { return finished_; }
    double elapsed() const { return elapsed_; }

    // A change of the typing area; the first character starts the minute. Ignored once finished.
    void setTyped(std::string text, foundation::Date now);
    // Every 0.25 s: the seconds since the start, at most 60; at 60 the test finishes.
    void tick(foundation::Date now);

    // The test's words (or characters) per minute over at least 1 s.
    int64_t score() const;
    std::string statusLine() const;
    // "Finish" while running, "Use 52 wpm" once finished.
    std::string mainButtonTitle() const;
    bool mainButtonEnabled() const;
    // Finishes a running test, or hands the score over once finished.
    void mainButton();
    void cancel() { done_(std::nullopt); }

    static constexpr double kTickSeconds = 0.25;
    static constexpr double kLength = 60;

private:
    SpeedUnit unit_;
    Done done_;
    std::string typed_;
    std::optional<foundation::Date> startedAt_;
    double elapsed_ = 0;
    bool finished_ = false;
};

class OwnTypingSpeedModel {
public:
    using Done = std::function<void(std::optional<int64_t> speed)>;
    // The field starts with the unit's current speed.
    OwnTypingSpeedModel(SpeedUnit unit, int64_t current, Done done, std::function<void()> useEstimate);

    SpeedUnit unit() const { return unit_; }
    const std::string& value() const { return value_; }
    void setValue(std::string value) { value_ = std::move(value); }

    // The field trimmed of blanks and tabs as a whole decimal number with an optional sign.
    std::optional<int64_t> number() const;
    bool canSet() const;  // a number of at least 1
    void submit() { done_(number()); }
    void cancel() { done_(std::nullopt); }
    void useEstimate() { useEstimate_(); }

    // "words per minute" or "文字/分 (characters per minute)".
    std::string unitText() const;
    // "Time saved is measured against this. The estimate is 40 wpm."
    std::string caption() const;

private:
    SpeedUnit unit_;
    Done done_;
    std::function<void()> useEstimate_;
    std::string value_;
};

}  // namespace quendra
