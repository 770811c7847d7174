#pragma once
// Japanese text to the phoneme string of Kokoro's Japanese voices: the text is prepared (numbers
// read in kana), segmented by the lattice tokenizer, each word's reading turned into hiragana and
// then phonemes; neighbouring words of one category that together form a known word are joined,
// spaces are placed between words and beside brackets and punctuation, parentheses become « »,
// and a glottal stop binds to the word after it. Pure functions.
#include "Velomir/TTS/Japanese/JapaneseKanaPhonemes.hpp"
#include "Velomir/TTS/Japanese/JapaneseTokenizer.hpp"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velomir::JapaneseCutlet {

struct Token {
    std::string surface;  // the word's phonemes
    bool space = false;   // one space follows it
    bool operator==(const Token&) const = default;
};

std::string phonemes(std::string_view text, const JapaneseTokenizer& tokenizer,
                     const std::unordered_set<std::string>& knownWords);
std::vector<Token> tokens(const std::vector<Word>& words, const std::unordered_set<std::string>& knownWords);
std::string fixGlottalSpacing(std::string_view text);

}  // namespace velomir::JapaneseCutlet
