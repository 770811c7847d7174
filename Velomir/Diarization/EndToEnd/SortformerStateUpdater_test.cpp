/*
 * Feeds the updater synthetic chunks and checks what ends up in the FIFO, the speaker cache and
 * the silence mean, then checks the scoring helpers on grids small enough to work out by hand. The
 * streaming tests build each chunk from the current state, so a chunk has to be made after the
 * previous update and used before the next. Frames carry their own number in the embedding, which
 * lets a test see whether they moved in order.
 */
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerStateUpdater.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace {

// These must agree with the default preset, because the chunks are laid out with them while the
// updater reads its own configuration.
constexpr int kSpeakers = 4, kDims = 512;

// One chunk of `frames` frames: embeddings whose first value is the frame's global number,
// predictions laid out as the model returns them (cache rows, FIFO rows, chunk, look-ahead).
struct Chunk {
    std::vector<float> embeddings, predictions;
};
// The active speaker alternates between 0 and 1 by row, so every row sums to `activity`: 0.9 is
// speech, 0 is silence. This covers the cache and FIFO rows too, so one call restates the
// probabilities of frames already queued. With 6 frames queued and none cached, a chunk of 6 + 7
// frames gets 19 rows.
Chunk chunkFor(const SortformerStreamingState& state, int firstFrame, int frames, int rightContext, float activity) {
    Chunk chunk;
    chunk.embeddings.assign(std::size_t((frames + rightContext) * kDims), 0.5f);
    for (int f = 0; f < frames + rightContext; ++f) chunk.embeddings[std::size_t(f * kDims)] = float(firstFrame + f);
    const int rows = state.spkcacheLength + state.fifoLength + frames + rightContext;
    chunk.predictions.assign(std::size_t(rows * kSpeakers), 0.0f);
    for (int r = 0; r < rows; ++r) chunk.predictions[std::size_t(r * kSpeakers + (r % 2))] = activity;
    return chunk;
}

// Follows the memory from empty, through the first move into the cache, to repeated compression,
// with chunks of 6 frames and 7 of look-ahead.
TEST(SortformerStateUpdater, FifoOverflowsOnTheSeventhChunkAndTheCacheCompressesToCapacity) {
    const auto config = SortformerConfig::defaultPreset();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    EXPECT_EQ(state.meanSilenceEmbedding, std::vector<float>(kDims, 0.0f));

    auto first = chunkFor(state, 0, 6, 7, 0.9f);
    const auto result = updater.streamingUpdate(state, first.embeddings, first.predictions, 0, 7);
    EXPECT_EQ(result.confirmedFrameCount(), 6);
    EXPECT_EQ(result.tentativeFrameCount(), 7);
    ASSERT_TRUE(state.fifoPreds);
    // With nothing queued beforehand, the FIFO's probabilities are just the chunk's confirmed
    // ones; the look-ahead must not appear in them.
    EXPECT_EQ(std::vector<float>(result.confirmed), *state.fifoPreds);
    for (int chunk = 1; chunk < 6; ++chunk) {
        auto next = chunkFor(state, chunk * 6, 6, 7, 0.9f);
        updater.streamingUpdate(state, next.embeddings, next.predictions, 0, 7);
    }
    EXPECT_EQ(state.fifoLength, 36);
    EXPECT_EQ(state.spkcacheLength, 0);
    // 36 + 6 = 42 frames exceed the FIFO's limit, so a block of 31 leaves and 11 remain.
    auto seventh = chunkFor(state, 36, 6, 7, 0.9f);
    updater.streamingUpdate(state, seventh.embeddings, seventh.predictions, 0, 7);
    EXPECT_EQ(state.spkcacheLength, 31);
    EXPECT_EQ(state.fifoLength, 11);
    EXPECT_EQ(state.fifo.size(), std::size_t(11 * kDims));
    EXPECT_EQ(state.fifo[0], 31.0f);  // the oldest 31 frames moved, in order
    EXPECT_EQ(state.spkcache[std::size_t(30 * kDims)], 30.0f);
    // 31 cached frames are far below the capacity, and probabilities are stored only from the
    // first overflow on.
    EXPECT_FALSE(state.spkcachePreds);

    // Keep streaming, half the chunks silent, until the cache has been compressed.
    int frame = 42;
    // Activity also fills the FIFO rows, so a silent run marks the whole queue silent. At chunk 4
    // the queue reaches 11 + 5 * 6 = 41 in such a run, and all 31 frames that leave enter the
    // silence mean. Blocks of 31 lift the cache to 186; the next makes 217 and triggers the first
    // compression to 188.
    for (int chunk = 0; chunk < 40; ++chunk, frame += 6) {
        auto next = chunkFor(state, frame, 6, 7, chunk % 2 ? 0.9f : 0.0f);
        updater.streamingUpdate(state, next.embeddings, next.predictions, 0, 7);
        EXPECT_LE(state.spkcacheLength, 188);
        EXPECT_LE(state.fifoLength, 40);
    }
    ASSERT_TRUE(state.spkcachePreds);
    EXPECT_EQ(state.spkcacheLength, 188);
    EXPECT_EQ(state.spkcache.size(), std::size_t(188 * kDims));
    EXPECT_GT(state.silenceFrameCount, 0);
    // A silent slot is written with zero probabilities and the silence mean as its embedding, so
    // both are checked; zero probabilities alone could belong to something else.
    int silenceSlots = 0;
    for (int slot = 0; slot < 188; ++slot) {
        bool zero = true;
        for (int s = 0; s < kSpeakers; ++s) zero = zero && (*state.spkcachePreds)[std::size_t(slot * kSpeakers + s)] == 0;
        if (zero && state.spkcache[std::size_t(slot * kDims)] == state.meanSilenceEmbedding[0]) ++silenceSlots;
    }
    EXPECT_GE(silenceSlots, 12);
}

// The first values are 3, 6 and 9, and only the last two frames are silent. The expected mean is
// 7.5; counting the first frame as well would give 6.
TEST(SortformerStateUpdater, SilenceIsAProbabilitySumBelowTheThreshold) {
    const auto config = SortformerConfig::defaultPreset();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    std::vector<float> embeddings(std::size_t(3 * kDims), 0.0f);
    for (int f = 0; f < 3; ++f) embeddings[std::size_t(f * kDims)] = float(f + 1) * 3;
    // Sums 0.2 (not silent), 0.1 and 0.0.
    const std::vector<float> predictions{0.1f, 0.1f, 0, 0, 0.05f, 0.05f, 0, 0, 0, 0, 0, 0};
    // The first frame is meant to sit exactly on 0.2, so the case relies on this float sum being
    // exact.
    ASSERT_EQ(0.1f + 0.1f, 0.2f);
    updater.updateSilenceProfile(state, embeddings, predictions, 3);
    EXPECT_EQ(state.silenceFrameCount, 2);
    EXPECT_FLOAT_EQ(state.meanSilenceEmbedding[0], (6.0f + 9.0f) / 2);
}

TEST(SortformerStateUpdater, ShortArraysFailWithTheirMessages) {
    const auto config = SortformerConfig::defaultPreset();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    auto chunk = chunkFor(state, 0, 6, 7, 0.9f);
    // Cuts both arrays to the given number of values and returns the error text. An update that
    // does not throw yields "no error", which fails the comparison.
    auto failure = [&](std::size_t predictions, std::size_t embeddings) -> std::string {
        try {
            updater.streamingUpdate(state, std::span<const float>(chunk.embeddings).first(embeddings),
                                    std::span<const float>(chunk.predictions).first(predictions), 0, 7);
        } catch (const SortformerError& error) {
            return error.what();
        }
        return "no error";
    };
    // 12 rows hold the 6 chunk frames but only 6 of the 7 look-ahead rows: 13 * 4 = 52 values are
    // needed, 48 are there.
    EXPECT_EQ(failure(12 * kSpeakers, chunk.embeddings.size()),
              "Insufficient preds length: Not enough predictions for tentative predictions in streaming update: 52 > 48");
    // 5 rows do not even cover the chunk's own 6, so the other message is chosen.
    EXPECT_EQ(failure(5 * kSpeakers, chunk.embeddings.size()),
              "Insufficient preds length: Not enough predictions for chunk in streaming update: 24 > 20");
    EXPECT_EQ(state.fifoLength, 0);  // a failed update changes nothing
    SortformerStreamingState queued(config);
    // Two queued frames need 2 * 4 = 8 values. The FIFO check comes first, so its message appears
    // although the chunk's rows are missing too.
    queued.fifoLength = 2;
    queued.fifo.assign(std::size_t(2 * kDims), 0.0f);
    try {
        updater.streamingUpdate(queued, chunk.embeddings, std::span<const float>(chunk.predictions).first(4), 0, 7);
        ADD_FAILURE();
    } catch (const SortformerError& error) {
        EXPECT_EQ(error.errorCase(), SortformerError::Case::insufficientPredsLength);
        EXPECT_STREQ(error.what(), "Insufficient preds length: Not enough predictions for FIFO in streaming update: 8 > 4");
    }
}

TEST(SpeakerCacheCompression, ScoresDiscardsBoostsAndSelects) {
    using namespace speaker_cache;
    // One frame with a single confident speaker scores ln(p) - ln(1 - p) + ln 2 + sum of ln(1 - p_k).
    const std::vector<float> frame{0.9f, 0.0f};
    // 1 - p is held at 0.25 or more, so speaker 0 scores ln 0.9 + ln 2, about 0.59. Speaker 1 is
    // raised to 0.25 and also pays for speaker 0 being active, about -2.08.
    const auto scores = frameScores(frame, 2, 1, 0.25f);
    EXPECT_NEAR(scores[0], std::log(0.9f) + std::log(2.0f) + std::log(0.25f) - std::log(0.25f) + 0, 1e-5);
    EXPECT_NEAR(scores[1], std::log(0.25f) + std::log(2.0f) + std::log(0.25f), 1e-5);

    // A speaker with minPositive positive frames loses its non-positive ones; with fewer it keeps them.
    std::vector<float> predictions{0.9f, 0.9f, 0.9f, 0.9f}, weakScores{1, 1, -1, -1};
    auto discarded = weakScores;
    // Two frames have a positive score. That meets a minimum of 2, so the others are discarded,
    // but not the minimum of 3 used next.
    discardWeakFrames(predictions, discarded, 1, 4, 2);
    EXPECT_TRUE(std::isinf(discarded[2]) && std::isinf(discarded[3]));
    auto kept = weakScores;
    discardWeakFrames(predictions, kept, 1, 4, 3);
    EXPECT_EQ(kept, weakScores);

    // Ties go to the earlier frame.
    std::vector<float> tied{2, 1, 2, 2};
    // Frames 0, 2 and 3 tie at 2, and only two bonuses are given.
    boostTopFrames(tied, 1, 2, 4, 10);
    EXPECT_EQ(tied, (std::vector<float>{12, 1, 12, 2}));

    // Speaker-major, time-ordered picks; the placeholder frame and empty slots disabled.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> grid{5, -inf, 1, 4, 3, 2, inf, inf};  // 4 frames x 2 speakers, last a placeholder
    // Keys are speaker * 4 + frame. The six best are 0, 2, 3, 5, 6 and 7, giving frames 0, 2, 3
    // and 1, 2, 3. Frame 3 is the placeholder, so it becomes index 0 and disabled; frame 2 is kept
    // once for each speaker.
    const auto selection = selectCacheFrames(grid, 2, 4, 6, 1, 99999);
    EXPECT_EQ(selection.indices, (std::vector<int>{0, 2, 0, 1, 2, 0}));
    EXPECT_EQ(selection.disabled, (std::vector<bool>{false, false, true, false, false, true}));
}

}  // namespace
}  // namespace velomir
