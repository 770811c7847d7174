#include "Sources/Quendra/Speed/LiveCorner.hpp"

namespace quendra::YourSpeed {

std::string speedUnitText(SpeedUnit unit) { return unit == SpeedUnit::japanese ? "文字/分" : " wpm"; }

std::string LiveCorner::text() const {
    std::string speedText;
    if (speed)
        speedText = speed->kind == Speed::Kind::calibrating ? "~" : std::to_string(speed->perMinute) + speedUnitText(unit);
    if (words && speed) return *words + " · " + speedText;
    if (words) return *words;
    return speedText;
}

}  // namespace quendra::YourSpeed
