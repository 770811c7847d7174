#pragma once
// For tests: the generated CTC set's tokenizer in memory, hand-made CTC frame matrices over its
// first 44 pieces (the blank at 44 in these matrices), and a rescorer over them.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"
#include "tools/mlbundle/CtcBundles.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velomir::testing {

inline constexpr int ctcBlank = 44;

// "k" encodes to the one piece "▁k" (28), "kubernetes" to ▁kub er ne tes (30, 31, 32, 34).
inline std::shared_ptr<const CtcTokenizer> generatedCtcTokenizer() {
    std::unordered_map<std::string, int> vocab;
    for (std::size_t id = 0; id < mlbundle::ctcPieces().size(); ++id) vocab[mlbundle::ctcPieces()[id]] = int(id);
    std::vector<std::pair<std::string, std::string>> merges;
    for (const auto& merge : mlbundle::ctcMerges()) {
        const auto space = merge.find(' ');
        merges.emplace_back(merge.substr(0, space), merge.substr(space + 1));
    }
    return std::make_shared<const CtcTokenizer>(std::make_shared<const BpeTokenizer>(
        std::move(vocab), std::move(merges), std::unordered_map<std::string, int>{{"<unk>", 0}}));
}

// `frames` rows of free blanks and -20 for every token, with the given (frame, id, value) cells.
inline CtcDPAlgorithm::Matrix ctcMatrix(std::size_t frames,
                                        std::initializer_list<std::tuple<std::size_t, int, float>> cells) {
    CtcDPAlgorithm::Matrix rows(frames, std::vector<float>(ctcBlank + 1, -20.0f));
    for (auto& row : rows) row[ctcBlank] = 0.0f;
    for (const auto& [frame, id, value] : cells) rows[frame][std::size_t(id)] = value;
    return rows;
}

// A rescorer over `vocabulary` without models (its comparisons score given matrices).
inline VocabularyRescorer matrixRescorer(CustomVocabularyContext vocabulary = {}, bool withTokenizer = true) {
    return VocabularyRescorer(CtcKeywordSpotter(CtcModels{}, ctcBlank), std::move(vocabulary),
                              withTokenizer ? generatedCtcTokenizer() : nullptr, VocabularyRescorer::Config{});
}

inline CustomVocabularyContext vocabularyOf(std::vector<CustomVocabularyTerm> terms) {
    CustomVocabularyContext vocabulary;
    vocabulary.terms = std::move(terms);
    return vocabulary;
}

}  // namespace velomir::testing
