#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/ASR/Chunked/testdata/ChunkTestAudio.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using testing::noise;
using testing::processorOver;

using Decision = ChunkProcessor::ChunkStartDecision;
using Geometry = ChunkProcessor::ChunkGeometry;

TEST(ChunkGeometry, WindowStrideAndOverlapPerModelFamily) {
    struct Case {
        const char* name;
        bool usesMel;
        std::optional<AsrModelVersion> version;
        int warmupFrames;
        double overlapSeconds;
        Geometry expected;
    };
    const Case cases[] = {
        {"v3", false, AsrModelVersion::v3, 0, 2.0, {239360, 207360, 0, 0}},
        {"ultra with warm-up", false, AsrModelVersion::ultra, 7, 2.0, {239360, 207360, 0, 8960}},
        {"v2 (mel context)", true, AsrModelVersion::v2, 7, 2.0, {238080, 206080, 1280, 0}},
        {"tdtJa", true, AsrModelVersion::tdtJa, 0, 2.0, {238080, 206080, 1280, 0}},
        {"no models", true, std::nullopt, 0, 2.0, {238080, 206080, 1280, 0}},
        // Overlap is capped at half a chunk and floored to whole frames.
        {"v3, 1.01 s", false, AsrModelVersion::v3, 0, 1.01, {239360, 224000, 0, 0}},
        {"v3, 20 s", false, AsrModelVersion::v3, 0, 20.0, {239360, 120320, 0, 0}},
    };
    for (const Case& c : cases) {
        ChunkProcessor processor;
        processor.noMelWarmupPrefixFrames = c.warmupFrames;
        processor.overlapSeconds = c.overlapSeconds;
        EXPECT_EQ(processor.chunkGeometry(c.usesMel, c.version), c.expected) << c.name;
    }
}

TEST(ChunkGeometry, RegularGridCoversTheAudio) {
    struct Case {
        int64_t total;
        std::vector<Decision> starts;
    };
    const Case cases[] = {
        {0, {{0, false}}},
        {207360, {{0, false}}},
        {207361, {{0, false}, {207360, false}}},
        {500000, {{0, false}, {207360, false}, {414720, false}}},
    };
    for (const Case& c : cases) {
        ChunkProcessor processor;
        processor.totalSamples = c.total;
        EXPECT_EQ(processor.regularChunkStarts(207360), c.starts) << c.total;
    }
}

TEST(ChunkStarts, QuietPointSearch) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<Decision> starts;
    };
    // Noise with two equally silent stretches around frames 150 and 170: the earlier wins.
    std::vector<float> twoDips = noise(500000, 0.1f);
    for (int64_t frame : {150, 170})
        std::fill(twoDips.begin() + frame * 1280 - 1280, twoDips.begin() + frame * 1280 + 1280, 0.0f);
    const Case cases[] = {
        // Every energy and the median are 0: the earliest candidate of the wide window.
        {"digital silence", std::vector<float>(500000, 0.0f),
         {{0, false}, {143360, false}, {350720, false}}},
        // Nothing is quieter than the rest: the nominal stride positions.
        {"even noise", noise(500000, 0.1f), {{0, false}, {207360, false}, {414720, false}}},
        {"two equal dips", twoDips, {{0, false}, {192000, false}, {414720, false}}},
    };
    for (const Case& c : cases) {
        const ChunkProcessor processor = processorOver(c.samples);
        EXPECT_EQ(processor.quietChunkStarts(239360, 207360, false), c.starts) << c.name;
    }
}

// The piece after one from frame 162 (87 frames, 25 of them shared): at frame 224, or at the
// quietest frame of 199-243 (up to the overlap earlier, up to the chunks' least overlap of 6 frames
// before the piece's end) where it stands out, of a pause's silent frames the one nearest 224; a
// frame's energy is read a frame either side.
TEST(ChunkStarts, APieceStartsAtAPauseNearItsPlace) {
    struct Case {
        const char* name;
        std::optional<int64_t> pauseFrom;  // five silent frames from here in even noise
        int64_t startFrame;
    };
    const Case cases[] = {
        {"no pause", std::nullopt, 224},
        {"a pause before the place", 210, 214},
        {"a pause after it, within the least overlap", 235, 236},
        {"a pause in the last 6 frames of the piece before", 245, 224},
        {"a pause before the search", 190, 224},
    };
    for (const Case& c : cases) {
        std::vector<float> samples = noise(400000, 0.05f);
        if (c.pauseFrom)
            std::fill(samples.begin() + *c.pauseFrom * 1280, samples.begin() + (*c.pauseFrom + 5) * 1280, 0.0f);
        const ChunkProcessor processor = processorOver(std::move(samples));
        EXPECT_EQ(processor.quietPieceStart(162 * 1280, 87 * 1280, 25 * 1280), c.startFrame * 1280) << c.name;
    }
}

TEST(ChunkStarts, WarmupFollowsSpeechAfterTheQuietPoint) {
    // A silent stretch at frame 170 with speech right after it: the chunk gets a warm-up.
    std::vector<float> samples(500000, 0.0f);
    const std::vector<float> loud = noise(500000, 0.1f);
    std::copy(loud.begin() + 170 * 1280 + 1280, loud.end(), samples.begin() + 170 * 1280 + 1280);
    std::copy(loud.begin(), loud.begin() + 169 * 1280, samples.begin());
    const ChunkProcessor processor = processorOver(samples);
    const auto starts = processor.quietChunkStarts(239360, 207360, true);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1], (Decision{170 * 1280, true}));
    EXPECT_TRUE(processor.speechFollows(170 * 1280));
}

TEST(ChunkStarts, SpeechAfterAPointAndTheLastSound) {
    std::vector<float> samples(20000, 0.0f);
    std::fill(samples.begin() + 4000, samples.begin() + 4320, 0.01f);
    std::fill(samples.begin() + 15000, samples.begin() + 15001, 0.5f);
    const ChunkProcessor processor = processorOver(samples);
    struct Case {
        int64_t position;
        bool speech;
    };
    for (const Case& c : {Case{1000, true}, Case{600, false}, Case{8000, false},
                          Case{19000, true}, Case{20000, true}})
        EXPECT_EQ(processor.speechFollows(c.position), c.speech) << c.position;
    // Frames are aligned to the end: [14880, 16160) holds the last sound.
    EXPECT_EQ(processor.lastSoundEnd(), 16160);
    EXPECT_EQ(processorOver(std::vector<float>(5000, 0.0f)).lastSoundEnd(), 5000);
}

}  // namespace
}  // namespace velomir
