/*
 * Checks how the model pair is configured, requested and loaded, then drives the manager with
 * generated bundles. One test replaces the loader by a lambda that records its arguments; later
 * ones write bundles to a folder or a served repository and diarize an 18 s recording of two
 * voices. Shared helpers supply that recording and the turns it must give, so direct loading,
 * downloading and recovery are held to the same outcome. The fixture provides the environment, the
 * folders and the request counter.
 */
#include "Velomir/Diarization/Streaming/DiarizerModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Diarization/Streaming/DiarizerManager.hpp"
#include "Velomir/Diarization/Streaming/testdata/ScriptedDiarizerModels.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using DiarizerModelsTest = testing::ModelHubTest;

TEST_F(DiarizerModelsTest, DefaultConfigurationAsksForTheNeuralEngineUnderCI) {
    // The empty string differs from an unset variable: only the third case removes CI. The
    // optionals are spelled out so that the braced list has one element type.
    for (const auto& [value, units] : {std::pair{std::optional<std::string>(""), coreml::MLComputeUnits::cpuAndNeuralEngine},
                                       std::pair{std::optional<std::string>("true"), coreml::MLComputeUnits::cpuAndNeuralEngine},
                                       std::pair{std::optional<std::string>(), coreml::MLComputeUnits::all}}) {
        environment.set("CI", value);
        const auto configuration = DiarizerModels::defaultConfiguration();
        EXPECT_EQ(configuration.computeUnits, units) << value.value_or("unset");
        EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
    }
    EXPECT_EQ(DiarizerModels::defaultModelsDirectory(), modelsFolder() / "speaker-diarization");
    EXPECT_EQ(DiarizerModels::requiredModels(),
              (ModelNames::NameSet{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}));
}

TEST_F(DiarizerModelsTest, AskTheLoaderForTheRepositorysPairOnce) {
    // Unset first, so the default is all compute units even where the tests themselves run under
    // CI.
    environment.set("CI", std::nullopt);
    testmodels::ScriptedDiarizer script;
    std::vector<ModelHub::LoadRequest> requests;
    std::vector<std::vector<std::string>> names;
    std::vector<coreml::MLComputeUnits> units;
    // Starts without the segmentation model, so the first call must fail. The cast is needed
    // because the map holds pointers to non-const models. The loader captures this map by
    // reference: adding the missing entry later changes what the same lambda returns.
    ModelHub::LoadedModels served = {{"wespeaker_v2.mlmodelc", std::const_pointer_cast<coreml::MLModel>(script.embeddingModel())}};
    const ModelSetLoader loader = [&](const ModelHub::LoadRequest& request, const std::vector<std::string>& asked,
                                      coreml::MLComputeUnits computeUnits) {
        requests.push_back(request);
        names.push_back(asked);
        units.push_back(computeUnits);
        return served;
    };
    try {
        DiarizerModels::downloadAndLoad(std::nullopt, std::nullopt, {}, loader);
        ADD_FAILURE() << "no failure";
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerError::Case::modelDownloadFailed);
        EXPECT_STREQ(error.what(), "Failed to download required models.");
    }
    // One request: a set that comes back incomplete is not asked for again here.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].repo, Repo::diarizer);
    EXPECT_EQ(requests[0].directory, modelsFolder());  // the folder's parent
    EXPECT_FALSE(requests[0].variant);
    EXPECT_EQ(names[0], (std::vector<std::string>{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}));
    EXPECT_EQ(units[0], coreml::MLComputeUnits::all);

    served["pyannote_segmentation.mlmodelc"] = std::const_pointer_cast<coreml::MLModel>(script.segmentationModel());
    coreml::MLModelConfiguration cpu;
    cpu.computeUnits = coreml::MLComputeUnits::cpuOnly;
    const auto models = DiarizerModels::downloadAndLoad(folder.path() / "models" / "mine", cpu, {}, loader);
    EXPECT_EQ(requests[1].directory, folder.path() / "models");
    EXPECT_EQ(units[1], coreml::MLComputeUnits::cpuOnly);
    EXPECT_EQ(models.segmentationModel, served["pyannote_segmentation.mlmodelc"]);
    EXPECT_GE(models.compilationDuration, 0);
}

// Voice A, B, A of six seconds each.
std::vector<float> streamingAbaRecording() { return mlbundle::twoVoiceRecording({}, {{0, 6}, {1, 6}, {0, 6}}); }

void expectTwoVoicesOverTwoChunks(const DiarizationResult& result) {
    struct Turn {
        const char* speaker;
        float start, end;
    };
    // The chunk at 10 s cuts voice B; the first chunk's last segment ends with its last frame.
    const Turn turns[] = {{"1", 0, 6}, {"2", 6, 9.939375f}, {"2", 10, 12}, {"1", 12, 18}};
    ASSERT_EQ(result.segments.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.segments[i].speakerId, turns[i].speaker) << i;
        // 0.05 s is just under three frames of 0.016875 s, which leaves room for a voice change
        // that falls within a frame.
        EXPECT_NEAR(result.segments[i].startTimeSeconds, turns[i].start, 0.05) << i;
        EXPECT_NEAR(result.segments[i].endTimeSeconds, turns[i].end, 0.05) << i;
    }
    // The first chunk's 589 frames end at 589 * 0.016875 = 9.939375 s, so voice B has a gap up to
    // 10 s and stays two segments: turns are not joined across chunks.
    EXPECT_FLOAT_EQ(result.segments[1].endTimeSeconds, 9.939375f);
}

TEST_F(DiarizerModelsTest, GeneratedPairTellsTwoVoicesApartInBothDialects) {
    for (const char* opset : {"ios17", "ios18"}) {
        const auto bundles = folder.path() / opset;
        mlbundle::writeDiarizerBundles(bundles, {.opset = opset});
        // A new manager per dialect starts with an empty speaker database, so the numbering begins
        // at "1" both times.
        DiarizerManager manager;
        manager.initialize(DiarizerModels::load(bundles / "pyannote_segmentation.mlmodelc", bundles / "wespeaker_v2.mlmodelc"));
        expectTwoVoicesOverTwoChunks(manager.diarize(streamingAbaRecording()));

        const auto a = manager.extractSpeakerEmbedding(mlbundle::twoVoiceRecording({}, {{0, 4}}));
        const auto b = manager.extractSpeakerEmbedding(mlbundle::twoVoiceRecording({}, {{1, 4}}));
        float dot = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < 256; ++i) {
            dot += a[i] * b[i];
            aa += a[i] * a[i];
            bb += b[i] * b[i];
        }
        // Lengths above 5 show that the embeddings are not normalized, and keep the cosine below
        // from resting on near-zero vectors. A cosine under 0.05 puts the two voices almost at
        // right angles.
        EXPECT_GT(std::sqrt(aa), 5) << opset;
        EXPECT_GT(std::sqrt(bb), 5) << opset;
        EXPECT_LT(std::abs(dot) / std::sqrt(aa * bb), 0.05) << opset;
    }
}

TEST_F(DiarizerModelsTest, KnownSpeakersKeepTheirIds) {
    mlbundle::writeDiarizerBundles(folder.path());
    DiarizerManager manager;
    manager.initialize(
        DiarizerModels::load(folder.path() / "pyannote_segmentation.mlmodelc", folder.path() / "wespeaker_v2.mlmodelc"));
    const auto voiceA = manager.extractSpeakerEmbedding(mlbundle::twoVoiceRecording({}, {{0, 10}}));
    // Enrolled before the run, so both turns of voice A match alice; voice B still founds "1",
    // since a known speaker takes no number.
    manager.initializeKnownSpeakers({Speaker("alice", "Alice", voiceA, 10)});
    std::vector<std::string> ids;
    for (const auto& segment : manager.diarize(streamingAbaRecording()).segments) ids.push_back(segment.speakerId);
    EXPECT_EQ(ids, (std::vector<std::string>{"alice", "1", "1", "alice"}));
}

TEST_F(DiarizerModelsTest, DownloadsThePairOnceThroughTheHub) {
    mlbundle::writeDiarizerBundles(served(Repo::diarizer));
    DiarizerManager manager;
    manager.initialize(DiarizerModels::downloadAndLoad());
    // The count after the first download; a second load that fetched any file would raise it.
    const auto requests = fileRequests();
    EXPECT_GT(requests, 0u);
    EXPECT_TRUE(std::filesystem::exists(cached(Repo::diarizer, "wespeaker_v2.mlmodelc/model.mil")));
    manager.initialize(DiarizerModels::downloadAndLoad());
    EXPECT_EQ(fileRequests(), requests);
    expectTwoVoicesOverTwoChunks(manager.diarize(streamingAbaRecording()));

    // A bundle that does not load costs the whole repository folder, offline set included.
    foundation::writeFileAtomically(cached(Repo::diarizer, "pyannote_segmentation.mlmodelc/model.mil"),
                                    std::string_view("not a program"));
    // A marker from outside the pair: its loss shows that recovery deletes the whole folder, not
    // just the broken bundle.
    foundation::writeFileAtomically(cached(Repo::diarizer, "offline-only.txt"), std::string_view("kept?"));
    // No error reaches the caller, because the second attempt loads freshly fetched files.
    manager.initialize(DiarizerModels::downloadAndLoad());
    EXPECT_FALSE(std::filesystem::exists(cached(Repo::diarizer, "offline-only.txt")));
    EXPECT_GT(fileRequests(), requests);
    expectTwoVoicesOverTwoChunks(manager.diarize(streamingAbaRecording()));
}

}  // namespace
}  // namespace velomir
