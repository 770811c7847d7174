#pragma once
// Keeps a token emitted under a language hint in the hint's script: a token whose piece holds
// a character outside it is replaced by the best top-K candidate written in it. For French, a
// fixed set of confusable token ids is replaced as well.
#include "Velomir/ASR/Language.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace velomir::TokenLanguageFilter {

const std::set<int>& frenchConfusableTokenIds();

// The top-K candidate with the greatest logit (earliest on ties) whose piece is in the script
// (or only word marks), with its softmax probability over the K logits.
std::optional<std::pair<int, float>> bestCandidate(const std::vector<int>& topKIds,
                                                   const std::vector<float>& topKLogits,
                                                   const TokenVocabulary& vocabulary,
                                                   Script script);

void filterToken(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                 const std::optional<std::vector<float>>& topKLogits,
                 std::optional<Language> language, const TokenVocabulary* vocabulary, int blankId);

void frenchRescue(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                  const std::optional<std::vector<float>>& topKLogits,
                  const TokenVocabulary* vocabulary, int blankId);

}  // namespace velomir::TokenLanguageFilter
