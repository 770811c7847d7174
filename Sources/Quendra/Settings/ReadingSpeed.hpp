#pragma once
// How fast text is read aloud, by both voices: the natural voice is played faster or slower
// with its pitch kept, the system voice is given a synthesizer rate.
#include "Platform/Foundation/RawValue.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quendra {

enum class ReadingSpeed { slower, normal, fast, fastest };

}  // namespace quendra

// Before its first use below: a specialization after it is ill-formed (clang refuses it).
template <>
struct foundation::RawValues<quendra::ReadingSpeed> {
    static constexpr std::array<std::string_view, 4> names{"slower", "normal", "fast", "fastest"};
};

namespace quendra {

// The older text "faster" gives fastest; a raw value its speed; anything else normal.
inline ReadingSpeed readingSpeedFromStored(const std::optional<std::string>& stored) {
    if (!stored) return ReadingSpeed::normal;
    if (*stored == "faster") return ReadingSpeed::fastest;
    return foundation::fromRawValue<ReadingSpeed>(*stored).value_or(ReadingSpeed::normal);
}

// "Slower", "Normal", "Fast", "Fastest".
std::string_view title(ReadingSpeed speed);
// The natural voice's playback rate: 0.85, 1, 1.15, 1.3.
double multiplier(ReadingSpeed speed);
// The system voice's rate (0 to 1, default 0.5): 0.36, none (the default left alone), 0.53, 0.55.
std::optional<float> systemRate(ReadingSpeed speed);
// "0.85×", "1×", "1.15×", "1.3×": whole numbers without decimals, others as short as they go.
std::string multiplierText(double multiplier);
// "Normal speed (1×). For both voices." at normal, else e.g. "1.3× Normal speed. For both voices.".
std::string caption(ReadingSpeed speed);

// What the pitch-keeping stretch does to `seconds` of a 220 Hz tone at `rate`, measured offline
// on the stretcher the player uses, pulled 480 frames at a time (at most 3 s of output): the
// time of the first sound and the length of sound played, in seconds; -1 and 0 for no sound.
struct StretchedTone {
    double firstSound = -1;
    double length = 0;
};
StretchedTone stretchedLength(double rate, double seconds);

}  // namespace quendra
