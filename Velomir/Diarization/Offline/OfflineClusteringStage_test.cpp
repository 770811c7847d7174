/*
 * Drives the clustering stage end to end on a small synthetic recording, then checks the helpers
 * around it: the JSON export, the public chunk embeddings and the timing figures. The twoVoices
 * fixture holds segmentation weights and embeddings that describe the same turns, and run feeds
 * both to clusterAndReconstruct with fixed stage times. Since the true speakers are known, the
 * expected turns, ids and totals can be worked out by hand. The fixture must outlive the call,
 * because the stage input holds references to its members.
 */
#include "Velomir/Diarization/Offline/OfflineClusteringStage.hpp"

#include "Velomir/Diarization/Offline/EmbeddingExport.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/Offline/PublicChunkEmbeddings.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

namespace velomir {
namespace {

// Five windows of ten half-second frames, 5 s apart. Two voices take turns: in even windows
// voice A holds local slot 0 (first half) and voice B slot 1 (second half); odd windows swap.
struct TwoVoices {
    SegmentationOutput segmentation;
    std::vector<TimedEmbedding> timed;
};

// The voices peak on separate axes, 3 and 200, so they are nearly orthogonal. The variant adds
// 0.05 at 0, 7, 14, 21 or 28 for windows 0 to 4, never on a peak, so embeddings of one voice
// differ slightly yet keep a cosine similarity of about 0.9975.
std::vector<float> speakerVoice(int which, int variant) {
    std::vector<float> embedding(256, 0.0f);
    embedding[which == 0 ? 3 : 200] = 1.0f;
    embedding[(variant * 7) % 256] += 0.05f;
    return embedding;
}

TwoVoices twoVoices() {
    TwoVoices fixture;
    auto& s = fixture.segmentation;
    s.numChunks = 5;
    s.numFrames = 10;
    s.numSpeakers = 2;
    s.frameDuration = 0.5;
    for (int c = 0; c < 5; ++c) {
        s.chunkOffsets.push_back(5.0 * c);
        std::vector<std::vector<float>> weights(10, std::vector<float>(2, 0.0f));
        // Exactly one slot is active in each frame, so the recording has no overlapped speech.
        for (int f = 0; f < 10; ++f) weights[f][f < 5 ? 0 : 1] = 1.0f;
        s.speakerWeights.push_back(weights);
        for (int slot = 0; slot < 2; ++slot) {
            // In window 1, slot 0 maps to speaker 1, so the voice that ends window 0 also opens
            // window 1. Slot numbers alone therefore cannot identify a speaker.
            const int speaker = (c % 2 == 0) ? slot : 1 - slot;
            TimedEmbedding t;
            t.chunkIndex = c;
            t.speakerIndex = slot;
            t.startFrame = slot * 5;
            // The end frame is inclusive: slot 1 covers frames 5 to 9, five frames of 0.5 s, which
            // matches the 2.5 s length set below.
            t.endFrame = slot * 5 + 4;
            t.startTime = 5.0 * c + 2.5 * slot;
            t.endTime = t.startTime + 2.5;
            t.embedding256 = speakerVoice(speaker, c);
            t.rho128.assign(128, 0.0);
            t.rho128[speaker == 0 ? 1 : 100] = 30.0;
            // A small per-window shift keeps the vectors of one voice from being identical; 0.3 is
            // minor beside the peak of 30.
            t.rho128[c] += 0.3;
            fixture.timed.push_back(t);
        }
    }
    return fixture;
}

DiarizationResult run(const OfflineDiarizerConfig& config, const TwoVoices& fixture) {
    // The 128 values match the length of each rho128 vector in the fixture.
    const PLDATransform plda(nullptr, std::vector<double>(128, 2.0));
    // The numbers follow the field order of ClusteringStageInput: compilation, audio loading,
    // segmentation, embedding extraction, preparation wall time. The empty span callback is enough
    // because no test here turns zero-vote re-embedding on.
    return clusterAndReconstruct(config, plda, {fixture.segmentation, fixture.timed, 1.5, 0.25, 3, 3, 4},
                                 {}, AppLogger("OfflineDiarizer"));
}

TEST(OfflineClusteringStage, TwoVoicesBecomeTwoSpeakersInTurn) {
    const auto fixture = twoVoices();
    const auto result = run(OfflineDiarizerConfig::defaults(), fixture);
    // Turns of one voice that meet across a window boundary join.
    const std::vector<std::tuple<std::string, float, float>> expected = {
        {"S1", 0, 2.5f},      {"S2", 2.5f, 7.5f},   {"S1", 7.5f, 12.5f},
        {"S2", 12.5f, 17.5f}, {"S1", 17.5f, 22.5f}, {"S2", 22.5f, 25}};
    // The size must match before the loop indexes both lists. Ten local turns, two per window,
    // lose one at each of the four window boundaries, which leaves six.
    ASSERT_EQ(result.segments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.segments[i].speakerId, std::get<0>(expected[i]));
        EXPECT_FLOAT_EQ(result.segments[i].startTimeSeconds, std::get<1>(expected[i]));
        EXPECT_FLOAT_EQ(result.segments[i].endTimeSeconds, std::get<2>(expected[i]));
    }
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 2u);
    // Chunk embeddings are off in the defaults, so the result must leave them unset.
    EXPECT_FALSE(result.chunkEmbeddings);
    ASSERT_TRUE(result.timings);
    EXPECT_EQ(result.timings->modelCompilationSeconds, 1.5);
    // The 6.0 is 3 s of segmentation plus 3 s of embedding extraction; the compilation, loading
    // and wall times passed by run are not part of the total.
    EXPECT_EQ(result.timings->totalInferenceSeconds, result.timings->speakerClusteringSeconds + 6.0);
}

TEST(OfflineClusteringStage, SpeakerCountExportAndPublicEmbeddings) {
    const auto fixture = twoVoices();
    testhub::TemporaryFolder folder;
    // Three speakers are requested from two voices, so the natural grouping cannot satisfy the
    // count and enforcement has to act.
    auto config = OfflineDiarizerConfig::defaults().withSpeakerCount(3);
    config.exposeChunkEmbeddings = true;
    config.embeddingsPath() = (folder.path() / "embeddings.json").string();
    const auto result = run(config, fixture);
    std::set<std::string> speakers;
    for (const auto& segment : result.segments) speakers.insert(segment.speakerId);
    EXPECT_EQ(speakers.size(), 3u);  // k-means met the requested count

    ASSERT_TRUE(result.chunkEmbeddings);
    ASSERT_EQ(result.chunkEmbeddings->size(), 10u);
    const auto payload = nlohmann::json::parse(foundation::readFileText(folder.path() / "embeddings.json"));
    ASSERT_EQ(payload.size(), 10u);
    // The exported cluster is zero-based and the public id is one higher, so cluster 0 pairs with
    // "S1". Both lists must keep the same order for the index to match.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ("S" + std::to_string(payload[i]["cluster"].get<int>() + 1),
                  (*result.chunkEmbeddings)[i].speakerId);

    config.embeddingsPath() = (folder.path() / "missing" / "embeddings.json").string();
    EXPECT_THROW(run(config, fixture), std::filesystem::filesystem_error);
    // The path still points into the missing folder, so getting this error type also shows that
    // the check for empty input comes before the export.
    EXPECT_THROW(run(config, TwoVoices{}), OfflineDiarizationError);
}

TEST(EmbeddingExport, PayloadKeysInOrderAndMissingLabels) {
    std::vector<TimedEmbedding> timed(3);
    timed[0].embedding256 = {0.1f, 2.5f};
    timed[0].rho128 = {0.25};
    // Two labels for three embeddings: the last one has no label and must be exported as cluster
    // -1.
    const auto payload = embeddingExportPayload(timed, {2, 0});
    // The literal fixes the key order, and also that the float 0.1f is written as 0.1 and not with
    // the extra digits of its double value.
    const std::string first =
        R"([{"chunkIndex":0,"speakerIndex":0,"startFrame":0,"endFrame":0,"startTime":0.0,"endTime":0.0,"embedding256":[0.1,2.5],"rho128":[0.25],"cluster":2},)";
    EXPECT_TRUE(payload.starts_with(first)) << payload;
    const auto json = nlohmann::json::parse(payload);
    EXPECT_EQ(json[2]["cluster"], -1);
    EXPECT_EQ(embeddingExportPayload({}, {}), "[]");
}

TEST(PublicChunkEmbeddings, LabelsBecomeSpeakerIds) {
    std::vector<TimedEmbedding> timed(3);
    // An id is the label plus one, even for negative labels, so -2 becomes "S-1".
    const auto built = buildPublicChunkEmbeddings(timed, {0, 4, -2}, AppLogger("OfflineDiarizer"));
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(built[0].speakerId, "S1");
    EXPECT_EQ(built[1].speakerId, "S5");
    EXPECT_EQ(built[2].speakerId, "S-1");
    // One label for three embeddings is a mismatch and yields an empty list, not a partly labelled
    // one.
    EXPECT_TRUE(buildPublicChunkEmbeddings(timed, {0}, AppLogger("OfflineDiarizer")).empty());
}

TEST(PipelineTimings, OfflineFiguresShareAndBottleneck) {
    // The total is 3 + 3 + 1 = 7; the last two arguments, 4 and 1.5, do not enter it. Segmentation
    // and the stage after it tie at 3 s, and the bottleneck goes to segmentation.
    const auto t = PipelineTimings::offline(0, 0, 3, 3, 1, 4, 1.5);
    EXPECT_EQ(t.postProcessingSeconds, 0);
    EXPECT_EQ(t.totalInferenceSeconds, 7);
    EXPECT_EQ(t.bottleneckStage(), "Segmentation");
    EXPECT_EQ(t.stagePercentages().at("Speaker Clustering"), 1.0 / 7 * 100);
    // With a total of zero there are no shares to compute, so the map is empty.
    EXPECT_TRUE(PipelineTimings{}.stagePercentages().empty());
    EXPECT_EQ(PipelineTimings::fromJSON(t.toJSON()), t);
}

}  // namespace
}  // namespace velomir
