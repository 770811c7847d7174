/*
 * Checks how a chunk task becomes a decode request and how the decoder's answer becomes tokens,
 * with a scripted recognizer in place of a model. The script records the calls it receives, so the
 * tests compare requests field by field and count calls to show when nothing was decoded. The last
 * test goes through decodeChunkAt over a real sample source and checks which audio was read.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Velomir/ASR/Chunked/testdata/ScriptedRecognizer.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using testing::RecognizerScript;
using testing::ScriptedRecognizer;

// The request fields under test, gathered into one value so that a single comparison covers them
// all.
struct Request {
    int unpaddedLength, actualAudioFrames, contextFrameAdjustment, globalFrameOffset;
    std::optional<int> emitFromFrame, startFrame;
    bool isLastChunk;
    bool operator==(const Request&) const = default;
};

// An unset length or frame count becomes -1, which no case expects, so it shows up as a mismatch.
// The optional emit and start frames stay optional, because being unset is itself an expected
// result.
Request requestOf(const testing::ScriptedCall& call) {
    const ChunkDecodeRequest& r = call.request;
    return {r.unpaddedLength.value_or(-1), r.actualAudioFrames.value_or(-1), r.contextFrameAdjustment,
            r.globalFrameOffset, r.emitFromFrame, r.startFrame, r.isLastChunk};
}

TEST(ChunkWorker, DecodeRequestOfAChunkTask) {
    struct Case {
        const char* name;
        size_t samples;
        int64_t leadingContext, globalStart;
        std::optional<int> emitFrom;
        bool last;
        Request request;
    };
    // Frame counts round up: 100000 / 1280 = 78.1 gives 79. With mel context the offset is that of
    // the chunk's own start, 207360 / 1280 = 162, and the extra frame appears only in the
    // adjustment. With a warm-up prefix the offset is the prefix's first frame, 81920 / 1280 = 64,
    // the emit frame 161 marks where the chunk proper begins, and the start frame is set to 0.
    const Case cases[] = {
        {"short chunk", 100000, 0, 0, std::nullopt, true,
         {100000, 79, 0, 0, std::nullopt, std::nullopt, true}},
        {"mel context", 239360, 1280, 207360, std::nullopt, false,
         {239360, 186, 1, 162, std::nullopt, std::nullopt, false}},
        {"warm-up prefix", 238080, 0, 81920, 161, true, {238080, 186, 0, 64, 161, 0, true}},
    };
    for (const Case& c : cases) {
        auto script = std::make_shared<RecognizerScript>();
        ScriptedRecognizer recognizer(script);
        ChunkProcessor::ChunkTask task;
        task.samples.assign(c.samples, 0.25f);
        task.leadingContextSamples = c.leadingContext;
        task.globalStartSample = c.globalStart;
        task.emitFromFrame = c.emitFrom;
        task.isLastChunk = c.last;
        // Arbitrary nonzero values, so a result that did not carry them over would differ.
        task.index = 3;
        task.workerIndex = 2;
        const auto result = ChunkProcessor::transcribeChunkTask(task, recognizer);
        EXPECT_EQ(result.index, 3) << c.name;
        EXPECT_EQ(result.workerIndex, 2) << c.name;
        // An assertion, not an expectation, since the next lines index the first call.
        ASSERT_EQ(script->calls.size(), 1u) << c.name;
        // Each case is shorter than the window, so the recognizer receives 240000 samples whatever
        // the unpadded length.
        EXPECT_EQ(script->calls[0].sampleCount, 240000u) << c.name;
        EXPECT_EQ(requestOf(script->calls[0]), c.request) << c.name;
    }
}

// The task's sample list stays empty; the result must still carry both indices.
TEST(ChunkWorker, EmptyChunkMakesNoModelCall) {
    auto script = std::make_shared<RecognizerScript>();
    ScriptedRecognizer recognizer(script);
    ChunkProcessor::ChunkTask task;
    task.index = 5;
    task.workerIndex = 1;
    const auto result = ChunkProcessor::transcribeChunkTask(task, recognizer);
    EXPECT_EQ(result.index, 5);
    EXPECT_EQ(result.workerIndex, 1);
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_TRUE(script->calls.empty());
}

TEST(ChunkWorker, DecoderArraysBecomeChunkTokens) {
    struct Case {
        const char* name;
        std::vector<int> ids, timestamps;
        std::vector<float> confidences;
        std::vector<int> durations;
        int encoderFrames;
        std::vector<ChunkToken> tokens;
        bool misaligned = false;
    };
    // Durations of the wrong count cost only the durations, which all become 0, even for the token
    // that had one. Wrong counts of confidences or timestamps fail the whole decode, and zero
    // encoder frames drop tokens whose arrays agree.
    const Case cases[] = {
        {"aligned", {7, 8}, {10, 12}, {0.5f, 0.75f}, {2, 3}, 100, {{7, 10, 0.5f, 2}, {8, 12, 0.75f, 3}}},
        {"durations of another count", {7, 8}, {10, 12}, {0.5f, 0.75f}, {2}, 100,
         {{7, 10, 0.5f, 0}, {8, 12, 0.75f, 0}}},
        {"no encoder frames", {7, 8}, {10, 12}, {0.5f, 0.75f}, {2, 3}, 0, {}},
        {"confidences of another count", {7, 8}, {10, 12}, {0.5f}, {2, 3}, 100, {}, true},
        {"timestamps of another count", {7, 8}, {10}, {0.5f, 0.75f}, {2, 3}, 100, {}, true},
    };
    for (const Case& c : cases) {
        auto script = std::make_shared<RecognizerScript>();
        script->answer = [&](const ChunkDecodeRequest&) {
            ChunkDecodeResult result;
            result.hypothesis.ySequence = c.ids;
            result.hypothesis.timestamps = c.timestamps;
            result.hypothesis.tokenConfidences = c.confidences;
            result.hypothesis.tokenDurations = c.durations;
            result.encoderFrameCount = c.encoderFrames;
            return result;
        };
        ScriptedRecognizer recognizer(script);
        ChunkProcessor::ChunkTask task;
        // The samples matter only in being present: an empty task would return before the scripted
        // answer is asked for.
        task.samples.assign(5000, 0.1f);
        if (c.misaligned) {
            try {
                ChunkProcessor::transcribeChunkTask(task, recognizer);
                // Records the failure without leaving the loop, so the remaining cases still run.
                ADD_FAILURE() << c.name << ": no error";
            } catch (const ASRError& error) {
                EXPECT_EQ(error.message(), "Token, timestamp, and confidence arrays are misaligned");
            }
        } else {
            EXPECT_EQ(ChunkProcessor::transcribeChunkTask(task, recognizer).tokens, c.tokens) << c.name;
        }
    }
}

TEST(ChunkWorker, DecodeFromAStartFillsTheLastWindow) {
    ChunkProcessor processor;
    // Set by hand, so it has to match the length of the source given below.
    processor.totalSamples = 300000;
    std::vector<float> samples(300000);
    // A ramp that repeats every 1000 samples, so the first sample tells where a read began: 0.44
    // at 61440, but 0.36 at the unextended start 207360.
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = float(k % 1000) / 1000.0f;
    processor.sampleSource = std::make_shared<const ArrayAudioSampleSource>(samples);
    auto script = std::make_shared<RecognizerScript>();
    ScriptedRecognizer recognizer(script);

    // Remaining 92640 samples: 114 frames of covered audio are decoded again before the start.
    processor.decodeChunkAt(207360, 0, 239360, 300000, recognizer, 2, 240000, std::nullopt);
    ASSERT_EQ(script->calls.size(), 1u);
    // The prefix of 114 * 1280 = 145920 samples moves the read back to 61440, frame 48. From there
    // to 300000 are 238560 samples, or 187 frames rounded up, and tokens count from frame 162.
    EXPECT_EQ(requestOf(script->calls[0]), (Request{238560, 187, 0, 48, 162, 0, true}));
    EXPECT_FLOAT_EQ(script->calls[0].firstSample, samples[61440]);

    // Sound ending at 280000 with silence after it: the chunk that reaches that end is decoded
    // as the last window (nothing later decodes its final frames).
    processor.decodeChunkAt(207360, 0, 239360, 280000, recognizer, 2, 240000, std::nullopt);
    // Here 72640 samples remain, so the prefix grows to 130 frames and the chunk ends at 280320.
    // That is before the end of the audio but past 280000, which makes it the last window.
    ASSERT_EQ(script->calls.size(), 2u);
    EXPECT_TRUE(script->calls[1].request.isLastChunk);

    // A start at or past the end of audible audio decodes nothing.
    EXPECT_TRUE(processor.decodeChunkAt(250000, 0, 239360, 250000, recognizer, 2, 240000,
                                        std::nullopt).empty());
    // The count is unchanged, so the empty result came without a model call.
    EXPECT_EQ(script->calls.size(), 2u);
}

}  // namespace
}  // namespace velomir
