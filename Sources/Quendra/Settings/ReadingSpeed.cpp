// The reading speeds' rates and texts.
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"

#include <charconv>
#include <cmath>

namespace quendra {

std::string_view title(ReadingSpeed speed) {
    switch (speed) {
        case ReadingSpeed::slower:
            return "Slower";
        case ReadingSpeed::normal:
            return "Normal";
        case ReadingSpeed::fast:
            return "Fast";
        case ReadingSpeed::fastest:
            return "Fastest";
    }
    // Reached just for a value outside the enumerators; the switch has no default label, so
    // compilers can warn when a new speed lacks a case.
    return "Normal";
}

double multiplier(ReadingSpeed speed) {
    switch (speed) {
        case ReadingSpeed::slower:
            return 0.85;
        case ReadingSpeed::normal:
            return 1.0;
        case ReadingSpeed::fast:
            return 1.15;
        case ReadingSpeed::fastest:
            return 1.3;
    }
    return 1.0;
}

std::optional<float> systemRate(ReadingSpeed speed) {
    switch (speed) {
        case ReadingSpeed::slower:
            return 0.36f;
        case ReadingSpeed::normal:
            // None tells the caller to leave the synthesizer's own rate alone, which differs from
            // passing a number.
            return std::nullopt;
        case ReadingSpeed::fast:
            return 0.53f;
        case ReadingSpeed::fastest:
            return 0.55f;
    }
    return std::nullopt;
}

// 2.0 equals its floor and gives "2×"; 1.15 takes the general form, whose six significant digits
// drop trailing zeros, and gives "1.15×".
std::string multiplierText(double multiplier) {
    char digits[64];
    // "%.0f" for whole numbers, "%g" otherwise, without the process locale.
    const auto written = multiplier == std::floor(multiplier)
                             ? std::to_chars(digits, digits + sizeof digits, multiplier, std::chars_format::fixed, 0)
                             : std::to_chars(digits, digits + sizeof digits, multiplier, std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the text must be cut at the returned end pointer.
    return std::string(digits, written.ptr) + "\u00d7";
}

std::string caption(ReadingSpeed speed) {
    // Normal has its own wording because the general form would read "1× Normal speed".
    if (speed == ReadingSpeed::normal) return "Normal speed (" + multiplierText(1.0) + "). For both voices.";
    return multiplierText(multiplier(speed)) + " Normal speed. For both voices.";
}

}  // namespace quendra
