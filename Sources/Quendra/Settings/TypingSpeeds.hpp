#pragma once
// The user's typing speeds (Latin words and Japanese characters per minute) and their source.
#include <cstdint>
#include <optional>

namespace quendra {

class KeyValueStore;

struct TypingSpeeds {
    enum class From { test, own };
    std::optional<int64_t> words;
    From wordsFrom = From::own;
    std::optional<int64_t> japanese;
    From japaneseFrom = From::own;
    bool operator==(const TypingSpeeds&) const = default;

    // "typingWPM", "typingJapanesePerMinute" (a speed when above 0), "typingWPMFrom",
    // "typingJapaneseFrom" ("test" gives test, anything else own).
    static TypingSpeeds load(const KeyValueStore& defaults);
    // Writes all four keys, 0 for no speed.
    void store(KeyValueStore& defaults) const;
};

}  // namespace quendra
