#include "Sources/Quendra/Settings/TypingSpeeds.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"

namespace quendra {
namespace {

std::optional<int64_t> speed(const KeyValueStore& defaults, const std::string& key) {
    int64_t value = defaults.integer(key).value_or(0);
    return value > 0 ? std::optional<int64_t>(value) : std::nullopt;
}

TypingSpeeds::From from(const KeyValueStore& defaults, const std::string& key) {
    return defaults.string(key) == "test" ? TypingSpeeds::From::test : TypingSpeeds::From::own;
}

const char* fromText(TypingSpeeds::From from) {
    return from == TypingSpeeds::From::test ? "test" : "own";
}

}  // namespace

TypingSpeeds TypingSpeeds::load(const KeyValueStore& defaults) {
    return {speed(defaults, "typingWPM"), from(defaults, "typingWPMFrom"),
            speed(defaults, "typingJapanesePerMinute"), from(defaults, "typingJapaneseFrom")};
}

void TypingSpeeds::store(KeyValueStore& defaults) const {
    defaults.set(DefaultsValue(words.value_or(0)), "typingWPM");
    defaults.set(DefaultsValue(fromText(wordsFrom)), "typingWPMFrom");
    defaults.set(DefaultsValue(japanese.value_or(0)), "typingJapanesePerMinute");
    defaults.set(DefaultsValue(fromText(japaneseFrom)), "typingJapaneseFrom");
}

}  // namespace quendra
