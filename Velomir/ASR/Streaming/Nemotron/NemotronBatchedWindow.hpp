#pragma once
// The speculative decoder's window over a chunk's projected encoder frames: up to K frames of
// "encoder_proj" ([1, T, 640], any strides, Float16 widened) copied as the rows of a dense
// [1, K, 640] Float32 window, the unused rows zero; and the choice one row of the batched joint's
// "logits" ([1, K, 1, V], any strides, Float16 widened) makes: the first index of the largest
// logit (the blank when no value is above the most negative finite float, so a row of NaN or
// -infinity is blank), then the vocabulary bias, whose candidate wins only when its logit plus
// its boost beats the running score strictly (ids of V or more passed over).
#include "Velomir/ASR/Streaming/Nemotron/NemotronVocabularyBias.hpp"

#include <cstdint>
#include <vector>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

inline constexpr std::int64_t kBatchedJointWidth = 640;

// Rows 0 to rows − 1 of `window` are frames first to first + rows − 1 of `projected`; the rest
// zero. The caller checks that `projected` is [1, T, 640] and the frames exist.
void fillProjectedWindow(coreml::MLMultiArray& window, const coreml::MLMultiArray& projected, std::int64_t first,
                         std::int64_t rows);

struct BatchedFrameChoice {
    std::int64_t best = 0;    // the arg-max
    std::int64_t chosen = 0;  // after the bias
    float bestLogit = 0, chosenLogit = 0;
};

// Row `row` of a rank-4 `logits`; `candidates` null without a bias.
BatchedFrameChoice chooseBatchedFrame(const coreml::MLMultiArray& logits, std::int64_t row, std::int64_t blank,
                                      const std::vector<NemotronVocabularyBias::Candidate>* candidates);

}  // namespace velomir
