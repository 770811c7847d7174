/*
 * Turns a running count and the seconds spoken into the short text of the corner. liveCorner
 * decides which parts exist, and text() later joins them, so a part that is switched off leaves no
 * stray separator.
 */
#include "Sources/Quendra/Speed/LiveCorner.hpp"

#include "Sources/Quendra/Speed/SpeedRate.hpp"

namespace quendra::YourSpeed {

std::string speedUnitText(SpeedUnit unit) { return unit == SpeedUnit::japanese ? "文字/分" : " wpm"; }

std::optional<std::string> LiveCorner::speedText(const std::optional<Speed>& speed, bool japanese) {
    if (!speed) return std::nullopt;
    const std::string value = speed->kind == Speed::Kind::calibrating ? "~" : std::to_string(speed->perMinute);
    return value + speedUnitText(japanese ? SpeedUnit::japanese : SpeedUnit::words);
}

std::string LiveCorner::text() const {
    auto speedPart = speedText(speed, unit == SpeedUnit::japanese);
    if (words && speedPart) return *words + " · " + *speedPart;
    if (words) return *words;
    return speedPart.value_or("");
}

// A count of 0 drops the word part but not the speed part, so a recording without words can still
// show the calibrating mark.
std::optional<LiveCorner> liveCorner(int64_t count, SpeedUnit unit, bool showSpeed, bool showCount, double seconds) {
    std::optional<std::string> words;
    if (showCount && count > 0)
        words = unit == SpeedUnit::japanese ? std::to_string(count) + "文字"
                : count == 1                ? std::string("1 word")
                                            : std::to_string(count) + " words";
    if (!showSpeed) {
        if (!words) return std::nullopt;
        return LiveCorner{words, std::nullopt, unit};
    }
    // The 3 s bound also keeps the division away from zero. 101 words in 44 s give 137.7, shown as
    // 138.
    const auto speed = seconds >= 3 && count >= 1
                           ? LiveCorner::Speed::number(static_cast<int>(roundedRate(double(count) * 60 / seconds)))
                           : LiveCorner::Speed::calibrating();
    return LiveCorner{words, speed, unit};
}

}  // namespace quendra::YourSpeed
