#pragma once
// The forms Kokoro's English voices were trained on for the words whose sound depends on the word
// after them, and the stress a capital gives: the article "a" as ɐ and "an" as ɐn; "to" as tə before
// a consonant, tʊ before a vowel and tu before a mark or at the end; a capitalized word whose
// reading has no stress (a sentence's first "Can", "In") with a secondary stress on its first
// vowel. espeak-ng writes the article as ə and stresses "to" where a clause gives it weight ("asked
// her tˈu call"); the voices heard ɐ and an unstressed "to" there.
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace velomir::KokoroEspeakFrontEnd {

// For each of `words` (as KokoroAneEnglishPhonemizer::words cuts a text), given each word's
// reading so far in Kokoro's set (empty where none is known), the reading to use where it
// changes; absent elsewhere.
std::vector<std::optional<std::string>> weakForms(const std::vector<KokoroAneEnglishPhonemizer::TextWord>& words,
                                                  const std::vector<std::string>& readings);

}  // namespace velomir::KokoroEspeakFrontEnd
