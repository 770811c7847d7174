/*
 * Turns logged weekly speeds into chart coordinates and wording without drawing anything. The
 * weeks are rounded first, and both the axis top and the plotted points use those rounded values,
 * so a dot sits exactly at the number carried with it. The axis top is worked out again from the
 * weeks and the typing speed on each call, so changing either field moves grid and points
 * together.
 */
#include "Sources/Quendra/Speed/SpeedChartModel.hpp"

#include "Sources/Quendra/Settings/TypingSpeeds.hpp"
#include "Sources/Quendra/Speed/SpeedRate.hpp"
#include "Sources/Quendra/Speed/SpeedTexts.hpp"

#include <algorithm>

namespace quendra {

int64_t SpeedChartModel::axisTop(const std::vector<int64_t>& rounded, int64_t typing, SpeedUnit unit) {
    const bool japanese = unit == SpeedUnit::japanese;
    const int64_t step = japanese ? 100 : 40, floor = japanese ? 400 : 160;
    int64_t highest = std::max<int64_t>(typing, 0);
    for (int64_t value : rounded) highest = std::max(highest, value);
    // Integer division rounds up to a whole step: 145 words gives (145 + 39) / 40 * 40 = 160, and
    // 161 gives 200.
    const int64_t roundedUp = (highest + step - 1) / step * step;
    return std::max(roundedUp, floor);
}

std::vector<int64_t> SpeedChartModel::roundedValues() const {
    std::vector<int64_t> values;
    for (const auto& week : weeks) values.push_back(YourSpeed::roundedRate(week.perMinute));
    return values;
}

int64_t SpeedChartModel::top() const { return axisTop(roundedValues(), typing, unit); }

double SpeedChartModel::yOf(double value, double height) const {
    // Zero lands 20 above the bottom edge and the top value 16 below the upper one; at height 170
    // that is y = 150 and y = 16.
    return (height - 20) - (height - 36) * value / double(top());
}

std::vector<SpeedChartModel::Grid> SpeedChartModel::grid(double height) const {
    std::vector<Grid> lines;
    const int64_t t = top();
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const int64_t value = t * quarter / 4;
        lines.push_back({yOf(double(value), height), value});
    }
    return lines;
}

std::vector<SpeedChartModel::Point> SpeedChartModel::points(double width, double height) const {
    std::vector<Point> result;
    const auto values = roundedValues();
    const size_t n = values.size();
    const size_t k = std::max<size_t>(1, (n + 5) / 6);
    for (size_t i = 0; i < n; ++i) {
        Point point;
        // A lone week has no span to divide, so it sits at the left end.
        point.x = n == 1 ? 56 : 56 + double(i) * (width - 84) / double(n - 1);
        point.y = yOf(double(values[i]), height);
        point.value = values[i];
        point.last = i + 1 == n;
        point.showsValue = i == 0 || point.last;
        // Thirteen weeks give k = 3, which labels indexes 12, 9, 6, 3 and 0.
        if ((n - 1 - i) % k == 0) point.weekLabel = YourSpeed::dayText(weeks[i].start, calendar);
        result.push_back(point);
    }
    return result;
}

std::string SpeedChartModel::title() const {
    return unit == SpeedUnit::japanese ? "Average speed by week (characters per minute)"
                                       : "Average speed by week (words per minute)";
}

std::string SpeedChartModel::typingLabel() const {
    return "Typing, " + TypingSpeeds::label(typing, unit) + (estimate ? " (estimate)" : "");
}

std::string SpeedChartModel::accessibleName() const {
    return "Weekly average speed against a typing line at " + std::to_string(typing);
}

}  // namespace quendra
