#pragma once
// The command word said in front of every spoken command ("quenny send"): its display form, the
// word in force and the rewrite of saved phrases when it changes. How it is heard and matched is
// in Vocabulary/CommandWordMatching.
#include <optional>
#include <string>
#include <string_view>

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

// Sets the override for its lifetime and puts the previous value back afterwards.
class ScopedOverride {
public:
    explicit ScopedOverride(std::string word);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    std::optional<std::string> previous_;
};

// The word in force: the override when set, else the text under "commandWord" in `defaults`.
std::string current(const KeyValueStore& defaults);
// The same over the standard user defaults.
std::string current();

// The phrase with its first (or, with lastWord, its last) non-empty blank-separated piece
// replaced by the new word when that piece is the old word; otherwise unchanged.
std::string rewritePhrases(std::string_view phrase, std::string_view oldWord,
                           std::string_view newWord, bool lastWord);

}  // namespace CommandWord
}  // namespace quendra
