#pragma once
// The command word said in front of every spoken command ("quenny send"): its display form, the
// word in force, its known mishearings and the rewrite of saved phrases when it changes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

class KeyValueStore;

inline constexpr std::string_view kPetName = "Quenny";
inline constexpr std::string_view kOlderCommandWord = "Power";

// The first word of the text with its first character upper-cased, the rest as typed;
// "Power" for nothing or a text without letters or digits.
std::string commandWordDisplay(const std::optional<std::string>& text);

namespace CommandWord {

// While set, it stands in for the stored word in every read of the word in force (self-tests).
std::optional<std::string>& override();

// The word in force: the override when set, else the text under "commandWord" in `defaults`.
std::string current(const KeyValueStore& defaults);
// The same over the standard user defaults.
std::string current();

// How the recognizer tends to hear a known command word, all lower case.
struct Variants {
    std::vector<std::string> inPhrase;
    std::vector<std::string> beforePunctuation;
    std::vector<std::string> everyday;
    std::vector<std::string> wake;
    std::vector<std::string> loneWake;
    bool operator==(const Variants&) const = default;

    // The row of a known word ("power", "quenny"), else all fields empty.
    static Variants of(std::string_view word);
};

// The word's lookup form followed by its in-phrase sound-alikes, in order.
std::vector<std::string> spellings(std::string_view word);

// For a command word other than "power": a pattern fragment for an optional greeting ("hay",
// "hey", "hi") said in front of it, with the non-letters, non-digits (no line feed) after it.
// Empty for "power".
std::string leftoverPowerPattern(std::string_view lowercasedWord);

// The lower-cased words with a leading spelling of the command word (its lookup form or an
// in-phrase sound-alike, longest first) folded into "power", so phrases said with any command
// word compare alike; a one-word spelling that begins the first word longer folds that prefix.
// Unchanged for an empty list, for "power" and when no spelling leads.
std::vector<std::string> wordsAfterLeadingWord(std::vector<std::string> words,
                                               std::string_view lowercasedWord);

// The phrase with its first (or, with lastWord, its last) non-empty blank-separated piece
// replaced by the new word when that piece is the old word; otherwise unchanged.
std::string rewritePhrases(std::string_view phrase, std::string_view oldWord,
                           std::string_view newWord, bool lastWord);

}  // namespace CommandWord
}  // namespace quendra
