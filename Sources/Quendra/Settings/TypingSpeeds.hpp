#pragma once
// The user's typing speeds (Latin words and Japanese characters per minute) and their source: a
// speed is set by the user or by the typing test, or missing, when a fixed estimate stands in.
#include "Sources/Quendra/Settings/SpeedUnit.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quendra {

class KeyValueStore;

struct TypingSpeeds {
    enum class From { test, own };
    std::optional<int64_t> words;
    From wordsFrom = From::own;
    std::optional<int64_t> japanese;
    From japaneseFrom = From::own;
    bool operator==(const TypingSpeeds&) const = default;

    // A set speed lies in 1 to 300 words, or 1 to 1000 Japanese characters, a minute; while none
    // is set, the estimate stands in: 40 words (a typical adult) or 100 characters.
    static constexpr int64_t kMostWords = 300;
    static constexpr int64_t kMostJapanese = 1000;
    static int64_t estimate(SpeedUnit unit) { return unit == SpeedUnit::japanese ? 100 : 40; }

    // The unit's speed and its source.
    const std::optional<int64_t>& speed(SpeedUnit unit) const { return unit == SpeedUnit::japanese ? japanese : words; }
    From from(SpeedUnit unit) const { return unit == SpeedUnit::japanese ? japaneseFrom : wordsFrom; }
    // The speed every calculation uses: the set one (at least 1), else the estimate.
    int64_t perMinute(SpeedUnit unit) const;
    // Sets the unit's speed, kept within its limits, or clears it; the source is stored either way.
    void set(SpeedUnit unit, std::optional<int64_t> value, From from);

    // "52 wpm", or "300文字/分" for Japanese characters.
    static std::string label(int64_t perMinute, SpeedUnit unit);
    // The caption under "Your typing speed": what the unit's speed is and where it came from; the
    // short form (while there is nothing to compare yet) asks for the test.
    std::string hint(SpeedUnit unit, bool shortForm) const;

    // "typingWPM", "typingJapanesePerMinute" (a speed when above 0), "typingWPMFrom",
    // "typingJapaneseFrom" ("test" gives test, anything else own).
    static TypingSpeeds load(const KeyValueStore& defaults);
    // Writes all four keys, 0 for no speed.
    void store(KeyValueStore& defaults) const;
};

}  // namespace quendra
