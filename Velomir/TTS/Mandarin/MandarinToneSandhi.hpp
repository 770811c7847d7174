#pragma once
// The tone changes of connected speech, on syllables in place (only tones change): 不 (bu4)
// before a fourth tone and 一 (yi1) before any tone but the neutral one, then runs of third
// tones. MandarinToneSandhi reads a plain run of syllables; MandarinToneSandhiPOS also the run's
// words and their part-of-speech tags, which limit the rules.
#include "Velomir/TTS/Mandarin/MandarinPinyinNormalizer.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace velomir {

namespace MandarinToneSandhi {

void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);

}  // namespace MandarinToneSandhi

namespace MandarinToneSandhiPOS {

// Half-open syllable positions of one word.
struct WordRange {
    std::size_t lowerBound = 0;
    std::size_t upperBound = 0;
};

// `words` in text order with one tag each. Ranges reaching past the syllables are cut at their
// end, and a word without a tag reads as untagged.
void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables, const std::vector<WordRange>& words,
           const std::vector<std::string>& tags);

}  // namespace MandarinToneSandhiPOS

}  // namespace velomir
