/*
 * Runs streamingUpdate and inputNeeds on made-up model outputs and checks what they leave in the
 * speaker cache, the FIFO and the returned 10 ms rows. The helpers give stored frames, packed rows
 * and chunk embeddings recognisable values, so an expected number tells which frame ended up
 * where. Packed rows run cache first, then FIFO, then chunk, and the expected row numbers follow
 * from that order.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3StateUpdater.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

constexpr std::size_t S = 8, D = 512, U = 8;

// A model call's outputs for `rows` packed rows: row r's predictions are `probability(r)` in
// every slot, its 10 ms rows the same; the chunk embeddings' row i is 1000 + i in every value.
struct Outputs {
    std::vector<float> predictions, highRes, embeddings;
};
Outputs outputs(std::size_t rows, std::size_t chunkFrames, float (*probability)(std::size_t)) {
    Outputs out;
    for (std::size_t r = 0; r < rows; ++r) {
        out.predictions.insert(out.predictions.end(), S, probability(r));
        out.highRes.insert(out.highRes.end(), S * U, probability(r));
    }
    for (std::size_t i = 0; i < chunkFrames; ++i) out.embeddings.insert(out.embeddings.end(), D, 1000.0f + float(i));
    return out;
}

// Gives each row its own probability, so row 20 can be recognised as 0.020 wherever it is copied.
float rowNumber(std::size_t r) { return float(r) / 1000; }

// Cached frame i holds i and queued frame i holds 500 + i, so together with the chunk's 1000 + i
// the three sources stay apart as long as fewer than 500 frames are cached or queued. The values
// go straight into the buffers the constructor made, so both counts must fit them.
Nemotron3StreamingState stateWith(const Nemotron3Config& config, int cached, int queued) {
    Nemotron3StreamingState state(config);
    for (std::size_t i = 0; i < std::size_t(cached) * D; ++i) state.spkcache[i] = float(i / D);
    for (std::size_t i = 0; i < std::size_t(queued) * D; ++i) state.fifo[i] = 500.0f + float(i / D);
    state.spkcacheLength = cached;
    state.fifoLength = queued;
    return state;
}

TEST(Nemotron3StateUpdater, AppendsTheCoreToTheFifoUntilItOverflows) {
    const auto config = Nemotron3Config::fast();  // FIFO 40, period 40, chunk 9 + 4
    const Nemotron3StateUpdater updater(config, std::vector<float>(D, -1.0f));
    auto state = stateWith(config, 0, 20);
    // With no left context and 4 frames of right context, the core is 13 - 4 = 9 frames; 20 + 9 =
    // 29 still fits in the FIFO.
    const auto out = outputs(20 + 13, 13, rowNumber);
    const auto result = updater.streamingUpdate(state, out.embeddings, 13, out.predictions, out.highRes, 0, 4);
    EXPECT_EQ(state.fifoLength, 29);
    EXPECT_EQ(state.spkcacheLength, 0);
    EXPECT_EQ(state.fifo[19 * D], 519.0f);
    EXPECT_EQ(state.fifo[20 * D], 1000.0f);
    EXPECT_EQ(state.fifo[28 * D], 1008.0f);
    // Chunk frame 9 is right context: were it appended as well, 1009 would stand here.
    EXPECT_EQ(state.fifo[29 * D], 0.0f);
    // The model's fresh FIFO predictions replace the stored ones.
    EXPECT_FLOAT_EQ(state.fifoPreds[0], rowNumber(0));
    EXPECT_FLOAT_EQ(state.fifoPreds[20 * S], rowNumber(20));
    // The result: the core's 10 ms rows, 8 per core frame, after the FIFO rows.
    ASSERT_EQ(result.frameCount, 72);
    EXPECT_EQ(result.probabilities.size(), 72 * S);
    EXPECT_FLOAT_EQ(result.probabilities.front(), rowNumber(20));
    EXPECT_FLOAT_EQ(result.probabilities.back(), rowNumber(28));
}

TEST(Nemotron3StateUpdater, PopsAtLeastTheUpdatePeriodIntoTheCache) {
    const auto config = Nemotron3Config::low();  // FIFO 264, period 222
    const Nemotron3StateUpdater updater(config, std::vector<float>(D, -1.0f));
    struct Case {
        int fifo, chunkLength;
        int fifoAfter, cacheAfter;
    };
    // Each case adds 9 core frames: 255 + 9 = 264 just fits, 260 + 9 = 269 pops 222 and leaves 47,
    // and 264 + 9 = 273 leaves 51.
    for (const Case c : {Case{255, 13, 264, 0}, Case{260, 13, 47, 222}, Case{264, 13, 51, 222}}) {
        SCOPED_TRACE(c.fifo);
        auto state = stateWith(config, 10, c.fifo);
        const auto out = outputs(std::size_t(10 + c.fifo + 13), 13, rowNumber);
        updater.streamingUpdate(state, out.embeddings, c.chunkLength, out.predictions, out.highRes, 0, 4);
        EXPECT_EQ(state.fifoLength, c.fifoAfter);
        EXPECT_EQ(state.spkcacheLength, 10 + c.cacheAfter);
        if (c.cacheAfter == 0) continue;
        EXPECT_EQ(state.spkcache[10 * D], 500.0f);  // the FIFO's oldest frame follows the cache
        // Rows 0 to 9 of the packed predictions belong to the cache, so the oldest FIFO frame has
        // row 10.
        EXPECT_FLOAT_EQ(state.spkcachePreds[10 * S], rowNumber(10));
        EXPECT_FALSE(state.spkcacheCompressed);
    }
}

TEST(Nemotron3StateUpdater, AChunkWithoutCoreMovesTheWholeFifo) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(D, -1.0f));
    auto state = stateWith(config, 5, 12);
    const auto out = outputs(5 + 12, 13, rowNumber);
    // A chunk length of 0 leaves no core although 13 embeddings are passed.
    const auto result = updater.streamingUpdate(state, out.embeddings, 0, out.predictions, out.highRes, 0, 4);
    EXPECT_EQ(result.frameCount, 0);
    EXPECT_TRUE(result.probabilities.empty());
    EXPECT_EQ(state.fifoLength, 0);
    EXPECT_EQ(state.spkcacheLength, 17);
    // The queued frames held 500 and more, so zeros show that the buffer itself was cleared and
    // not just its length.
    EXPECT_TRUE(std::all_of(state.fifo.begin(), state.fifo.end(), [](float v) { return v == 0.0f; }));
}

// Slot 0 speaks on even rows, slot 1 on odd ones.
float alternating(std::size_t r) { return r % 2 == 0 ? 0.9f : 0.1f; }

TEST(Nemotron3StateUpdater, CompressesAnOverflowingCacheKeepingSilenceSlots) {
    const auto config = Nemotron3Config::fast();  // cache 264, FIFO 40, period 40
    const std::vector<float> silence(D, -7.0f);
    const Nemotron3StateUpdater updater(config, silence);
    auto state = stateWith(config, 260, 40);
    const auto out = outputs(260 + 40 + 13, 13, alternating);
    // 40 + 9 = 49 overflows the FIFO, so 40 frames move on and 9 stay; the cache would reach 300,
    // above its 264, and has to be compressed.
    updater.streamingUpdate(state, out.embeddings, 13, out.predictions, out.highRes, 0, 4);
    EXPECT_TRUE(state.spkcacheCompressed);
    EXPECT_EQ(state.spkcacheLength, 264);
    EXPECT_EQ(state.fifoLength, 9);
    int silent = 0;
    for (std::size_t row = 0; row < 264; ++row) {
        // No cached, queued or chunk frame holds -7, so this value marks a row filled with the
        // silence embedding.
        if (state.spkcache[row * D] != -7.0f) continue;
        ++silent;
        for (std::size_t s = 0; s < S; ++s) EXPECT_EQ(state.spkcachePreds[row * S + s], 0.0f);
    }
    EXPECT_GE(silent, 8);
    // Every slot's probability is the same, so the kept rows carry their fresh predictions.
    EXPECT_TRUE(std::any_of(state.spkcachePreds.begin(), state.spkcachePreds.end(), [](float p) { return p == 0.9f; }));

    // Later compressions score the stored predictions, not the model's fresh cache rows.
    auto again = state;
    // A full FIFO makes the next 9 core frames overflow it and forces a second compression. The
    // model now answers 0.1 everywhere, so a 0.9 found afterwards can only come from the stored
    // predictions.
    again.fifoLength = 40;
    const auto quiet = outputs(264 + 40 + 13, 13, [](std::size_t) { return 0.1f; });
    updater.streamingUpdate(again, quiet.embeddings, 13, quiet.predictions, quiet.highRes, 0, 4);
    std::size_t keptFromCache = 0;
    for (std::size_t row = 0; row < 264; ++row)
        if (again.spkcachePreds[row * S] == 0.9f) ++keptFromCache;
    EXPECT_GT(keptFromCache, 0u);
}

TEST(Nemotron3StateUpdater, ShortOutputsLeaveTheStateAlone) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(D, 0.0f));
    auto state = stateWith(config, 3, 4);
    // The rows needed end with the core: the 4 right-context frames count neither in the
    // predictions nor in the embeddings.
    const auto needs = updater.inputNeeds(state, 13, 0, 4);
    EXPECT_EQ(needs.predictions, (3 + 4 + 9) * S);
    EXPECT_EQ(needs.highResPredictions, (3 + 4 + 9) * S * U);
    EXPECT_EQ(needs.chunkEmbeddings, 9 * D);
    const auto before = state;
    auto out = outputs(3 + 4 + 9, 9, rowNumber);
    // Only the 10 ms predictions are short, by a single value; the other two arrays hold exactly
    // what inputNeeds asks for.
    out.highRes.pop_back();
    const auto result = updater.streamingUpdate(state, out.embeddings, 13, out.predictions, out.highRes, 0, 4);
    EXPECT_EQ(result.frameCount, 0);
    EXPECT_EQ(state, before);
}

}  // namespace
}  // namespace velomir
