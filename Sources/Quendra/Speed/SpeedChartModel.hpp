#pragma once
// The weekly chart's geometry and texts: each week's average speaking speed (rounded) as a line
// from x = 56 to x = W - 28, against a dashed line at the typing speed; a scale from 0 to a top
// that is a multiple of 40 words (100 characters) and at least 160 (400); five grid lines; at most
// six week labels, counted back from the last week. y grows downwards.
#include "Sources/Quendra/Settings/SpeedUnit.hpp"
#include "Sources/Quendra/Speed/SpeedLog.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quendra {

struct SpeedChartModel {
    std::vector<SpeedLog::WeekSpeed> weeks;
    SpeedUnit unit = SpeedUnit::words;
    int64_t typing = 1;      // the unit's typing speed
    bool estimate = false;   // the typing speed is the estimate
    foundation::Calendar calendar = foundation::Calendar::iso8601(foundation::TimeZone::utc());

    static int64_t axisTop(const std::vector<int64_t>& rounded, int64_t typing, SpeedUnit unit);

    struct Point {
        double x = 0, y = 0;
        int64_t value = 0;
        std::optional<std::string> weekLabel;  // "26 Oct" (dayText) on every k-th week from the last
        bool showsValue = false;               // the first and the last
        bool last = false;
    };
    struct Grid {
        double y = 0;
        int64_t value = 0;
    };

    std::vector<int64_t> roundedValues() const;
    int64_t top() const;
    double yOf(double value, double height) const;
    std::vector<Grid> grid(double height) const;
    std::vector<Point> points(double width, double height) const;

    // "Average speed by week (words per minute)" or "(characters per minute)".
    std::string title() const;
    // "Typing, 40 wpm (estimate)".
    std::string typingLabel() const;
    // For assistive technology: "Weekly average speed against a typing line at 40".
    std::string accessibleName() const;
};

}  // namespace quendra
