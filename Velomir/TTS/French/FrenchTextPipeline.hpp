#pragma once
// French text as the one phoneme line the Kokoro engine's French voices read, given two word
// lookups of the caller (FrenchG2P.hpp): the text is cut into words and punctuation, five fixed
// phrases are read as wholes, acronyms are spelled, elided prefixes (l', qu', jusqu'...) are
// separated, each word is stressed by its role (function words not at all, frequent adverbs and
// conjunctions lightly, any of them fully before a pause), hyphenated words are read piece by
// piece, liaison consonants link a word to a following vowel, and the items are joined with
// single spaces (punctuation sticks to the word before it unless the text spaced it).
//
// Synchronous and stateless: the lookups are the only calls out, and nothing here fails. A word
// no lookup knows is silent.
#include "Velomir/TTS/French/FrenchPhonemeRules.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::FrenchPhonology {

struct Token {
    std::string text;  // a word as written, or one punctuation or symbol character
    bool isWord = false;
    bool spaceBefore = false;  // whitespace since the previous token (dropped digits do not clear it)
    bool operator==(const Token&) const = default;
};

struct Item {
    bool isWord = false;
    std::string phonemes;  // of a word, or the punctuation character itself
    std::string word;      // the lower-case word whose ending decides liaison; empty for punctuation
    bool hAspire = false;  // the word begins with an aspirated h: nothing links into it
    bool spaceBefore = false;
    bool operator==(const Item&) const = default;
};

struct LexiconHit {
    // `table`: the caller's own table (built-in or fallback answers), whose phonemes are adjusted
    // and mark an aspirated h with a leading ʼ (U+02BC).
    enum class Origin { lexicon, lexiconHAspire, table };
    std::string phonemes;
    Origin origin = Origin::lexicon;
    bool operator==(const LexiconHit&) const = default;
};

// Both are asked lower-case words or word parts.
using IsKnown = std::function<bool(const std::string& word)>;
using Lookup = std::function<std::optional<LexiconHit>(const std::string& word)>;

struct PhraseMatch {
    std::size_t tokenCount = 0;
    std::string phonemes;
    bool operator==(const PhraseMatch&) const = default;
};

struct PhonemizedWord {
    std::string phonemes;
    bool hAspire = false;
    bool operator==(const PhonemizedWord&) const = default;
};

struct JoinPiece {
    bool isWord = false;
    std::string phonemes;
    bool spaceBefore = false;
};

// The phoneme line of `text`; empty when nothing in it is read.
std::string phonemizeText(std::string_view text, const IsKnown& isKnown, const Lookup& lookup);

// Words (letters, with inner ' or - before more letters, and one final ') and single other
// characters; whitespace, numbers and "_" are dropped.
std::vector<Token> tokenize(std::string_view text);
// The fixed phrase whose words stand at `index`, as the number of tokens it takes and its phonemes.
std::optional<PhraseMatch> matchPhrase(const std::vector<Token>& tokens, std::size_t index);
// One word at `level`: looked up whole, else (with - or ') as its parts unstressed, then stressed
// as a whole; silent when neither finds anything.
PhonemizedWord phonemizeWord(const std::string& word, StressMode level, const Lookup& lookup);
// The parts between every "-" and "'", at most `maximumSplits` cuts when given (the rest stays
// in the last part).
std::vector<std::string> splitWordParts(std::string_view word, std::optional<std::size_t> maximumSplits,
                                        bool dropEmptyParts);
std::string joinItems(const std::vector<JoinPiece>& pieces);

}  // namespace velomir::FrenchPhonology
