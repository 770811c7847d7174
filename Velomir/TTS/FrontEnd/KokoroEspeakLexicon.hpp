#pragma once
// The English lexicon the package ships (luxtts_en_us_lexicon.tsv: headword, espeak-ng's running
// form, ...) as Kokoro's espeak-ng front end reads it. Loading only indexes the lines: each
// reading stays as espeak-ng wrote it and is put in Kokoro's American set when a word is looked up,
// so the first read after a start does not pay for 130,000 conversions it never uses.
#include "Velomir/TTS/FrontEnd/WordPhonemes.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir::KokoroEspeakFrontEnd {

// espeak-ng's IPA in Kokoro's American set: one letter for each diphthong and affricate, T for
// the flap, the r-coloured vowels as a vowel and ɹ (ɚ as əɹ, ɜː as ɜɹ), ɐ and ᵻ as ə and ɪ, the o
// of "four" as ɔ, one ɹ where espeak-ng writes two, a word's last ɪ as i, no length marks.
std::string kokoroPhonemes(std::string_view ipa);
// A phoneme string as the vocabulary's tokens: one a code point.
std::vector<std::string> phonemeTokens(std::string_view phonemes);

// Lower-case words (KokoroAneEnglishPhonemizer::lexiconKey) to their readings in Kokoro's set,
// split into the vocabulary's tokens.
class Lexicon {
public:
    Lexicon() = default;
    // Readings already in Kokoro's set (a caller's own words).
    Lexicon(WordPhonemes words);  // NOLINT(google-explicit-constructor): a table reads as a lexicon
    // The lexicon's text (tab-separated lines: headword, running form, ...); a lower-case
    // headword's reading wins over those of its capitalized forms, otherwise the first line's.
    static Lexicon fromText(std::string text);

    bool contains(const std::string& key) const;
    std::optional<std::vector<std::string>> tokens(const std::string& key) const;
    std::size_t size() const { return converted_.size() + espeakForms_.size(); }

private:
    struct Form {
        std::string_view espeak;
        bool ownHeadword = false;  // the line's headword is the key itself, not a capitalized form
    };
    WordPhonemes converted_;
    std::shared_ptr<const std::string> text_;  // what the forms point into
    std::unordered_map<std::string, Form> espeakForms_;
};

}  // namespace velomir::KokoroEspeakFrontEnd
