// The speculative decoder's window and per-frame choice: logits read through any layout choose
// as the dense single-precision ones do, the bias wins only by a strict margin and never with an
// id outside the logits, and the window's projected rows are copied through their strides with
// the unused rows zero.
#include "Velomir/ASR/Streaming/Nemotron/NemotronBatchedWindow.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velomir::batchedwindowtest {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using Candidates = std::vector<NemotronVocabularyBias::Candidate>;

// The blank is the last id, and kVocabulary itself is the first id outside the logits.
constexpr std::int64_t kVocabulary = 5, kBlank = 4;

// Rows of logits [1, rows, 1, 5], dense Float32.
std::shared_ptr<MLMultiArray> denseLogits(const std::vector<std::vector<float>>& rows) {
    // Elements are set by linear index, row by row, so a row longer than five values would spill
    // into the next one.
    auto logits = MLMultiArray::make({1, std::int64_t(rows.size()), 1, kVocabulary}, MLMultiArrayDataType::float32);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t v = 0; v < rows[r].size(); ++v) logits->setValue(r * kVocabulary + v, rows[r][v]);
    return logits;
}

// The blank leads with 2 in the only row. The bias may move `chosen`, but `best` and `bestLogit`
// must stay the same in all the cases.
TEST(NemotronBatchedWindow, TheBiasWinsOnlyByAStrictMarginAndInsideTheVocabulary) {
    const auto logits = denseLogits({{1, 0, 0.5f, 0, 2}});
    struct Case {
        const char* name;
        Candidates candidates;
        std::int64_t chosen;
    };
    // Token 0 has logit 1, so a boost of 1.0 only ties with 2, while 1.25 gives 2.25 and wins. In
    // the last case token 2 reaches 0.5 + 1.75 = 2.25 first; tokens 0 and 1 then also reach 2.25
    // and lose the tie. These values are exact in binary, so the ties are real.
    const Case cases[] = {
        {"no candidates", {}, kBlank},
        {"a tie keeps the blank", {{0, 1.0f}}, kBlank},
        {"a strict win flips it", {{0, 1.25f}}, 0},
        {"an id of V or more is passed over", {{kVocabulary, 100.0f}, {9, 100.0f}}, kBlank},
        {"a later candidate must beat the boosted score", {{2, 1.75f}, {0, 1.25f}, {1, 2.25f}}, 2},
    };
    for (const auto& c : cases) {
        const auto choice = chooseBatchedFrame(*logits, 0, kBlank, &c.candidates);
        EXPECT_EQ(choice.best, kBlank) << c.name;
        EXPECT_EQ(choice.chosen, c.chosen) << c.name;
        EXPECT_FLOAT_EQ(choice.bestLogit, 2.0f) << c.name;
    }
    // Picks the strict win by its place in the table, so inserting a case before it changes what
    // is tested. The expected 1 is the raw logit, not the boosted 2.25.
    const auto flipped = chooseBatchedFrame(*logits, 0, kBlank, &cases[2].candidates);
    EXPECT_FLOAT_EQ(flipped.chosenLogit, 1.0f);
}

TEST(NemotronBatchedWindow, HalfAndStridedLogitsChooseAsDenseOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), ninf = -std::numeric_limits<float>::infinity();
    // In order: a tie for the largest, all values negative, all NaN, all negative infinity, and a
    // maximum at index 0.
    const std::vector<std::vector<float>> rows{
        {0, 3, 3, 1, 2}, {-1, -2, -3, -4, -0.5f}, {nan, nan, nan, nan, nan}, {ninf, ninf, ninf, ninf, ninf}, {7, 0, 0, 0, 0}};
    const auto dense = denseLogits(rows);

    std::vector<_Float16> half(rows.size() * kVocabulary);
    // The finite values here are all exact in half precision, so the narrowing cannot create or
    // break a tie.
    for (std::size_t i = 0; i < half.size(); ++i) half[i] = _Float16(dense->value(i));
    const auto halfLogits = MLMultiArray::wrap(half.data(), {1, std::int64_t(rows.size()), 1, kVocabulary},
                                               MLMultiArrayDataType::float16, {std::int64_t(half.size()), kVocabulary, kVocabulary, 1});
    // Every value at twice its place, frames 16 apart: a vocabulary stride of 2.
    std::vector<float> spread(rows.size() * 16, 99.0f);
    // The gaps keep 99, larger than any real logit here. Reading row 4 without the vocabulary
    // stride would find 99 at index 1 and choose it instead of 0.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t v = 0; v < std::size_t(kVocabulary); ++v) spread[r * 16 + 2 * v] = rows[r][v];
    // Row r, token v sits at 16r + 2v; row 2, token 3 is element 38.
    const auto strided = MLMultiArray::wrap(spread.data(), {1, std::int64_t(rows.size()), 1, kVocabulary},
                                            MLMultiArrayDataType::float32, {std::int64_t(spread.size()), 16, 16, 2});

    // Only row 0 flips: 1 + 2.5 beats 3. Row 1 reaches -1.5 against -0.5, row 4 reaches 2.5
    // against 7, and the NaN and infinite rows keep the blank.
    const Candidates bias{{3, 2.5f}};
    const std::int64_t expectedBest[] = {1, kBlank, kBlank, kBlank, 0};
    for (const auto* candidates : {static_cast<const Candidates*>(nullptr), &bias}) {
        for (std::int64_t r = 0; r < std::int64_t(rows.size()); ++r) {
            const auto reference = chooseBatchedFrame(*dense, r, kBlank, candidates);
            EXPECT_EQ(reference.best, expectedBest[r]) << "row " << r;
            for (const auto* other : {halfLogits.get(), strided.get()}) {
                // Only ids are compared, since the NaN row's logits would not equal even
                // themselves.
                const auto choice = chooseBatchedFrame(*other, r, kBlank, candidates);
                EXPECT_EQ(choice.best, reference.best) << "row " << r;
                EXPECT_EQ(choice.chosen, reference.chosen) << "row " << r;
            }
        }
    }
    EXPECT_EQ(chooseBatchedFrame(*dense, 0, kBlank, &bias).chosen, 3);  // 1 + 2.5 beats 3
}

TEST(NemotronBatchedWindow, CopiesProjectedRowsThroughTheirStridesAndZeroesTheRest) {
    // "encoder_proj" [1, T = 3, 640] in half precision, frames padded to 700 elements.
    std::vector<_Float16> storage(3 * 700, _Float16(-7));
    // Each value encodes its frame and column, so a copy from the wrong place shows. The padding
    // keeps -7, which no real element has.
    for (std::int64_t t = 0; t < 3; ++t)
        for (std::int64_t j = 0; j < kBatchedJointWidth; ++j) storage[std::size_t(t * 700 + j)] = _Float16(t + j / 1024.0f);
    // Frame t starts at element 700t, so a copy that assumed 640 would start frame 1 inside frame
    // 0's padding.
    const auto projected =
        MLMultiArray::wrap(storage.data(), {1, 3, kBatchedJointWidth}, MLMultiArrayDataType::float16, {2100, 700, 1});
    auto window = MLMultiArray::make({1, 4, kBatchedJointWidth}, MLMultiArrayDataType::float32);
    // Filled with 5 first, so the unused rows pass only if the call really writes their zeros.
    std::fill(window->data<float>(), window->data<float>() + window->count(), 5.0f);
    // Window rows 0 and 1 take frames 1 and 2, leaving rows 2 and 3 to be zeroed.
    fillProjectedWindow(*window, *projected, 1, 2);
    const float* rows = window->data<float>();
    for (std::int64_t j = 0; j < kBatchedJointWidth; j += 97) {
        // The expected value is rounded through half precision too: from 2 upwards its steps are
        // 2/1024, so an odd j is not exact.
        EXPECT_EQ(rows[j], float(_Float16(1 + j / 1024.0f))) << j;
        EXPECT_EQ(rows[kBatchedJointWidth + j], float(_Float16(2 + j / 1024.0f))) << j;
        EXPECT_EQ(rows[2 * kBatchedJointWidth + j], 0.0f) << j;
        EXPECT_EQ(rows[3 * kBatchedJointWidth + j], 0.0f) << j;
    }
}

}  // namespace
}  // namespace velomir::batchedwindowtest
