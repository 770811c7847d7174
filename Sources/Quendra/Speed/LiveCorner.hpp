#pragma once
// What the recording bar's corner says while recording: the running word count and the live
// speaking speed, or a mark while the speed is still being measured.
#include "Sources/Quendra/Settings/SpeedUnit.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quendra::YourSpeed {

struct LiveCorner {
    struct Speed {
        enum class Kind { number, calibrating };
        Kind kind = Kind::calibrating;
        int perMinute = 0;  // words, or Japanese characters, per minute (number only)
        static Speed number(int perMinute) { return {Kind::number, perMinute}; }
        static Speed calibrating() { return {}; }
        bool operator==(const Speed&) const = default;
    };

    std::optional<std::string> words;  // the word count with its unit, such as "12 words"
    std::optional<Speed> speed;
    SpeedUnit unit = SpeedUnit::words;
    bool operator==(const LiveCorner&) const = default;

    // "~" while calibrating, else the number; then " wpm", or "文字/分" for Japanese. Nothing
    // without a speed.
    static std::optional<std::string> speedText(const std::optional<Speed>& speed, bool japanese);
    // The word text and the speed text, each when present, joined by " · " ("12 words · ~ wpm").
    std::string text() const;
};

// " wpm" (with its blank) for words, "文字/分" for Japanese.
std::string speedUnitText(SpeedUnit unit);

// The corner for `count` words (or characters) after `seconds` of speaking: the count when
// `showCount` and above 0; with `showSpeed` the rounded rate once 3 s were spoken and a word
// counted, else the calibrating mark. Nothing when neither part is there.
std::optional<LiveCorner> liveCorner(int64_t count, SpeedUnit unit, bool showSpeed, bool showCount, double seconds);

}  // namespace quendra::YourSpeed
