// The encoder call both Nemotron recognizers make: the mel input behind the carried frames, the
// carry itself, the fresh caches, and the caches an encoder gives back (or keeps).
#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderStep.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "tools/mlbundle/NemotronBundles.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using coreml::MLMultiArray;

// [1, bins, frames] whose element (b, f) is first + 1000 b + f.
std::shared_ptr<MLMultiArray> numberedFrames(std::int64_t bins, std::int64_t frames, double first) {
    // The value tells band and frame apart, since the arrays here have fewer than 1000 frames. All
    // values stay below 2^24, so float32 holds them exactly and EXPECT_EQ can compare them.
    auto array = MLMultiArray::make({1, bins, frames}, coreml::MLMultiArrayDataType::float32);
    for (std::int64_t b = 0; b < bins; ++b)
        for (std::int64_t f = 0; f < frames; ++f) array->setValue(std::size_t(b * frames + f), first + 1000.0 * double(b) + double(f));
    return array;
}

double at(const MLMultiArray& array, std::int64_t b, std::int64_t f) {
    return array.value(std::size_t(b * array.shape()[2] + f));
}

TEST(NemotronEncoderStepTest, TheFirstChunkHasZerosInFrontAndTheNextOneTheFirstsLastFrames) {
    // A 560 ms chunk: 57 mel frames computed, 56 of them heard behind 9 carried ones.
    const auto first = numberedFrames(3, 57, 1), second = numberedFrames(3, 57, 500000);
    // 65 columns are 9 for the carry and 56 for new frames.
    const auto mel = nemotronEncoderMel(*first, nullptr, 65, 9);
    ASSERT_EQ(mel->shape(), (coreml::MLShape{1, 3, 65}));
    for (std::int64_t b = 0; b < 3; ++b) {
        for (std::int64_t f = 0; f < 9; ++f) EXPECT_EQ(at(*mel, b, f), 0) << b << " " << f;
        // Column 9 holds frame 0 and column 64 holds frame 55, so frame 56 is not in this input.
        for (std::int64_t f = 9; f < 65; ++f) EXPECT_EQ(at(*mel, b, f), at(*first, b, f - 9)) << b << " " << f;
    }
    // The carry is cut from all 57 frames, so it holds frames 48 to 56. Frame 56, left out above,
    // thus reaches the encoder in column 8 of the next input.
    const auto carry = nemotronMelCarry(*first, 9);
    ASSERT_EQ(carry->shape(), (coreml::MLShape{1, 3, 9}));
    const auto next = nemotronEncoderMel(*second, carry.get(), 65, 9);
    for (std::int64_t b = 0; b < 3; ++b) {
        for (std::int64_t f = 0; f < 9; ++f) EXPECT_EQ(at(*next, b, f), at(*first, b, 48 + f)) << b << " " << f;
        // The two ends of the new part: column 9 follows the carry directly, and column 64 is the
        // last, holding frame 64 - 9 = 55.
        EXPECT_EQ(at(*next, b, 9), at(*second, b, 0));
        EXPECT_EQ(at(*next, b, 64), at(*second, b, 55));
    }
}

// Four frames are fewer than both the 11 free columns and the 9 frames of carry, so both clamps
// take effect.
TEST(NemotronEncoderStepTest, ShortFeaturesLeaveZerosBehindAndCarryWhatThereIs) {
    const auto features = numberedFrames(2, 4, 1);
    const auto mel = nemotronEncoderMel(*features, nullptr, 20, 9);
    // The features fill columns 9 to 12, so the zeros begin at 13.
    for (std::int64_t f = 13; f < 20; ++f) EXPECT_EQ(at(*mel, 1, f), 0) << f;
    EXPECT_EQ(at(*mel, 1, 12), at(*features, 1, 3));
    const auto carry = nemotronMelCarry(*features, 9);
    // The carry is 4 frames wide, not padded to 9.
    ASSERT_EQ(carry->shape(), (coreml::MLShape{1, 2, 4}));
    EXPECT_EQ(at(*carry, 1, 0), at(*features, 1, 0));
}

TEST(NemotronEncoderStepTest, FreshCachesAreZeroWithALengthOfOne) {
    // The two shapes differ, so swapping them would fail the channel shape check.
    const auto caches = NemotronEncoderCaches::initial({1, 2, 3, 4}, {1, 2, 4, 2});
    EXPECT_EQ(caches.channel->shape(), (coreml::MLShape{1, 2, 3, 4}));
    EXPECT_EQ(caches.time->dataType(), coreml::MLMultiArrayDataType::float32);
    // ASSERT stops at the first nonzero element instead of reporting each one.
    for (std::size_t i = 0; i < caches.channel->count(); ++i) ASSERT_EQ(caches.channel->value(i), 0);
    EXPECT_EQ(caches.length->dataType(), coreml::MLMultiArrayDataType::int32);
    EXPECT_EQ(caches.length->value(0), 1);
}

// Runs the same encoder call twice, with a generated encoder that gives "cache_len_out" and with
// one that does not.
TEST(NemotronEncoderStepTest, AMissingCacheOutputKeepsTheCacheGiven) {
    audiofixtures::TemporaryFolder scratch;
    for (const bool lengthOutput : {true, false}) {
        auto layout = mlbundle::NemotronBundles::forChunkMs(560);
        layout.cacheLengthOutput = lengthOutput;
        const auto folder = scratch / (lengthOutput ? "with" : "without");
        mlbundle::writeNemotronBundles(folder, layout);
        const auto encoder = coreml::MLModel::load(folder / "encoder" / "encoder_int8.mlmodelc", {});
        const auto caches = NemotronEncoderCaches::initial(layout.cacheChannelShape, layout.cacheTimeShape);
        // 65 frames are the 9 carried and 56 new ones of a 560 ms chunk.
        const auto step = runNemotronEncoder(*encoder, numberedFrames(128, 65, 0), caches);
        ASSERT_TRUE(step.encoded);
        EXPECT_EQ(step.encoded->shape(), (coreml::MLShape{1, 64, 7}));
        EXPECT_NE(step.caches.channel, caches.channel);  // the encoder's own output
        if (lengthOutput) {
            EXPECT_EQ(step.caches.length->value(0), 8);  // 1 + 7 frames
        } else {
            // Comparing the pointers shows that the very array passed in came back, which equal
            // values alone would not prove. The value check then shows that the call left it
            // unchanged.
            EXPECT_EQ(step.caches.length, caches.length);
            EXPECT_EQ(step.caches.length->value(0), 1);
        }
    }
}

}  // namespace
}  // namespace velomir
