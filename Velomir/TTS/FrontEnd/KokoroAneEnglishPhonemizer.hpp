#pragma once
// An English text (already normalized) as the phoneme string the Kokoro and Lorimel acoustic
// models read: each word's tokens run together, words joined by single blanks, punctuation the
// model knows glued to the word before it. A word is looked up in this order: the engine's custom
// lexicon, "AI" and "US" by letter names, the lexicon cache's two maps (as written, then
// lower-cased), an all-capital word of 2 to 5 letters by letter names (the case-sensitive map's
// capital letters hold their names), a hyphenated possessive from its base, the parts of a
// hyphenated word, a possessive from its base ("s", "ᵻz" or "z" after it), and last the G2P
// model; a reading chosen by the word's neighbours (readingInContext) comes right after the
// custom lexicon. An immutable value: phonemize may run for several texts at once.
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velomir {

// One word to phoneme tokens, absent for none; may throw (the G2P model's errors).
using G2PWordLookup = std::function<std::optional<std::vector<std::string>>(const std::string& word)>;
// The reading a word takes from its neighbours, by its place among the text's words
// (KokoroAneEnglishPhonemizer::words), absent where the word reads as it does alone.
using WordInContextLookup = std::function<std::optional<std::string>(std::size_t wordIndex, const std::string& word)>;

// The process-wide English G2P model (G2PModel::shared()).
G2PWordLookup sharedEnglishG2P();

// "AI" and "US", exactly as written: words the English front ends always spell by letter names.
bool isLetterNameOverride(std::string_view word);

struct KokoroAneEnglishPhonemizer {
    WordPhonemes wordToPhonemes;                            // lower-case word -> tokens
    WordPhonemes caseSensitiveWordToPhonemes;               // word as written -> tokens
    std::unordered_map<std::string, std::string> customLexicon;  // word -> phoneme string, used as it is
    std::unordered_set<std::string> allowedPunctuation;     // characters that may stand in the output
    G2PWordLookup g2p = sharedEnglishG2P();
    // Asked for each word after the custom lexicon and before every other step; none when empty.
    WordInContextLookup readingInContext;

    // The phoneme string. Throws KokoroAneError::inputProcessingFailed with "(empty input)" for
    // a text of white space only, and with "produced no phonemes for input '<trimmed text>'" when
    // no word or mark is left; a G2P failure is logged and thrown on unchanged.
    std::string phonemize(std::string_view text) const;
    std::string phonemizeText(std::string_view text) const { return phonemize(text); }

    // The steps on their own, for the engines that build on them.
    // The word lower-cased, keeping only letters, decimal digits and "'".
    static std::string lexiconKey(std::string_view word);
    // The tokens of the text: words (letters, numbers, "-", and apostrophes inside a word or
    // beginning 'cause, 'em, 'til, 'tis, 'twas, 'twere) and every other character but white
    // space on its own.
    static std::vector<std::string> tokenizeForPhonemes(std::string_view text);
    // The words phonemize reads in `text`, in order, each followed by whether a mark the model
    // may pause at (anything but a letter, a number or white space) comes after it.
    struct TextWord {
        std::string word;
        bool markAfter = false;
    };
    static std::vector<TextWord> words(std::string_view text);
    std::optional<std::string> phonemizeWord(const std::string& word, bool allowG2P) const;
    // The custom lexicon's reading, else readingInContext's, else phonemizeWord's.
    std::optional<std::string> phonemizeInContext(const std::string& word, std::size_t wordIndex) const;
    std::optional<std::string> lookupLexicon(const std::string& word) const;
    std::optional<std::string> spellLetterNames(std::string_view word) const;
};

}  // namespace velomir
