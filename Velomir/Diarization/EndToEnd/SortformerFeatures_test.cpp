/*
 * Runs a synthetic sine through the stream and the loader under the default preset and checks
 * frame counts, window sizes and selected values. The expected numbers follow from 48 chunk, 8
 * left and 56 right mel frames, with a hop of 160 samples and an analysis window of 400. A change
 * to the preset or the mel configuration therefore means working them out again.
 */
#include "Velomir/Diarization/EndToEnd/SortformerFeatures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

std::vector<float> tone(std::size_t count, std::size_t offset = 0) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = 0.3f * std::sin(0.05f * float(i + offset));
    return samples;
}

TEST(SortformerFeatureStream, CutsWindowsOnceTheirRightContextExists) {
    SortformerFeatureStream stream(SortformerConfig::defaultPreset());
    // 16680 = 200 + 103 * 160 is the exact sample count that completes frame 104, the last one the
    // first window needs. The other 48 * 160 samples bring one more chunk.
    const auto audio = tone(16680 + 48 * 160);
    stream.appendAudio(std::span<const float>(audio).first(16679));
    EXPECT_EQ(stream.melFramesEmitted(), 103);
    EXPECT_FALSE(stream.nextChunk());
    stream.appendAudio(std::span<const float>(audio).subspan(16679, 1));
    auto first = stream.nextChunk();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->melFrames, 104);  // no left context before the first chunk
    EXPECT_EQ(first->features.size(), std::size_t(104 * 128));
    EXPECT_EQ(stream.startFeat(), 8);  // the buffer keeps the left context: global frames 40 on
    EXPECT_EQ(stream.bufferedFrames(), 104 - 40);
    EXPECT_FALSE(stream.nextChunk());
    stream.appendAudio(std::span<const float>(audio).subspan(16680));
    // (24360 - 200) / 160 + 1 = 152 frames, which is exactly 40 dropped plus the 112 of the second
    // window.
    EXPECT_EQ(stream.melFramesEmitted(), 152);
    auto second = stream.nextChunk();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->melFrames, 112);
    // The second window's first frame is global frame 40: the first window's frame 40.
    for (int b = 0; b < 128; ++b)
        EXPECT_FLOAT_EQ(second->features[std::size_t(b)], first->features[std::size_t(40 * 128 + b)]);
}

TEST(SortformerFeatureStream, StreamedFramesEqualTheWholeRecordingsAndFlushCompletesThem) {
    const auto config = SortformerConfig::defaultPreset();
    SortformerFeatureStream stream(config);
    const auto audio = tone(16000);
    // Pieces of 1000 samples are no multiple of the hop, so leftover samples have to carry over
    // from call to call.
    for (std::size_t at = 0; at < audio.size(); at += 1000)
        stream.appendAudio(std::span<const float>(audio).subspan(at, 1000));
    EXPECT_EQ(stream.melFramesEmitted(), 99);
    stream.flush();
    // 112 is the FFT size minus the analysis window, 512 - 400; the flush adds the last 2 of the
    // 101 frames.
    EXPECT_EQ(stream.melFramesEmitted(), (16000 + 112) / 160 + 1);
    EXPECT_TRUE(stream.inputExhausted());
    stream.appendAudio(audio);  // refused after the flush
    EXPECT_EQ(stream.realSamplesReceived(), 16000);

    SortformerFeatureLoader loader(config, audio);
    EXPECT_EQ(loader.featLength, 101);
    EXPECT_EQ(loader.numChunks, 0);
    EXPECT_FALSE(loader.fetchNextChunk());  // 101 frames hold no chunk of 48 with 56 after it

    SortformerFeatureStream empty(config);
    // Flushing a session without samples must not produce frames out of the padding alone.
    empty.flush();
    EXPECT_EQ(empty.melFramesEmitted(), 0);
    SortformerFeatureLoader none(config, {});
    EXPECT_EQ(none.featLength, 0);
    EXPECT_FALSE(none.fetchNextChunk());
}

TEST(SortformerFeatureLoader, WindowsMatchTheStreamsWithTheirContexts) {
    const auto config = SortformerConfig::defaultPreset();
    const auto audio = tone(16000 * 3);
    SortformerFeatureLoader loader(config, audio);
    SortformerFeatureStream stream(config);
    stream.appendAudio(audio);
    auto whole = loader.fetchNextChunk();
    auto streamed = stream.nextChunk();
    ASSERT_TRUE(whole && streamed);
    EXPECT_EQ(whole->leftContext, 0);
    EXPECT_EQ(whole->rightContext, 56);
    EXPECT_EQ(whole->melFrames, streamed->melFrames);
    // The step of 97 shares no factor with 128, so the samples wander over the mel bands instead
    // of staying in one.
    for (std::size_t i = 0; i < whole->features.size(); i += 97)
        EXPECT_NEAR(whole->features[i], streamed->features[i], 1e-3) << i;
    auto next = loader.fetchNextChunk();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->leftContext, 8);
    // 8 left + 48 chunk + 56 right, where the first window had no left context and 104 frames.
    EXPECT_EQ(next->melFrames, 112);
}

}  // namespace
}  // namespace velomir
