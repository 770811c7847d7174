#pragma once
// The readings espeak-ng gives words in running speech, where its rules look at a word's
// neighbours and at the case of the sentence: a heteronym after the word before it ("she lives",
// "the lives", "to record", "a record"), "the" before a vowel sound, an all-capital word spelled
// or read as a word ("the IT team", "the BBC", "NASA"). Each clause (the words between two marks)
// goes to espeak-ng as one line; its reading is cut back into the words by aligning it with the
// words' readings alone, since espeak-ng writes some pairs of words as one ("of the", "I am").
// A word after a name is read as after a pronoun ("Kim lives" as "he lives"), a name being a
// subject as a pronoun is.
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace velomir::KokoroEspeakFrontEnd {

// The readings of a clause's chunks (espeak-ng's space-separated pieces, in Kokoro's set) given to
// the words whose readings alone are `alone`, one per word: a chunk for one word, a part of a chunk
// where it stands for two or three words, chunks joined by a blank where a word took several.
std::vector<std::string> alignedReadings(const std::vector<std::string>& chunks, const std::vector<std::string>& alone);

// For each word of `words`, espeak-ng's reading in running speech where it differs from `alone`
// (the word's reading on its own, in Kokoro's set) in more than running speech does at a word's
// edges (stress, a flapped t, a linking r), or where the word is all capitals; absent elsewhere. One espeak-ng run for the text; all absent when that run fails or
// gives another number of lines, so the words read as they do alone.
std::vector<std::optional<std::string>> readingsInContext(const std::vector<KokoroAneEnglishPhonemizer::TextWord>& words,
                                                          const std::vector<std::string>& alone,
                                                          const std::string& program = "espeak-ng");

}  // namespace velomir::KokoroEspeakFrontEnd
