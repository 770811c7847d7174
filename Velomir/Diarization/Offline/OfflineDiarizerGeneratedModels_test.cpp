// The whole offline diarizer on the generated model bundles: real ML programs run by the
// interpreter, loaded through the hub's loading road (from a ready cache or from the test hub).
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"

#include "Velomir/Diarization/Offline/testdata/GeneratedDiarizerModels.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

// Voice A, then B, then A again, four seconds each.
std::vector<float> abaRecording() {
    return mlbundle::twoVoiceRecording({}, {{0, 4.0}, {1, 4.0}, {0, 4.0}});
}

// Turns must start and end within three segmentation frames (17 ms each) of the voices' own
// boundaries.
constexpr double kBoundaryTolerance = 0.05;

void expectABA(const DiarizationResult& result) {
    struct Turn {
        double start, end;
    };
    const Turn expected[] = {{0, 4}, {4, 8}, {8, 12}};
    ASSERT_EQ(result.segments.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(result.segments[i].startTimeSeconds, expected[i].start, kBoundaryTolerance) << "turn " << i;
        EXPECT_NEAR(result.segments[i].endTimeSeconds, expected[i].end, kBoundaryTolerance) << "turn " << i;
    }
    EXPECT_EQ(result.segments[0].speakerId, result.segments[2].speakerId);
    EXPECT_NE(result.segments[0].speakerId, result.segments[1].speakerId);
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 2u);
}

using OfflineDiarizerGeneratedModels = velomir::testing::ModelHubTest;

TEST_F(OfflineDiarizerGeneratedModels, LabelsTwoVoicesFromACachedModelFolder) {
    testmodels::cacheGeneratedDiarizerModels(modelsFolder());
    ModelHub::setOfflineMode(true);  // nothing may be downloaded
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaults());
    manager.prepareModels();
    expectABA(manager.process(abaRecording()));
    EXPECT_EQ(fileRequests(), 0u);
}

TEST_F(OfflineDiarizerGeneratedModels, DownloadsFromTheHubOnceAndLabelsTwoVoices) {
    mlbundle::writeDiarizerBundles(served(Repo::diarizer));
    OfflineDiarizerManager first(OfflineDiarizerConfig::defaults());
    first.prepareModels();
    const std::size_t requests = fileRequests();
    EXPECT_GT(requests, 0u);
    for (const char* file : {"Segmentation.mlmodelc/model.mil", "FBank.mlmodelc/weights/weight.bin",
                             "Embedding.mlmodelc/metadata.json", "PldaRho.mlmodelc/coremldata.bin",
                             "plda-parameters.json"})
        EXPECT_TRUE(std::filesystem::exists(cached(Repo::diarizer, file))) << file;

    OfflineDiarizerManager second(OfflineDiarizerConfig::defaults());
    second.prepareModels();
    EXPECT_EQ(fileRequests(), requests);
    expectABA(second.process(abaRecording()));
}

}  // namespace
}  // namespace velomir
