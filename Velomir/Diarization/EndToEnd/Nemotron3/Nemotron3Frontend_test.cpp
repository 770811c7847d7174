/*
 * Checks when mel frames and chunks become available, and that cutting a stream into pieces does
 * not change them. The streaming tests feed synthetic samples and compare counts worked out from
 * the 160-sample hop and 512-point transform, or values from one computation over the whole
 * signal. The loader test numbers the frames so that a wrong offset shows up in the values.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Frontend.hpp"

#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

// A sum of two sines changes from sample to sample, so a wrong sample at the seam between pieces
// alters the pre-emphasised signal.
std::vector<float> frontendTone(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = float(0.3 * std::sin(0.07 * double(i)) + 0.1 * std::sin(0.31 * double(i) + 1));
    return samples;
}

// The first frame is centred on sample 0 and needs 256 samples to its right, so 255 give none. At
// 16,000 samples 99 frames have their whole window, and finishing adds the last two with zero
// padding.
TEST(Nemotron3StreamingFrontend, ComputesFramesOnceTheirWindowHasArrived) {
    Nemotron3StreamingFrontend frontend(Nemotron3Config::low());
    frontend.append(std::vector<float>(255, 0.1f));
    frontend.computeNewMelFrames(false);
    EXPECT_EQ(frontend.melFramesComputed(), 0);
    EXPECT_FALSE(frontend.nextChunk(false));
    frontend.append(std::vector<float>(16000 - 255, 0.1f));
    frontend.computeNewMelFrames(false);
    EXPECT_EQ(frontend.melFramesComputed(), 99);
    frontend.computeNewMelFrames(true);
    EXPECT_EQ(frontend.melFramesComputed(), 101);
}

TEST(Nemotron3StreamingFrontend, PiecesGiveTheFramesOfOneCentredComputation) {
    const auto config = Nemotron3Config::ultra();  // 24 core mel frames, 8 of right context
    const auto samples = frontendTone(9000);
    const auto whole = makeNemotron3MelSpectrogram(Nemotron3StreamingFrontend::preemph)->computeFlat(samples);
    ASSERT_EQ(whole.frameCount, 57);
    // The sizes cover single samples, a piece just over one hop, ten hops, and the whole signal at
    // once.
    for (const std::size_t piece : {std::size_t(1), std::size_t(161), std::size_t(1600), std::size_t(9000)}) {
        SCOPED_TRACE(piece);
        Nemotron3StreamingFrontend frontend(config);
        std::vector<float> streamed;
        std::vector<std::int64_t> cores;
        const auto take = [&](bool final) {
            while (auto chunk = frontend.nextChunk(final)) {
                // Only core frames are collected; context frames also belong to neighbouring
                // chunks and would be counted twice.
                const std::size_t core = std::size_t(chunk->length - chunk->rightContext - chunk->leftContext) * 128;
                streamed.insert(streamed.end(), chunk->features.begin() + chunk->leftContext * 128,
                                chunk->features.begin() + std::ptrdiff_t(chunk->leftContext * 128 + core));
                cores.push_back(chunk->coreStart);
            }
        };
        // However small the pieces, up to 512 samples may wait: with n frames computed, at most
        // 255 + 160 n have arrived, and those from 160 n - 257 on are kept.
        for (std::size_t at = 0; at < samples.size(); at += piece) {
            frontend.append(std::span<const float>(samples).subspan(at, std::min(piece, samples.size() - at)));
            take(false);
            // Only the audio and frames still needed are kept.
            EXPECT_LE(frontend.retainedSamples(), piece + 512);
            EXPECT_LE(frontend.retainedMelFrames(), std::size_t(config.chunkMelFrames()) + piece / 160 + 2);
        }
        // Before this call 9,000 samples give 55 frames, one short of the 24 + 24 + 8 = 56 the
        // second chunk needs. Finishing raises the count to 57 and hands out the cores at 24 and
        // 48, the last with nine frames.
        take(true);
        EXPECT_EQ(cores, (std::vector<std::int64_t>{0, 24, 48}));
        ASSERT_EQ(streamed.size(), whole.values.size());
        for (std::size_t i = 0; i < streamed.size(); ++i) ASSERT_NEAR(streamed[i], whole.values[i], 1e-4f) << i;
        EXPECT_FALSE(frontend.nextChunk(true));
    }
}

TEST(Nemotron3StreamingFrontend, HandsOutAChunkOnceItsRightContextIsComputed) {
    Nemotron3StreamingFrontend frontend(Nemotron3Config::low());  // core 72, right context 32
    frontend.append(std::vector<float>(256 + 160 * 102, 0.2f));    // 103 frames computable
    EXPECT_FALSE(frontend.nextChunk(false));
    // One more hop completes the 104th frame, the last of the right context.
    frontend.append(std::vector<float>(160, 0.2f));
    const auto first = frontend.nextChunk(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->length, 104);
    EXPECT_EQ(first->leftContext, 0);
    EXPECT_EQ(first->rightContext, 32);
    EXPECT_EQ(first->features.size(), 104u * 128);
    EXPECT_EQ(frontend.nextCoreMel(), 72);
    // The second core would need 72 + 72 + 32 = 176 frames.
    EXPECT_FALSE(frontend.nextChunk(false));
    // Finishing hands out the rest: 106 frames from the 16,832 samples, 34 after the core.
    const auto last = frontend.nextChunk(true);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->coreStart, 72);
    EXPECT_EQ(last->length, 106 - 72);
    // The core takes all 34 remaining frames, so nothing is left for right context.
    EXPECT_EQ(last->rightContext, 0);
    EXPECT_FALSE(frontend.nextChunk(true));
    frontend.reset();
    EXPECT_EQ(frontend.samplesReceived(), 0);
    EXPECT_EQ(frontend.melFramesComputed(), 0);
    EXPECT_FALSE(frontend.nextChunk(true));
}

TEST(Nemotron3FeatureLoader, CutsCoresWithTheirRightContext) {
    const auto config = Nemotron3Config::low();
    std::vector<float> features(1000 * 128);
    for (std::size_t i = 0; i < features.size(); ++i) features[i] = float(i / 128);
    Nemotron3FeatureLoader loader(config, features, 1000, 1000);
    std::vector<Nemotron3Chunk> chunks;
    while (auto chunk = loader.next()) chunks.push_back(std::move(*chunk));
    // Thirteen full cores cover 13 x 72 = 936 frames, and the fourteenth takes the remaining 64.
    ASSERT_EQ(chunks.size(), 14u);
    for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].coreStart, std::int64_t(72 * i));
    EXPECT_EQ(chunks.back().length, 64);
    EXPECT_EQ(chunks.back().rightContext, 0);
    // This core ends at frame 936 with 64 frames after it, enough for the full 32 of context.
    EXPECT_EQ(chunks[12].rightContext, 32);
    EXPECT_EQ(chunks[12].length, 104);
    // Frame values are the frame numbers: the last chunk starts at frame 936, zeros after 64.
    EXPECT_EQ(chunks.back().features[0], 936.0f);
    EXPECT_EQ(chunks.back().features[63 * 128], 999.0f);
    EXPECT_EQ(chunks.back().features[64 * 128], 0.0f);
    EXPECT_EQ(chunks.back().features.size(), std::size_t(config.chunkMelFrames()) * 128);
}

}  // namespace
}  // namespace velomir
