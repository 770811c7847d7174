/*
 * Runs the streaming diarizer on scripted models, so that expected times, masks and ids can be
 * worked out by hand. A test marks frames of a slot as speaking, sends samples through a manager,
 * then compares the segments and reads back what the models were given. The script answers each
 * chunk with the same activity whatever its samples hold, so one speak() call yields a segment per
 * chunk. Script, speaker database and progress list last as long as the fixture, so state carries
 * over between runs on it.
 */
#include "Velomir/Diarization/Streaming/DiarizerManager.hpp"

#include "Velomir/Diarization/Streaming/EmbeddingExtractor.hpp"
#include "Velomir/Diarization/Streaming/testdata/ScriptedDiarizerModels.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include <gtest/gtest.h>
#include <numeric>

namespace velomir {
namespace {

using testmodels::ScriptedDiarizer;

struct SegmentSpan {
    std::string speaker;
    float start, end;
};

std::vector<SegmentSpan> segmentSpans(const DiarizationResult& result) {
    std::vector<SegmentSpan> out;
    for (const auto& s : result.segments) out.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds});
    return out;
}

void expectSpans(const DiarizationResult& result, const std::vector<SegmentSpan>& expected) {
    const auto got = segmentSpans(result);
    // ASSERT_EQ returns from this helper only: it keeps the loop inside both vectors, while the
    // calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].speaker, expected[i].speaker) << "segment " << i;
        EXPECT_FLOAT_EQ(got[i].start, expected[i].start) << "segment " << i;
        EXPECT_FLOAT_EQ(got[i].end, expected[i].end) << "segment " << i;
    }
}

// Turns a refusal into its message. It catches DiarizerError alone: an error of another type
// leaves the helper and fails the test.
std::string diarizerFailure(DiarizerManager& manager, std::vector<float> samples = std::vector<float>(16000, 0.1f)) {
    try {
        manager.diarize(samples);
    } catch (const DiarizerError& error) {
        return error.what();
    }
    return "no failure";
}

struct ScriptedManager {
    // Declared before the manager, so it is built first and destroyed last; the constructor body
    // takes the models from it.
    ScriptedDiarizer script;
    DiarizerManager manager;
    std::vector<double> progress;
    explicit ScriptedManager(DiarizerConfig config = DiarizerConfig::defaults()) : manager(config) {
        manager.initialize(script.models());
    }
    DiarizationResult run(std::size_t sampleCount, std::int64_t sampleRate = 16000, double startTime = 0) {
        std::vector<float> samples(sampleCount);
        // Sample i holds i + 1, so a value seen by a model tells where its chunk began, and 0 can
        // only be padding. Floats hold whole numbers exactly up to 16,777,216, far beyond the
        // 400,000 used here.
        std::iota(samples.begin(), samples.end(), 1.0f);
        return manager.diarize(samples, sampleRate, [this](double f) { progress.push_back(f); }, startTime);
    }
};

TEST(DiarizerChunkAnalysis, ASlotAloneBecomesANewSpeakersSegment) {
    ScriptedManager f;
    // The end is exclusive: frames 100 to 399 run from 100 * 0.016875 = 1.6875 s to 400 * 0.016875
    // = 6.75 s, which is 300 frames or 5.0625 s of speech.
    f.script.speak(0, 100, 400);
    const auto result = f.run(160000);
    expectSpans(result, {{"1", 1.6875f, 6.75f}});
    EXPECT_FLOAT_EQ(result.segments[0].qualityScore, 0.5f);  // all 300 frames, norm 5 of 10
    EXPECT_EQ(result.segments[0].embedding[100], 5);
    const auto speaker = f.manager.speakerManager().getSpeaker("1");
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->name, "Speaker 1");
    EXPECT_FLOAT_EQ(speaker->duration, 5.0625f);
    // The mask weighs the slot's frames only.
    ASSERT_EQ(f.script.masksSeen.size(), 1u);
    EXPECT_EQ(std::accumulate(f.script.masksSeen[0].begin(), f.script.masksSeen[0].end(), 0.0f), 300);
    EXPECT_FALSE(result.speakerDatabase);
    EXPECT_FALSE(result.timings);
    EXPECT_FALSE(result.chunkEmbeddings);
}

TEST(DiarizerChunkAnalysis, SlotsWithTooLittleSpeechFoundNobody) {
    struct Case {
        std::size_t frames;
        std::size_t embeddingRuns;
        const char* logged;
    };
    // 8 frames do not reach the embedding model. 10 do, yet SpeakerManager logs nothing; 11 reach
    // its length check, which turns them down at 11 * 0.016875 = 0.185625 s.
    for (const Case& c : {Case{8, 0, nullptr}, Case{10, 1, nullptr},
                          Case{11, 1, "Audio segment too short (0.185625s) to create new speaker"}}) {
        ScriptedManager f;
        testing::LogCapture log("SpeakerManager");
        f.script.speak(0, 200, 200 + c.frames);
        EXPECT_TRUE(f.run(160000).segments.empty()) << c.frames;
        EXPECT_EQ(f.script.masksSeen.size(), c.embeddingRuns) << c.frames;
        EXPECT_EQ(f.manager.speakerManager().speakerCount(), 0u);
        const auto messages = log.messages();
        if (c.logged) EXPECT_EQ(messages, std::vector<std::string>{c.logged}) << c.frames;
        else EXPECT_TRUE(messages.empty()) << c.frames;
    }
}

TEST(DiarizerChunkAnalysis, OverlapWeighsNothingAndSegmentsSortInSlotOrder) {
    ScriptedManager f;
    // Slots 0 and 1 together in frames 0-79, slot 0 alone to 299, slot 1 alone from 300 to the
    // end; slot 2 only ever speaks over slot 0.
    f.script.speak(0, 0, 300);
    f.script.speak(1, 0, 80);
    // The second stretch covers frames 300 to 588, the last of the window's 589, so slot 1 has 80
    // + 289 = 369 active frames.
    f.script.speak(1, 300, 589);
    f.script.speak(2, 150, 170);
    const auto result = f.run(160000);
    // Slot 2's embedding came from no frame: zeros, no speaker.
    expectSpans(result, {{"1", 0, 5.0625f}, {"2", 0, 1.35f}, {"2", 5.0625f, 9.939375f}});
    // Slot 1 has 369 active frames over two segments: its score counts all of them.
    EXPECT_FLOAT_EQ(result.segments[1].qualityScore, 369.0f / 80 * 0.5f);
    EXPECT_FLOAT_EQ(result.segments[2].qualityScore, 369.0f / 289 * 0.5f);
    ASSERT_EQ(f.script.masksSeen.size(), 2u);  // slots 0 and 1; slot 2 had no clean frame
    // Frame 0 is shared with slot 1 and frame 160 with slot 2; frame 80 is the first where slot 0
    // speaks alone.
    EXPECT_EQ(f.script.masksSeen[0][0], 0);    // overlapping frames weigh nothing
    EXPECT_EQ(f.script.masksSeen[0][80], 1);
    EXPECT_EQ(f.script.masksSeen[0][160], 0);
    EXPECT_EQ(f.manager.speakerManager().speakerCount(), 2u);
}

TEST(DiarizerChunkAnalysis, RefusesToRunWithoutAnEmbeddingExtractor) {
    ScriptedManager f;
    // The models stay loaded, so isInitialized() remains true; the missing extractor is what stops
    // the run.
    f.manager.setEmbeddingExtractor(nullptr);
    EXPECT_EQ(diarizerFailure(f.manager), "Diarization system not initialized. Call initialize() first.");
    EXPECT_EQ(f.script.audioSeen.size(), 1u);  // after the segmentation
}

TEST(DiarizerManager, NeedsModels) {
    ScriptedDiarizer script;
    DiarizerManager manager;
    EXPECT_FALSE(manager.isInitialized());
    EXPECT_EQ(diarizerFailure(manager), "Diarization system not initialized. Call initialize() first.");
    EXPECT_THROW(manager.extractSpeakerEmbedding(std::vector<float>(16000, 0.1f)), DiarizerError);
    manager.initialize(script.models());
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_EQ(diarizerFailure(manager), "no failure");
    manager.cleanup();
    EXPECT_EQ(diarizerFailure(manager), "Diarization system not initialized. Call initialize() first.");
    EXPECT_TRUE(manager.embeddingExtractor());  // kept
    // Counts the one run between initialize() and cleanup(): the refusals before and after it
    // never reached the segmentation model.
    EXPECT_EQ(script.audioSeen.size(), 1u);
}

TEST(DiarizerManager, CutsChunksOfWholeSecondsAndKeepsSpeakersAcrossThem) {
    ScriptedManager f;
    f.script.speak(0, 100, 400);
    const auto result = f.run(400000);  // 25 s: 10, 10 and 5 s
    // Chunk offsets of 0, 10 and 20 s are added to the same scripted frames. The last end, 26.75
    // s, falls in the padding after 25 s, where the script speaks regardless of the samples.
    expectSpans(result, {{"1", 1.6875f, 6.75f}, {"1", 11.6875f, 16.75f}, {"1", 21.6875f, 26.75f}});
    EXPECT_EQ(f.progress, (std::vector<double>{0.4, 0.8, 1.0, 1.0}));
    // The last chunk reaches both models as its 80,000 samples followed by zeros.
    ASSERT_EQ(f.script.audioSeen.size(), 3u);
    const auto& last = f.script.audioSeen[2];
    EXPECT_EQ(last[0], 320001);
    EXPECT_EQ(last[79999], 400000);
    EXPECT_EQ(last[80000], 0);
    EXPECT_EQ(f.script.waveformsSeen[2][80000], 0);

    // A second call finds the same voice under the same id, its times shifted by the start.
    f.progress.clear();
    // 30 + 1.6875 = 31.6875 and 30 + 6.75 = 36.75. A failed match would found "2" and raise the
    // speaker count.
    expectSpans(f.run(160000, 16000, 30), {{"1", 31.6875f, 36.75f}});
    EXPECT_EQ(f.manager.speakerManager().speakerCount(), 1u);
}

TEST(DiarizerManager, ChunksFollowTheSampleRateButTheModelsKeepTheirWindow) {
    ScriptedManager f;
    f.script.speak(0, 100, 400);
    // Ten seconds at 8 kHz are 80,000 samples, so the second chunk begins with the value 80,001
    // and zeros follow its samples in the window. Segment times come from frame positions, so they
    // equal those at 16 kHz.
    const auto result = f.run(160000, 8000);  // 20 s at 8 kHz
    expectSpans(result, {{"1", 1.6875f, 6.75f}, {"1", 11.6875f, 16.75f}});
    ASSERT_EQ(f.script.audioSeen.size(), 2u);
    EXPECT_EQ(f.script.audioSeen[1][0], 80001);
    EXPECT_EQ(f.script.audioSeen[1][80000], 0);
}

TEST(DiarizerManager, ChunkSettingsAreCheckedBeforeAnyChunk) {
    DiarizerConfig config;
    // An overlap as long as the chunk makes the step 10 - 10 = 0, which would never advance.
    config.chunkOverlap = 10;
    ScriptedManager refused(config);
    EXPECT_EQ(diarizerFailure(refused.manager),
              "Processing failed: Chunk overlap (10s) must be shorter than the chunk duration (10s)");
    EXPECT_THROW(refused.manager.diarize(std::vector<float>(10), 0), DiarizerError);
    EXPECT_TRUE(refused.script.audioSeen.empty());

    config.chunkOverlap = 12;  // a negative step cuts nothing
    ScriptedManager none(config);
    EXPECT_TRUE(none.run(160000).segments.empty());
    EXPECT_EQ(none.progress, std::vector<double>{1.0});
    EXPECT_TRUE(none.script.audioSeen.empty());

    // 320,000 samples give chunks at 0, 128,000 and 256,000. Progress counts steps, not chunk
    // ends: after the first chunk it is 128,000 / 320,000 = 0.4, although 160,000 samples were
    // read.
    config.chunkOverlap = 2;  // steps of 8 s
    ScriptedManager overlapping(config);
    overlapping.run(320000);
    ASSERT_EQ(overlapping.script.audioSeen.size(), 3u);
    EXPECT_EQ(overlapping.script.audioSeen[1][0], 128001);
    EXPECT_EQ(overlapping.progress, (std::vector<double>{0.4, 0.8, 1.0, 1.0}));
}

TEST(DiarizerManager, DebugResultsCarryTheDatabaseAndTimings) {
    DiarizerConfig config;
    config.debugMode = true;
    ScriptedManager f(config);
    // 256 values of 1/16 already have length 1, so storing them unit-length changes nothing and
    // the comparison below can be exact.
    f.manager.initializeKnownSpeakers({Speaker("alice", std::nullopt, std::vector<float>(256, 0.0625f), 8)});
    const auto empty = f.run(0);
    EXPECT_TRUE(empty.segments.empty());
    EXPECT_EQ(f.progress, std::vector<double>{1.0});
    ASSERT_TRUE(empty.timings);
    EXPECT_EQ(empty.timings->segmentationSeconds + empty.timings->embeddingExtractionSeconds +
                  empty.timings->speakerClusteringSeconds,
              0);

    // The scripted voice has one nonzero value, so its cosine to alice is just 1/16 and it founds
    // "1"; known speakers use up no number.
    f.script.speak(1, 100, 400);
    const auto result = f.run(160000);
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 2u);  // alice, who did not speak, and "1"
    EXPECT_EQ(result.speakerDatabase->at("alice"), std::vector<float>(256, 0.0625f));
    EXPECT_FLOAT_EQ(result.speakerDatabase->at("1")[100], 1.0f);  // stored unit-length
    const auto& t = *result.timings;
    EXPECT_EQ(t.modelCompilationSeconds, 0.25);
    EXPECT_EQ(t.audioLoadingSeconds, 0);
    EXPECT_GT(t.segmentationSeconds, 0);
    // The 0.25 s of model compilation is not part of this total.
    EXPECT_EQ(t.totalInferenceSeconds, t.segmentationSeconds + t.embeddingExtractionSeconds + t.speakerClusteringSeconds);
    EXPECT_FALSE(result.chunkEmbeddings);
}

TEST(DiarizerManager, EmbedsOneVoiceWithAMaskOfTheDeclaredFrames) {
    ScriptedManager f;
    // Gives 3 only if the mask's last frame, 588, weighs 1, although one second of audio fills
    // just the start of the window. A normalized result would hold 1/16 instead.
    f.script.embed = [](const std::vector<float>& mask) { return std::vector<float>(256, mask[588] * 3); };
    EXPECT_EQ(f.manager.extractSpeakerEmbedding(std::vector<float>(16000, 0.1f)), std::vector<float>(256, 3.0f));
    EXPECT_EQ(f.script.masksSeen.at(0), std::vector<float>(589, 1.0f));

    // A segmentation model that declares no frame count.
    auto models = f.script.models();
    // The output is named but declares no shape, and the mask's length is read from that
    // declaration, so there is nothing to size it with.
    coreml::MLModelDescription undeclared;
    undeclared.outputDescriptionsByName["segments"] = testmodels::anyArray("segments");
    models.segmentationModel = testmodels::model(undeclared, {});
    f.manager.initialize(models);
    try {
        f.manager.extractSpeakerEmbedding(std::vector<float>(16000, 0.1f));
        ADD_FAILURE() << "no failure";
    } catch (const DiarizerError& error) {
        EXPECT_STREQ(error.what(), "Processing failed: Cannot determine segmentation frame count from model output shape");
    }
}

TEST(DiarizerManager, ValidatesAudioAndEmbeddings) {
    DiarizerManager manager;
    const auto empty = manager.validateAudio({});
    EXPECT_FALSE(empty.isValid);
    // The checks do not stop at the first issue: empty input collects all three, in this order.
    EXPECT_EQ(empty.issues, (std::vector<std::string>{"Audio too short (minimum 1 second)", "No audio data",
                                                      "Audio too quiet or silent"}));
    const auto loud = manager.validateAudio(std::vector<float>(16000, 0.05f));
    EXPECT_TRUE(loud.isValid);
    EXPECT_EQ(loud.durationSeconds, 1.0f);
    // 256 equal values have a norm of 16 times one value, which puts these two cases on either
    // side of the 0.1 limit.
    EXPECT_TRUE(manager.validateEmbedding(std::vector<float>(256, 0.01f)));   // norm 0.16
    EXPECT_FALSE(manager.validateEmbedding(std::vector<float>(256, 0.005f)));  // norm 0.08
    EXPECT_FALSE(manager.validateEmbedding({}));
}

}  // namespace
}  // namespace velomir
