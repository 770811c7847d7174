#pragma once
// The English front end the engines that read Kokoro's phoneme vocabulary share (Kokoro itself,
// Lorimel): the shared G2P models and the English lexicon made present in Models/kokoro of the
// synthesis cache, and a Kokoro English phonemizer built for one vocabulary, with the lexicon
// when it can be had and without it (every word then goes to the G2P model) when not. Blocks.
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"

#include <string>
#include <unordered_set>

namespace velomir::KokoroAneEnglishFrontEnd {

// The shared G2P files downloaded when missing and loaded into G2PModel::shared(), then the
// English lexicon fetched (its failure only logged). The first two steps' errors pass on.
void prepare();

// The vocabulary's characters that are no letter, number or white space.
std::unordered_set<std::string> allowedPunctuation(const KokoroAneVocab& vocab);

// A phonemizer for `vocab`, and whether it holds the lexicon (only then is it worth keeping).
struct ResolvedPhonemizer {
    KokoroAneEnglishPhonemizer phonemizer;
    bool withLexicon = false;
};

// `base` (its custom lexicon) with the vocabulary's punctuation and, when the English lexicon is
// at hand and loads into `cache` for the vocabulary's characters, its two maps. A lexicon that
// fails to load is logged on `logger` as "English lexicon unavailable (<why>); using BART G2P
// only"; a lexicon that cannot be fetched was logged by the downloader. Never throws.
ResolvedPhonemizer resolvePhonemizer(const KokoroAneVocab& vocab, LexiconAssetCache& cache, const AppLogger& logger,
                                     KokoroAneEnglishPhonemizer base = {});

}  // namespace velomir::KokoroAneEnglishFrontEnd
