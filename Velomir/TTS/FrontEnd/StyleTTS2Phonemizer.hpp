#pragma once
// English text as the phoneme string the StyleTTS2 symbol table encodes: each word's IPA run
// together, words joined by single blanks, punctuation passed through. The StyleTTS2 and Ostrel
// engines build one once their lexicon is loaded. A word is resolved in this order: "AI" and "US"
// by letter names, the lexicon cache's two maps (as written, then by its lexicon key), an
// all-capital word of 2 to 5 letters by letter names, the English G2P model; a word nothing
// resolves stands as its own letters. The one-letter diphthong symbols A, O, I, Y, W of lexicon
// and G2P output are written out (A -> eɪ, O -> oʊ, I -> aɪ, Y -> ɔɪ, W -> aʊ). An immutable value:
// several texts may be phonemized at once.
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

struct StyleTTS2Phonemizer {
    AppLogger logger{"StyleTTS2Phonemizer"};
    WordPhonemes wordToPhonemes;               // lexicon key -> tokens
    WordPhonemes caseSensitiveWordToPhonemes;  // word as written (and each capital letter) -> tokens
    G2PWordLookup g2p = sharedEnglishG2P();

    // The phoneme string; "" for a text of white space only. Throws
    // StyleTTS2Error::phonemizationFailed "no words resolved by lexicon or G2P (input='<the
    // text's first 40 characters>')" when no word or mark resolved. G2P failures and misses are
    // logged and the word's letters kept.
    std::string phonemize(std::string_view text) const;
    // The phoneme string's token ids after the pad id.
    std::vector<std::int32_t> phonemizeToIds(std::string_view text) const;

    // Words (letters, numbers, "'" and "-") and every other character but white space on its own.
    static std::vector<std::string> splitWords(std::string_view text);
    // The word lower-cased, keeping only letters, marks, decimal digits and "'".
    static std::string lexiconKey(std::string_view word);
    static std::string expandDiphthongs(std::string_view phonemes);
    // The entry for the word as written, else for its key (case-sensitive map first); an entry
    // with no tokens is returned as it is.
    std::optional<std::vector<std::string>> lookup(const std::string& word) const;
    // The letters' names from the case-sensitive map, joined by blanks; absent when one is missing.
    std::optional<std::string> spellLetters(std::string_view word) const;
};

}  // namespace velomir
