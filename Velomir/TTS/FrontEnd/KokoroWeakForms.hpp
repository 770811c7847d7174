#pragma once
// The forms Kokoro's English voices were trained on for the words whose sound depends on the word
// after them, and the stress a clause's start and a capital give: the article "a" as ɐ and "an" as
// ɐn; "to" as tə before a consonant, tʊ before a vowel and tu before a mark or at the end; a
// clause's first word, when capitalized and without a primary stress ("Can you", "Our new"), with
// a primary one (its secondary raised, or one on its first vowel), since a weak first word heard
// from silence is lost ("Can" heard "Head", "Our new" "How do"); a clause's first "The" with a
// secondary stress ("The final" was heard "A final"; with a primary one, "That"); a capitalized
// word inside a clause without any stress with a secondary one; the numerals "thirteen" to
// "nineteen" and their ordinals with the primary stress on "teen" and a secondary one on their
// first syllable (fˌɪftˈin, ˌAtˈinθ), as Kokoro's lexicon writes them, where espeak-ng stresses
// the first syllable alone (ˈAtinθ was heard "tenth"). espeak-ng writes the article as ə
// and stresses "to" where a clause gives it weight ("asked her tˈu call"); the voices heard ɐ and
// an unstressed "to" there.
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
