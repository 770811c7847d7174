// The decoder state, the encoder frame view, the encoder caches and the model-step checks.
#include "Velomir/ASR/EncoderCacheManager.hpp"
#include "Velomir/ASR/Parakeet/EncoderFrameView.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"
#include "Velomir/ASR/Parakeet/TdtModelInference.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
constexpr auto f32 = MLMultiArrayDataType::float32;

// Turns a thrown ASRError into its message so tests can compare text. Other exception types pass
// through and fail the test by themselves.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ASRError& error) {
        return error.message();
    }
    // Matches none of the expected messages, so an action that wrongly succeeds shows up as a
    // mismatch.
    return "no failure";
}

TEST(TdtDecoderStateTest, MadeZeroedCopiedApartAndUpdatedFromOutputs) {
    auto state = TdtDecoderState::make(1);
    EXPECT_EQ(state.hiddenState->shape(), (coreml::MLShape{1, 1, 640}));
    // ASSERT stops at the first nonzero element instead of reporting up to 640 failures.
    for (std::size_t i = 0; i < 640; ++i) ASSERT_EQ(state.cellState->value(i), 0);
    EXPECT_FALSE(state.lastToken || state.predictorOutput || state.timeJump);

    // Every field gets a value unlike its initial one, so a field the copy missed would be
    // noticed.
    state.hiddenState->setValue(3, 2.5);
    state.lastToken = 9;
    state.timeJump = 2;
    state.predictorOutput = MLMultiArray::make({1, 640, 1}, f32);
    auto copy = TdtDecoderState::copying(state);
    // The copy must own a separate array with equal contents; comparing the pointers checks the
    // first half, the value at index 3 the second.
    EXPECT_NE(copy.hiddenState, state.hiddenState);
    EXPECT_EQ(copy.hiddenState->value(3), 2.5);
    EXPECT_EQ(copy.lastToken, 9);
    EXPECT_EQ(copy.timeJump, 2);
    // The predictor output is deliberately expected to be missing from the copy, although the
    // source has one.
    EXPECT_EQ(copy.predictorOutput, nullptr);
    // Writing to the copy must leave the source at 2.5, which would fail if the two shared
    // storage.
    copy.hiddenState->setValue(3, 7);
    EXPECT_EQ(state.hiddenState->value(3), 2.5);

    auto newHidden = MLMultiArray::make({1, 1, 640}, f32);
    const auto oldCell = state.cellState;
    // Only h_out is supplied. The hidden state must become that very array, while the cell state,
    // having no c_out, keeps its old one.
    state.update(coreml::MLDictionaryFeatureProvider({{"h_out", coreml::MLFeatureValue(newHidden)}}));
    EXPECT_EQ(state.hiddenState, newHidden);
    EXPECT_EQ(state.cellState, oldCell);

    // An allocation that cannot be made fails the call, not the process.
    EXPECT_NE(failureOf([] { TdtDecoderState::make(-1); }).find("Failed to allocate decoder state: "),
              std::string::npos);
}

TEST(EncoderFrameViewTest, ReadsEitherLayoutInPlace) {
    // [1, H, T]: frame t, element h at h * T + t.
    auto wide = MLMultiArray::make({1, 3, 5}, f32);
    // Each element holds its own row-major index, so the expected frames below can be worked out
    // by arithmetic.
    for (std::size_t i = 0; i < wide->count(); ++i) wide->setValue(i, static_cast<double>(i));
    // Four of the five stored frames are declared valid, and count() must report the smaller
    // number.
    EncoderFrameView byColumns(wide, 4, 3);
    EXPECT_EQ(byColumns.timeAxis(), 2);
    EXPECT_EQ(byColumns.count(), 4);
    float frame[6] = {};
    // Frame 3 reads 0 * 5 + 3, 1 * 5 + 3 and 2 * 5 + 3, that is 3, 8 and 13. A stride of 2 puts
    // them in slots 0, 2 and 4 and leaves the zeros between them untouched.
    byColumns.copyFrame(3, frame, 2);  // strided destination
    EXPECT_EQ(std::vector<float>(frame, frame + 6), (std::vector<float>{3, 0, 8, 0, 13, 0}));

    auto tall = MLMultiArray::make({1, 5, 3}, f32);
    for (std::size_t i = 0; i < tall->count(); ++i) tall->setValue(i, static_cast<double>(i));
    // Nine valid frames are claimed but only five are stored, so the count is limited to 5.
    EncoderFrameView byRows(tall, 9, 3);
    EXPECT_EQ(byRows.timeAxis(), 1);
    EXPECT_EQ(byRows.count(), 5);
    // In the [1, T, H] layout frame 4 starts at 4 * 3 = 12 and its elements are adjacent.
    byRows.copyFrame(4, frame, 1);  // the block copy
    EXPECT_EQ(std::vector<float>(frame, frame + 3), (std::vector<float>{12, 13, 14}));

    // With both axes equal to the hidden size the shape is ambiguous; the [1, H, T] reading wins.
    EXPECT_EQ(EncoderFrameView(MLMultiArray::make({1, 3, 3}, f32), 3, 3).timeAxis(), 2);
}

TEST(EncoderFrameViewTest, RefusesWhatItCannotRead) {
    auto make = [](coreml::MLShape shape, MLMultiArrayDataType type = f32) {
        return MLMultiArray::make(std::move(shape), type);
    };
    // Each row breaks one requirement, and the full message is compared, including the shape or
    // type it reports.
    struct Case {
        std::shared_ptr<MLMultiArray> output;
        std::int64_t valid, hidden;
        std::string message;
    } cases[] = {
        {make({1, 1024}), 5, 1024, "Invalid encoder output shape: [1, 1024]"},
        {make({2, 1024, 4}), 5, 1024, "Unsupported batch dimension: 2"},
        {make({1, 640, 188}), 5, 1024, "Encoder hidden size mismatch: [1, 640, 188], expected 1024"},
        {make({1, 4, 8}), 0, 4, "Encoder output has no frames"},
        {make({1, 4, 8}, MLMultiArrayDataType::float16), 3, 4,
         "Unsupported encoder output type: float16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { EncoderFrameView(c.output, c.valid, c.hidden); }), c.message);

    // Eight frames are stored but only three are valid, so index 3 must be refused even though
    // storage exists for it.
    EncoderFrameView view(make({1, 4, 8}), 3, 4);
    float frame[4] = {9, 9, 9, 9};
    EXPECT_EQ(failureOf([&] { view.copyFrame(3, frame, 1); }), "Encoder frame index out of range: 3");
    EXPECT_EQ(failureOf([&] { view.copyFrame(-1, frame, 1); }), "Encoder frame index out of range: -1");
    // 1 << 31 is one more than the largest 32-bit signed value, the smallest positive stride that
    // must fail.
    EXPECT_EQ(failureOf([&] { view.copyFrame(0, frame, std::int64_t{1} << 31); }),
              "Destination stride exceeds supported range");
    // The 9 placed there beforehand survives, so the refused calls did not write to the first
    // slot.
    EXPECT_EQ(frame[0], 9);
}

TEST(EncoderCacheManagerTest, InitialCachesAreZeroedWithTheirTypes) {
    auto cache = EncoderCacheManager::makeInitialCache({{1, 2, 3}, {1, 3, 2}, {1}});
    EXPECT_EQ(cache.channelCache->shape(), (coreml::MLShape{1, 2, 3}));
    EXPECT_EQ(cache.timeCache->dataType(), f32);
    EXPECT_EQ(cache.cacheLength->dataType(), MLMultiArrayDataType::int32);
    for (const auto& array : {cache.channelCache, cache.timeCache, cache.cacheLength})
        for (std::size_t i = 0; i < array->count(); ++i) EXPECT_EQ(array->value(i), 0);

    coreml::MLDictionaryFeatureProvider outputs({{"a", coreml::MLFeatureValue(cache.timeCache)}});
    // A name missing from the outputs yields a null array rather than an error, and asking for the
    // same name twice yields the same array twice.
    auto [a, b, c] = EncoderCacheManager::extractCacheArrays(outputs, "a", "b", "a");
    EXPECT_EQ(a, cache.timeCache);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, cache.timeCache);
}

TEST(TdtModelInferenceTest, DecoderProjectionChecks) {
    auto projection = [](coreml::MLShape shape, MLMultiArrayDataType type = f32) {
        auto array = MLMultiArray::make(std::move(shape), type);
        // The index ramp makes a misplaced element visible: after the copy, position 639 must hold
        // 639.
        for (std::size_t i = 0; i < array->count(); ++i) array->setValue(i, static_cast<double>(i));
        return array;
    };
    // Both layouts must end up in the same [1, 640, 1] shape; the null destination makes the call
    // allocate one.
    for (coreml::MLShape accepted : {coreml::MLShape{1, 1, 640}, coreml::MLShape{1, 640, 1}}) {
        auto step = TdtModelInference::prepareDecoderStep(*projection(accepted), nullptr);
        EXPECT_EQ(step->shape(), (coreml::MLShape{1, 640, 1}));
        EXPECT_EQ(step->value(639), 639);  // read through its padded stride
    }
    // The last row has a valid projection and a destination with the right element count but the
    // wrong axis order, so only the destination check can reject it.
    struct Case {
        std::shared_ptr<MLMultiArray> projection, destination;
        std::string message;
    } cases[] = {
        {projection({1, 640}), nullptr, "Invalid decoder projection rank: [1, 640]"},
        {projection({2, 640, 1}), nullptr, "Unsupported decoder batch dimension: 2"},
        {projection({1, 640, 1}, MLMultiArrayDataType::float16), nullptr,
         "Unsupported decoder projection type: float16"},
        {projection({1, 2, 640}), nullptr, "Decoder projection time axis must be 1: [1, 2, 640]"},
        {projection({1, 640, 640}), nullptr, "Decoder projection time axis must be 1: [1, 640, 640]"},
        {projection({1, 3, 5}), nullptr, "Decoder projection hidden size mismatch: [1, 3, 5]"},
        {projection({1, 640, 1}), projection({1, 1, 640}), "Prepared decoder step shape mismatch: 1x1x640"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { TdtModelInference::prepareDecoderStep(*c.projection, c.destination); }),
                  c.message);
}

TEST(TdtModelInferenceTest, ArrayReadersAndDurationBins) {
    auto ids = MLMultiArray::make({3}, MLMultiArrayDataType::int32);
    // Only the middle element is set; the zeros expected around it come from the fresh array.
    ids->setValue(1, 7);
    auto logits = MLMultiArray::make({2}, f32);
    coreml::MLDictionaryFeatureProvider provider(
        {{"ids", coreml::MLFeatureValue(ids)}, {"logits", coreml::MLFeatureValue(logits)}});
    EXPECT_EQ(TdtModelInference::readInt32Array(provider, "ids"), (std::vector<int>{0, 7, 0}));
    // An absent name is an empty result, whereas the wrong type in the next check is a failure.
    EXPECT_EQ(TdtModelInference::readInt32Array(provider, "none"), std::nullopt);
    // The number in the message is the raw value of the type found, not of the one requested.
    EXPECT_EQ(failureOf([&] { TdtModelInference::readInt32Array(provider, "logits"); }),
              "Expected Int32 for logits, got 65568");
    EXPECT_EQ(failureOf([&] { TdtModelInference::readFloat32Array(provider, "ids"); }),
              "Expected Float32 for ids, got 131104");
    // Index 4 is the last valid one for five bins, and -1 lies just below the first.
    EXPECT_EQ(TdtModelInference::durationForBin(4, {0, 1, 2, 3, 4}), 4);
    EXPECT_EQ(failureOf([] { TdtModelInference::durationForBin(-1, {0, 1}); }),
              "Duration bin index out of range: -1");
}

}  // namespace
}  // namespace velomir
