#pragma once
// The Your Speed page's summary of one period: the headline of time saved, what it is compared
// with, two tiles per unit with speaking time, and a what-if line while the word speed is only
// the estimate.
#include "Sources/Quendra/Settings/TypingSpeeds.hpp"
#include "Sources/Quendra/Speed/SpeedLog.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra {

struct SpeedSummary {
    struct Run {
        std::string text;
        bool bold = false;
        bool operator==(const Run&) const = default;
    };
    struct Tile {
        std::string title;
        std::string value;
        std::string detail;
        bool operator==(const Tile&) const = default;
    };

    bool empty = true;  // fewer than 5 dictations in the whole log: no numbers yet
    std::string heroTitle;
    std::string heroValue;
    std::vector<Run> baseline;
    std::vector<Tile> tiles;
    std::optional<std::string> whatIf;
    SpeedUnit main = SpeedUnit::words;
    bool operator==(const SpeedSummary&) const = default;

    // The baseline's texts joined.
    std::string baselineText() const;
};

namespace YourSpeed {

SpeedSummary summary(const SpeedLog& log, SpeedLog::Period period, const TypingSpeeds& typing, foundation::Date now,
                     const foundation::Calendar& calendar);

}  // namespace YourSpeed
}  // namespace quendra
