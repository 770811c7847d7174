#pragma once
// The French grapheme-to-phoneme front end of Kokoro synthesis: text already written out as
// words (the written-to-spoken normalizer ran before) to the phoneme line of the French voices.
// Pronunciations come from a small built-in table, then the French lexicon (fr_lexicon_cache.json),
// then a fallback the owner injects (the Kokoro engine's multilingual G2P model), asked once per
// unknown word and remembered for the object's life, a missing answer too.
//
// The text pipeline (FrenchTextPipeline.hpp) is synchronous, the fallback is not: each request
// runs the pipeline once to collect the words no table knows, asks the fallback for those made
// wholly of letters, one after another, then runs the pipeline again with the answers in place.
//
// Requests run one at a time on the object, except that the wait for the fallback is not held
// against it: while one request waits, another may run and read or extend the answers (a word is
// checked against them just before it is asked, so a word another request answered meanwhile is
// not asked again; two requests waiting on the same word may both ask it). The answers only grow.
#include "Velomir/TTS/French/FrenchTextPipeline.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneLexicon.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velomir {

class FrenchG2P {
public:
    // One lower-case word in, its phonemes or nothing out; blocks while it works and may throw.
    using Fallback = std::function<std::optional<std::string>(const std::string& word)>;

    FrenchG2P(KokoroAneLexicon lexicon, Fallback fallback);
    FrenchG2P(const FrenchG2P&) = delete;
    FrenchG2P& operator=(const FrenchG2P&) = delete;

    // The phoneme line of `text`, empty when nothing in it is read. Blocks while the fallback
    // runs; throws the fallback's error unchanged (answers stored before it stay).
    std::string phonemize(std::string_view text);

    const KokoroAneLexicon& lexicon() const noexcept { return lexicon_; }

private:
    bool isKnown(const std::string& word) const;

    const KokoroAneLexicon lexicon_;
    const Fallback fallback_;
    std::mutex mutex_;  // guards fallbackCache_; never held while the fallback runs
    std::unordered_map<std::string, std::string> fallbackCache_;  // "" records a word with no answer
};

namespace FrenchPhonology {

// The built-in pronunciations (origin `table`), then `caseSensitive` with the word as given,
// then `lower` with it in lower case (origin `lexiconHAspire` when `hAspireWords` holds the
// lower-case word, else `lexicon`).
std::optional<LexiconHit> lookupLexicon(const std::string& word, const KokoroAneLexicon::Pronunciations& lower,
                                        const KokoroAneLexicon::Pronunciations& caseSensitive,
                                        const std::unordered_set<std::string>& hAspireWords);

}  // namespace FrenchPhonology

}  // namespace velomir
