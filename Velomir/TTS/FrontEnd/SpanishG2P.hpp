#pragma once
// Spanish text (already normalized, numbers written as words) as the one phoneme line the
// Kokoro engine's Spanish voices read: words from the lexicon when it has them, otherwise from the
// spelling rules (SpanishWordPhonology.hpp); acronyms spelled with the letters' Spanish names;
// short function words unstressed or with a secondary stress unless a pause follows; b, d and g
// softened and nasals assimilated by the phones around them, also across word boundaries;
// punctuation spaced the Spanish way. Stateless and pure.
#include "Velomir/TTS/FrontEnd/SpanishWordPhonology.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir::SpanishG2P {

using Pronunciations = std::unordered_map<std::string, std::string>;

struct Token {
    std::string text;  // a run of letters, or one punctuation character
    bool isWord = false;
};

enum class ItemKind { word, acronym, punctuation };

struct Item {
    ItemKind kind = ItemKind::word;
    std::string text;  // the word in lower case, or the punctuation character
    Stress stress = Stress::primary;
};

struct Piece {
    bool isWord = false;
    std::string text;
};

// The phoneme line; empty for a text without letters or punctuation. `caseSensitive` is looked
// up with the word as written, `lower` with it in lower case. Never fails.
std::string phonemize(std::string_view text, const Pronunciations& lower, const Pronunciations& caseSensitive);

// Letter runs and punctuation characters; blanks, numbers and "_" are dropped.
std::vector<Token> tokenize(std::string_view text);
// All capitals of Spanish letters: one consonant, or two to five without a vowel.
bool isAcronym(std::string_view word);
std::string spellAcronym(std::string_view word);
// One word's phonemes after softening and assimilation; `previousPhone` is the last phone before
// it, nothing after a pause. A lexicon word changes at its first phone only.
std::string applyContextRules(std::string_view phonemes, std::optional<char32_t> previousPhone, bool fromLexicon);
std::string removeStressMarks(std::string_view text);
std::string joinPieces(const std::vector<Piece>& pieces);

}  // namespace velomir::SpanishG2P
