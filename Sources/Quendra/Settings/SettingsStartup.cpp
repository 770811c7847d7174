// The start-up decisions of the settings: the command word and the phrase defaults, the
// microphone choice, the first-dictation marker and the readers with a legacy fallback.
#include "Sources/Quendra/Settings/Settings.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

namespace quendra {
namespace {

// Keys whose presence marks an install that predates the choosable command word.
constexpr std::array<const char*, 5> kOlderInstallKeys{"onboarded", "sendPhrase", "finishPhrase",
                                                       "wakePhrase", "firstDictationDone"};

// Reads before it writes, and writes only when the key is absent. A key that is present but yields
// no string keeps what it holds, while the caller gets the fallback.
std::string phraseOrDefault(KeyValueStore& store, const char* key, const std::string& fallback) {
    auto text = store.string(key);
    if (!store.contains(key)) store.set(DefaultsValue(fallback), key);
    return text.value_or(fallback);
}

}  // namespace

std::string Settings::commandWordPhrase(std::string_view word, std::string_view suffix) {
    return unicode::lowercased(word) + " " + std::string(suffix);
}

// Only the exact pet name gets a greeting in front: "Quenny" becomes "Hey Quenny", while "Big"
// stays "Big".
std::string Settings::defaultWakePhrase(std::string_view word) {
    return word == kPetName ? "Hey " + std::string(word) : std::string(word);
}

std::string Settings::defaultSendPhrase(std::string_view word) { return commandWordPhrase(word, "send"); }
std::string Settings::defaultFinishPhrase(std::string_view word) { return commandWordPhrase(word, "done"); }

// Recovers the command word from phrases stored without one: "big done" and "big send" share the
// first word big, which is stored in its display form. Has to run before initialCommandWord, which
// leaves the key present and would end this at its first check.
std::optional<std::string> Settings::migrateCommandWord(KeyValueStore& store) {
    if (store.contains("commandWord")) return std::nullopt;
    auto finish = store.string("finishPhrase"), send = store.string("sendPhrase");
    if (!finish || !send) return std::nullopt;
    auto finishWords = splitWords(unicode::lowercased(*finish));
    auto sendWords = splitWords(unicode::lowercased(*send));
    // A phrase of one word has nothing after a command word, so its first word proves nothing.
    if (finishWords.size() < 2 || sendWords.size() < 2) return std::nullopt;
    const std::string& first = finishWords.front();
    // For power nothing is stored here; the two phrases then make initialCommandWord take the
    // install for an older one and choose kOlderCommandWord.
    if (first != sendWords.front() || first == "power") return std::nullopt;
    std::string word = commandWordDisplay(first);
    // The display form must lowercase back to the same word, or the stored word would no longer
    // match the start of the phrases.
    if (unicode::lowercased(word) != first) return std::nullopt;
    store.set(DefaultsValue(word), "commandWord");
    return word;
}

std::string Settings::initialCommandWord(KeyValueStore& store, const HistoryProbe& history) {
    // The display form is for the caller only; the store keeps the text as it was, such as "big
    // dog" for "Big".
    if (auto stored = store.string("commandWord")) return commandWordDisplay(stored);
    bool older = false;
    // Presence alone counts, so onboarded stored as false also marks an older install.
    for (const char* key : kOlderInstallKeys) older = older || store.contains(key);
    std::string word(older || (history && history()) ? kOlderCommandWord : kPetName);
    // Stored at once because loadPhrases and initialFirstDictationDone add keys from
    // kOlderInstallKeys; without this, a new install would look like an older one at the next
    // start.
    store.set(DefaultsValue(word), "commandWord");
    return word;
}

// A missing phrase gets the command word's, as setup teaches it, also in a home that went
// through setup: an empty send or finish phrase would leave no way to end a hands-free dictation
// by voice. Phrases already stored, empty ones too, are read as they are.
Settings::Phrases Settings::loadPhrases(KeyValueStore& store) {
    std::string word = CommandWord::current(store);
    Phrases phrases;
    phrases.send = phraseOrDefault(store, "sendPhrase", defaultSendPhrase(word));
    phrases.wake = phraseOrDefault(store, "wakePhrase", defaultWakePhrase(word));
    phrases.done = phraseOrDefault(store, "finishPhrase", defaultFinishPhrase(word));
    return phrases;
}

std::string Settings::settleMicrophoneChoice(KeyValueStore& store) {
    std::string uid = store.string("microphoneUID").value_or("");
    if (store.contains("micAutomaticSettled")) return uid;
    // The marker is set even when a microphone is already chosen, so the change to auto can happen
    // only on the first run; an empty choice found later is returned as it is.
    store.set(DefaultsValue(true), "micAutomaticSettled");
    if (!uid.empty()) return uid;
    store.set(DefaultsValue("auto"), "microphoneUID");
    return "auto";
}

bool Settings::initialFirstDictationDone(KeyValueStore& store, const HistoryProbe& history) {
    if (auto stored = store.boolValue("firstDictationDone")) return *stored;
    // A missing onboarded compares unequal to true, so history decides then, if a probe was given.
    // The answer is stored, and later history no longer changes it.
    bool done = store.boolValue("onboarded") == true || (history && history());
    store.set(DefaultsValue(done), "firstDictationDone");
    return done;
}

HotkeyChoice Settings::storedHotkey(const KeyValueStore& store) {
    auto text = store.string("hotkey");
    // A missing key and a text that does not parse both end in right Option, and nothing is
    // written back.
    auto choice = text ? HotkeyChoice::fromStorageValue(*text) : std::nullopt;
    return choice.value_or(HotkeyChoice::rightOption());
}

bool Settings::storedAutoAddWords(const KeyValueStore& store) {
    return store.boolValue("autoAddWords").value_or(true);
}

NewWordNotices Settings::storedNewWordNotices(const KeyValueStore& store) {
    auto text = store.string("newWordNotices");
    if (text == "weekly") return NewWordNotices::weekly;
    if (text == "never") return NewWordNotices::never;
    return NewWordNotices::everyTime;
}

CleanupLevel Settings::storedCleanup(const KeyValueStore& store) {
    if (auto text = store.string("cleanup"))
        if (auto level = foundation::fromRawValue<CleanupLevel>(*text)) return *level;
    // Reached also when cleanup holds an unknown text. Only the start of mode is compared, case
    // included: "Smart" with anything after it gives smart, while "off" gives light.
    std::string mode = store.string("mode").value_or("");
    if (mode.starts_with("Off")) return CleanupLevel::literal;
    if (mode.starts_with("Smart")) return CleanupLevel::smart;
    return CleanupLevel::light;
}

}  // namespace quendra
