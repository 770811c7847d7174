/*
 * Defines two choices as enums and gives each a table of raw names. Only position links a name to
 * its enumerator, so enum and table must change together.
 */
#pragma once
// The start and stop sound styles, and how often new dictionary words are announced.
#include "Platform/Foundation/RawValue.hpp"

namespace quendra {

enum class SoundStyle {
    twoThree, chime, chimeThird, chimeFourth, chimeOctave, chimeLow, quickPair, marimbaDuo,
    glassDuo, kalimba, arpeggio, softBell, marimba, bubble, glass, tap, warm, classic
};

enum class NewWordNotices { everyTime, weekly, never };

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::SoundStyle> {
    // "quickPair" is at index 6 here and in the enum. One name too many does not compile, but one
    // too few leaves an empty name at the end without an error.
    static constexpr std::array<std::string_view, 18> names{
        "twoThree", "chime",  "chimeThird", "chimeFourth", "chimeOctave", "chimeLow",
        "quickPair", "marimbaDuo", "glassDuo", "kalimba", "arpeggio", "softBell",
        "marimba", "bubble", "glass", "tap", "warm", "classic"};
};

template <>
struct foundation::RawValues<quendra::NewWordNotices> {
    static constexpr std::array<std::string_view, 3> names{"everyTime", "weekly", "never"};
};
