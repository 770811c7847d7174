/*
 * Pins down which model file and chunk length a variant name leads to, the lengths and durations
 * derived from a configuration, and the buffer sizes of a fresh streaming state.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Config.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3State.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(Nemotron3Config, VariantNamesGiveTheirModelFiles) {
    struct Case {
        const char* name;
        std::optional<std::string> path;  // graph folder / model file
        int chunkLen = 0;
    };
    // Rows without a path expect no configuration, and their chunk length is not compared. They
    // cover a doubled suffix, wrong case, a trailing space, a suffix with nothing before it, a
    // similar but unknown suffix and the empty name.
    const Case cases[] = {
        {"low", "monolithic/v2/Nemotron3Diarizer_low.mlmodelc", 9},
        {"fast128", "monolithic/v2/Nemotron3Diarizer_fast128.mlmodelc", 128},
        {"fast32-int8", "monolithic/v2/Nemotron3Diarizer_fast32_int8.mlmodelc", 32},
        {"fast32-split", "split/Nemotron3Diarizer_s32_split.mlmodelc", 32},
        {"c128-split-int8", "split/Nemotron3Diarizer_c128_split_int8.mlmodelc", 128},
        {"c256-split", "split/Nemotron3Diarizer_c256_split.mlmodelc", 256},
        {"low-int8-int8", std::nullopt},
        {"c128-split-w8a8-int8", "split/Nemotron3Diarizer_c128_split_w8a8_int8.mlmodelc", 128},
        {"Fast", std::nullopt},
        {"fast ", std::nullopt},
        {"-int8", std::nullopt},
        {"fast-int9", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto config = Nemotron3Config::fromVariant(c.name);
        // Fatal on a mismatch, because the lines below dereference both optionals.
        ASSERT_EQ(config.has_value(), c.path.has_value());
        if (!config) continue;
        EXPECT_EQ(config->graphFolder() + "/" + config->modelFileName, *c.path);
        EXPECT_EQ(config->chunkLen, c.chunkLen);
    }
}

TEST(Nemotron3Config, QuantizedVariantsDifferOnlyInTheFileAndSplitOnesInTheirGeometry) {
    auto quantized = *Nemotron3Config::fromVariant("fast32-int8");
    // The inequality shows that the suffix changed something; equality after restoring the file
    // name shows that it changed nothing else.
    EXPECT_NE(quantized, Nemotron3Config::fast32());
    quantized.modelFileName = Nemotron3Config::fast32().modelFileName;
    EXPECT_EQ(quantized, Nemotron3Config::fast32());

    const auto split = *Nemotron3Config::fromVariant("fast32-split");
    EXPECT_TRUE(split.splitGraph);
    EXPECT_EQ(split.chunkRightContext, 4);
    EXPECT_EQ(split.fifoLen, 40);
    EXPECT_EQ(split.spkcacheUpdatePeriod, 40);
    // Cache 264 + FIFO 40 + chunk frames (0 + 32 + 4) = 340.
    EXPECT_EQ(split.totalFrames(), 340);

    const auto fast128 = Nemotron3Config::fast128();
    // Latency counts the chunk and its right context: (128 + 4) * 8 * 0.01 = 10.56 s. The chunk
    // alone lasts 128 * 8 * 0.01 = 10.24 s. Likewise (340 + 40) * 0.08 = 30.4 and (3 + 1) * 0.08 =
    // 0.32.
    EXPECT_DOUBLE_EQ(fast128.latencySeconds(), 10.56);
    EXPECT_DOUBLE_EQ(fast128.chunkDurationSeconds(), 10.24);
    EXPECT_DOUBLE_EQ(Nemotron3Config::offline().latencySeconds(), 30.4);
    EXPECT_DOUBLE_EQ(Nemotron3Config::ultra().latencySeconds(), 0.32);
}

TEST(Nemotron3Config, AFreshStateIsZeroAtFullCapacity) {
    const Nemotron3StreamingState state(Nemotron3Config::low());
    // Cache and FIFO are both 264 frames long here: 264 * 512 = 135168 embedding values and 264 *
    // 8 = 2112 predictions. The buffers have their full size from the start, while the length
    // fields count the frames in use.
    EXPECT_EQ(state.spkcache.size(), 135168u);
    EXPECT_EQ(state.spkcachePreds.size(), 2112u);
    EXPECT_EQ(state.fifo.size(), 135168u);
    EXPECT_EQ(state.fifoPreds.size(), 2112u);
    for (const auto* buffer : {&state.spkcache, &state.spkcachePreds, &state.fifo, &state.fifoPreds})
        EXPECT_TRUE(std::all_of(buffer->begin(), buffer->end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(state.spkcacheLength, 0);
    EXPECT_EQ(state.fifoLength, 0);
    EXPECT_FALSE(state.spkcacheCompressed);
}

}  // namespace
}  // namespace velomir
