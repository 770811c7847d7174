#pragma once
// Corrects a finished transcript (Canary's, or any other) toward a custom vocabulary: the 110M
// CTC keyword model listens to the same audio, and every term it hears at minScore or better
// that the transcript does not already hold either replaces the run of words most like it
// (similarity in [minSimilarity, maxSimilarity)) or, when insertOnMiss allows and the score
// reaches insertScoreFloor, is inserted where its start time falls in the transcript.
//
// Words are the pieces between plain blanks (tabs and line breaks stay inside a word); a window
// of words is compared lower-cased and without punctuation (general category P) with the term's
// lower-cased text, by the rescorer's character similarity. Longer terms go first, then higher
// scores; terms equal in both keep the order in which the spotter first reported them, so a run
// repeats exactly. A plain value, immutable once made: apply keeps no state, and any number of
// calls may run at once, sharing only the spotter's loaded models.
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"
#include "Velomir/ASR/Vocabulary/CtcTokenizer.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velomir {

struct CanaryKeywordBooster {
    struct Result {
        std::string text;
        std::vector<std::string> detected;  // the texts of the terms that counted, once each, ascending
        std::vector<std::string> applied;   // a term's text per replacement or insertion, in order
        bool operator==(const Result&) const = default;
    };

    CtcKeywordSpotter spotter;
    std::shared_ptr<const CtcTokenizer> tokenizer;  // gives CTC token ids to terms that have none
    float minScore = 0;
    float minSimilarity = 0;
    float maxSimilarity = 0.97f;
    bool insertOnMiss = false;
    float insertScoreFloor = 0;

    // Fetches the 110M CTC model set into its default folder when missing and loads it (the set's
    // own road: its load recovery and the hub's offline rules), reads the tokenizer of the
    // folder the set came to, and builds the spotter over 15 s windows 2 s apart with the blank
    // at 1024. Blocks. Throws DataFolderError without a data folder (before anything is
    // written), the models' download and load errors and CtcTokenizer::Error.
    static CanaryKeywordBooster create(float minScore, float minSimilarity, bool insertOnMiss, float insertScoreFloor);

    // `text` corrected toward `vocabulary`, heard in `audioSamples` (16 kHz mono, the audio the
    // text was recognized from). Blocks while the models run; throws the spotter's errors.
    Result apply(const std::string& text, std::span<const float> audioSamples,
                 const CustomVocabularyContext& vocabulary) const;

    // The vocabulary as the spotter gets it: a term with CTC token ids as it is, any other one
    // rebuilt with the tokenizer's ids of its text (word mark in front); the thresholds kept.
    // Without a tokenizer every term stays as given (the spotter then reads its tokenIds).
    CustomVocabularyContext preparedVocabulary(const CustomVocabularyContext& vocabulary) const;
    // What apply makes of the spotter's detections over `sampleCount` samples: the steps after
    // spotting, which need neither the models nor the tokenizer.
    Result correct(const std::string& text, std::size_t sampleCount,
                   const std::vector<KeywordDetection>& detections) const;
};

}  // namespace velomir
