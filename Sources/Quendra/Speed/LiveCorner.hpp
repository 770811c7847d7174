#pragma once
// What the recording bar's corner says while recording: the running word count and the live
// speaking speed, or a mark while the speed is still being measured.
#include <optional>
#include <string>

namespace quendra {

// What the speed counts: words, or characters of Japanese text.
enum class SpeedUnit { words, japanese };

namespace YourSpeed {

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

    // The word text and the speed text, each when present, joined by " · "; "~" while
    // calibrating, else the number with " wpm" or "文字/分".
    std::string text() const;
};

// " wpm" (with its blank) for words, "文字/分" for Japanese.
std::string speedUnitText(SpeedUnit unit);

}  // namespace YourSpeed
}  // namespace quendra
