/*
 * Works out the command word in force and rewrites saved phrases for a new one. The override is
 * one process-wide value that is looked at before the store, and the word taken from either passes
 * through commandWordDisplay.
 */
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

#include <vector>

namespace quendra {

std::string commandWordDisplay(const std::optional<std::string>& text) {
    if (!text) return std::string(kOlderCommandWord);
    auto words = splitWords(*text);
    if (words.empty()) return std::string(kOlderCommandWord);
    return unicode::uppercasingFirstCharacter(words.front());
}

namespace CommandWord {

std::optional<std::string>& override() {
    static std::optional<std::string> value;
    return value;
}

// previous_ is initialised before the body runs, so it holds the earlier value, and nested
// overrides unwind in order.
ScopedOverride::ScopedOverride(std::string word) : previous_(override()) { override() = std::move(word); }
ScopedOverride::~ScopedOverride() { override() = previous_; }

std::string current(const KeyValueStore& defaults) {
    if (override()) return commandWordDisplay(override());
    return commandWordDisplay(defaults.string("commandWord"));
}

std::string current() { return current(UserDefaultsStore::standard()); }

std::string rewritePhrases(std::string_view phrase, std::string_view oldWord,
                           std::string_view newWord, bool lastWord) {
    std::string oldKey = wordKey(oldWord);
    std::vector<std::string> pieces;
    size_t start = 0;
    // Splits at each single blank and keeps empty pieces, so that joining restores the spacing: "
    // Power,  send" gives "", "", "Power,", "" and "send".
    while (true) {
        size_t blank = phrase.find(' ', start);
        pieces.emplace_back(phrase.substr(start, blank == std::string_view::npos ? blank : blank - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    int chosen = -1;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
        if (pieces[i].empty()) continue;
        chosen = i;
        if (!lastWord) break;
    }
    // No piece was chosen when the phrase is empty or all blanks. Comparing by wordKey lets
    // "Power," match "Power".
    if (chosen < 0 || wordKey(pieces[chosen]) != oldKey) return std::string(phrase);
    std::string display = commandWordDisplay(std::string(newWord));
    std::string lower = unicode::lowercased(display);
    // A new word that differs from the old one only in case leaves the phrase as it was.
    if (lower == oldKey) return std::string(phrase);
    // The case follows the replaced piece: "power" becomes "quenny", "Power" becomes "Quenny".
    // Punctuation attached to the old piece goes with it.
    pieces[chosen] = unicode::beginsWithUppercase(pieces[chosen]) ? display : lower;
    return unicode::joined(pieces, " ");
}

}  // namespace CommandWord
}  // namespace quendra
