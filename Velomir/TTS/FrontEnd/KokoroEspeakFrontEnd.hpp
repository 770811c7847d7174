#pragma once
// Kokoro's English phonemes without the model hub's front-end assets: the words of the English
// lexicon the package ships (made at build time from Debian's wamerican-large word list read by
// espeak-ng, tools/luxttsdata; its running-speech forms), and every other word read by the
// espeak-ng program (its US English voice, one process for all the words a text lacks, each word
// on a line of its own), both in Kokoro's American phoneme set; a word whose reading espeak-ng's
// rules take from its neighbours (a heteronym, "the" before a vowel, an initialism) takes the one
// espeak-ng gives it in the clause (EspeakWordsInContext, a second run). The words and the punctuation
// the model reads go through KokoroAneEnglishPhonemizer, so each clause keeps its mark glued to
// its last word. The text comes normalized (numbers, dates and units spoken: normalizeEnglishText
// of EnglishTextNormalizer). espeak-ng runs as a child process: nothing of it is loaded into this
// one (its library brings the sound server's and X's client libraries with it).
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"
#include "Velomir/TTS/FrontEnd/KokoroEspeakLexicon.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir::KokoroEspeakFrontEnd {

// The readings of `words` by the espeak-ng program, in Kokoro's set, one per word. Throws
// KokoroAneError::inputProcessingFailed when the program cannot run, fails, answers with another
// number of lines, has not answered within 2 s and 2 ms per word ("espeak-ng did not answer
// within 3 s"; it is killed), or is given more than 1 MiB of words; CancellationError, espeak-ng
// killed, when the calling thread's current token (the reading's) is cancelled meanwhile.
std::vector<std::string> espeakReadings(const std::vector<std::string>& words, const std::string& program = "espeak-ng");

// The package's English lexicon (headword, lower-cased, to its running-speech form); empty when
// the package ships none. Read once.
std::shared_ptr<const Lexicon> shippedLexicon();

// The phoneme string of a normalized English text; the user's words (word -> phoneme string)
// come first. Throws KokoroAneError::inputProcessingFailed as KokoroAneEnglishPhonemizer does
// and as espeakReadings does.
std::string phonemize(std::string_view normalizedText, const KokoroAneVocab& vocab, const Lexicon& lexicon,
                      const std::unordered_map<std::string, std::string>& customLexicon = {},
                      const std::string& program = "espeak-ng");

}  // namespace velomir::KokoroEspeakFrontEnd
