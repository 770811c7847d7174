#pragma once
// CTC frame matrices (frames × vocabulary, natural-log probabilities) to text without the
// keyword machinery: the greedy best path, and a prefix beam search that may score each
// completed word with a bigram language model. A piece that begins with "▁" starts a word.
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ASR/Vocabulary/ARPALanguageModel.hpp"

#include <optional>
#include <string>
#include <vector>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

using CtcFrameMatrix = std::vector<std::vector<float>>;

// The pieces of the ids joined, each "▁" a space, spaces trimmed at both ends (line breaks kept);
// ids without a piece add nothing. The recognizers' displayText of a vocabulary.
std::string ctcTokensToText(const std::vector<int>& ids, const TokenVocabulary& vocabulary);

// The ids a best path emits from its frames' ids: blanks dropped, an id repeated in adjacent
// frames kept once, one repeated across a blank kept twice.
std::vector<int> ctcCollapse(const std::vector<int>& frameIds, int blankId);

// Each frame's best id (the lowest on ties), repeats collapsed unless a blank parts them.
std::string ctcGreedyDecode(const CtcFrameMatrix& logProbs, const TokenVocabulary& vocabulary, int blankId);
// From a model output [batch, frames, vocabulary] of fp32, batch element 0.
std::string ctcGreedyDecode(const coreml::MLMultiArray& output, const TokenVocabulary& vocabulary, int blankId);

// One hypothesis of the beam search.
struct CtcBeam {
    std::vector<int> prefix;  // ids emitted so far, repeats collapsed, blanks removed
    float pBlank = 0;          // alignments of the prefix ending in a blank frame
    float pNonBlank = 0;       // alignments ending in its last token
    float lmScore = 0;
    std::vector<std::string> wordPieces;  // the word being built, without its first "▁"
    std::optional<std::string> prevWord;  // the last completed word

    static float logAddExp(float a, float b);
    float total() const { return logAddExp(pBlank, pNonBlank); }
    float score() const { return total() + lmScore; }
    std::optional<int> lastToken() const;
};

struct CtcBeamSearchOptions {
    const ARPALanguageModel* languageModel = nullptr;  // none: beams rank by their CTC probability
    int beamWidth = 8;
    int blankId = 0;
    int tokenCandidates = 8;  // the best non-blank tokens tried per frame
    float lmWeight = 0.5f;
    float wordBonus = 0.0f;
};

// Every row as long as the first.
std::string ctcBeamSearch(const CtcFrameMatrix& logProbs, const TokenVocabulary& vocabulary,
                          const CtcBeamSearchOptions& options);
std::string ctcBeamSearch(const coreml::MLMultiArray& output, const TokenVocabulary& vocabulary,
                          const CtcBeamSearchOptions& options);

}  // namespace velomir
