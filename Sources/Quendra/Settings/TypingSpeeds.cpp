/*
 * Keeps the typing speeds within limits, words them for display and moves them to and from the
 * key-value store. An empty optional means no speed in memory and 0 means it in the store; load()
 * and store() translate between the two. Display and calculation go through perMinute(), which
 * puts the estimate in the gap.
 */
#include "Sources/Quendra/Settings/TypingSpeeds.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <algorithm>

namespace quendra {
namespace {

// A missing key, 0 and a negative number all read as no speed. No upper limit is applied here, so
// a stored 500 loads as 500.
std::optional<int64_t> storedSpeed(const KeyValueStore& defaults, const std::string& key) {
    int64_t value = defaults.integer(key).value_or(0);
    return value > 0 ? std::optional<int64_t>(value) : std::nullopt;
}

TypingSpeeds::From storedFrom(const KeyValueStore& defaults, const std::string& key) {
    return defaults.string(key) == "test" ? TypingSpeeds::From::test : TypingSpeeds::From::own;
}

const char* fromText(TypingSpeeds::From from) {
    return from == TypingSpeeds::From::test ? "test" : "own";
}

}  // namespace

int64_t TypingSpeeds::perMinute(SpeedUnit unit) const {
    const auto& value = speed(unit);
    // The members are public and can be filled without set(), so the lower bound is applied again;
    // the result is at least 1 and can be divided by.
    return value ? std::max<int64_t>(*value, 1) : estimate(unit);
}

void TypingSpeeds::set(SpeedUnit unit, std::optional<int64_t> value, From source) {
    // Only an empty value clears the speed: 0 becomes 1, and 1200 Japanese characters become 1000.
    if (value) value = std::clamp<int64_t>(*value, 1, unit == SpeedUnit::japanese ? kMostJapanese : kMostWords);
    (unit == SpeedUnit::japanese ? japanese : words) = value;
    (unit == SpeedUnit::japanese ? japaneseFrom : wordsFrom) = source;
}

std::string TypingSpeeds::label(int64_t perMinute, SpeedUnit unit) {
    return std::to_string(perMinute) + (unit == SpeedUnit::japanese ? "文字/分" : " wpm");
}

std::string TypingSpeeds::hint(SpeedUnit unit, bool shortForm) const {
    const std::string speedText = label(perMinute(unit), unit);
    // The source is looked at only when a speed is set, as it may still hold "test" after the
    // speed was cleared.
    if (!speed(unit))
        return shortForm ? "Estimate: " + speedText + ". Take the test now so your first number is yours."
                         : "Estimate: " + speedText + ", a typical adult. Yours gives a truer number.";
    return (from(unit) == From::test ? "From your typing test: " : "Set by you: ") + speedText + ".";
}

TypingSpeeds TypingSpeeds::load(const KeyValueStore& defaults) {
    // Filled by position: the order is words, its source, Japanese, its source, as the struct
    // declares them. Swapping the two pairs would still compile.
    return {storedSpeed(defaults, "typingWPM"), storedFrom(defaults, "typingWPMFrom"),
            storedSpeed(defaults, "typingJapanesePerMinute"), storedFrom(defaults, "typingJapaneseFrom")};
}

void TypingSpeeds::store(KeyValueStore& defaults) const {
    defaults.set(DefaultsValue(words.value_or(0)), "typingWPM");
    defaults.set(DefaultsValue(fromText(wordsFrom)), "typingWPMFrom");
    defaults.set(DefaultsValue(japanese.value_or(0)), "typingJapanesePerMinute");
    defaults.set(DefaultsValue(fromText(japaneseFrom)), "typingJapaneseFrom");
}

}  // namespace quendra
