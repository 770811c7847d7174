/*
 * Copies a chunk's frames into the batched joint's input and turns one row of the joint's output
 * into a token choice. Both functions read their source through FloatReader, which settles the
 * element type once and then indexes by storage offset, so strides and half precision need no
 * separate code paths. Neither checks ranks, the row or the first frame, so the caller must have
 * done so. Nothing is kept between calls.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronBatchedWindow.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <limits>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// Element `offset` (in storage elements) of a floating-point array, widened to Float32.
class FloatReader {
public:
    // Keeps a reference and a raw pointer into the array's storage, so the array must outlive the
    // reader. At most one pointer is set; for another element type both stay null and at() falls
    // back to the indices.
    explicit FloatReader(const MLMultiArray& array) : array_(array) {
        if (array.dataType() == MLMultiArrayDataType::float32) single_ = array.data<float>();
        if (array.dataType() == MLMultiArrayDataType::float16) half_ = array.data<_Float16>();
    }
    // `indices` name the element for arrays of another type, read through the array itself.
    float at(std::size_t offset, std::span<const std::int64_t> indices) const {
        if (single_) return single_[offset];
        if (half_) return float(half_[offset]);
        return float(array_.value(indices));
    }

private:
    const MLMultiArray& array_;
    const float* single_ = nullptr;
    const _Float16* half_ = nullptr;
};

}  // namespace

void fillProjectedWindow(MLMultiArray& window, const MLMultiArray& projected, std::int64_t first, std::int64_t rows) {
    float* out = window.data<float>();
    const auto capacity = std::int64_t(window.count()) / kBatchedJointWidth;
    // The batch stride is not needed, because the batch index is 0 and adds nothing to the offset.
    const auto frameStride = std::size_t(projected.strides()[1]);
    const auto channelStride = std::size_t(projected.strides()[2]);
    const FloatReader source(projected);
    for (std::int64_t i = 0; i < std::min(rows, capacity); ++i) {
        const auto frame = std::size_t(first + i);
        for (std::int64_t j = 0; j < kBatchedJointWidth; ++j) {
            const std::array<std::int64_t, 3> indices{0, std::int64_t(frame), j};
            out[i * kBatchedJointWidth + j] = source.at(frame * frameStride + std::size_t(j) * channelStride, indices);
        }
    }
    std::fill(out + std::max<std::int64_t>(0, rows) * kBatchedJointWidth, out + window.count(), 0.0f);
}

BatchedFrameChoice chooseBatchedFrame(const MLMultiArray& logits, std::int64_t row, std::int64_t blank,
                                      const std::vector<NemotronVocabularyBias::Candidate>* candidates) {
    const std::int64_t vocabulary = logits.shape()[3];
    // Dimensions 0 and 2 are indexed at 0, so only the row and vocabulary strides enter the
    // offset.
    const auto frameOffset = std::size_t(row) * std::size_t(logits.strides()[1]);
    const auto vocabularyStride = std::size_t(logits.strides()[3]);
    const FloatReader source(logits);
    const auto logit = [&](std::int64_t v) {
        const std::array<std::int64_t, 4> indices{0, row, 0, v};
        return source.at(frameOffset + std::size_t(v) * vocabularyStride, indices);
    };
    BatchedFrameChoice choice{blank, blank, 0, 0};
    float largest = std::numeric_limits<float>::lowest();
    for (std::int64_t v = 0; v < vocabulary; ++v) {
        const float value = logit(v);
        // In {0, 3, 3, 1, 2} index 1 sets the maximum and the equal value at index 2 does not
        // replace it. A NaN compares false and is skipped.
        if (value > largest) {
            largest = value;
            choice.best = v;
        }
    }
    // A blank id outside the logits (a row of NaN with an odd blank) has no logit to read.
    choice.bestLogit = choice.best >= 0 && choice.best < vocabulary ? logit(choice.best) : largest;
    choice.chosen = choice.best;
    choice.chosenLogit = choice.bestLogit;
    if (!candidates) return choice;
    // Starts at the plain best logit and rises to each winner's boosted score, so list order
    // matters between equal scores. If the best logit is NaN, no candidate can win.
    float score = choice.bestLogit;
    for (const auto& candidate : *candidates) {
        // Must come before logit(), which turns the id straight into a storage offset.
        if (candidate.tokenId < 0 || candidate.tokenId >= vocabulary) continue;
        const float raw = logit(candidate.tokenId);
        if (raw + candidate.boost > score) {
            score = raw + candidate.boost;
            choice.chosen = candidate.tokenId;
            // The logit is reported without the boost; only the running score includes it.
            choice.chosenLogit = raw;
        }
    }
    return choice;
}

}  // namespace velomir
