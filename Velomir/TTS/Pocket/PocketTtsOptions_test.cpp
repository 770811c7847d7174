/*
 * Pins down the small value types behind the Pocket options: raw names, layer counts, compute
 * units and error texts. Nothing is loaded or fetched, so the tests need no fixture and can run in
 * any order. Other code builds on these values, for example when it forms paths or picks the packs
 * that need extra files.
 */
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsComputeUnits.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace velomir {
namespace {

using coreml::MLComputeUnits;

TEST(PocketTtsLanguage, RawValuesMatchExactlyAndNameThePacks) {
    EXPECT_EQ(fromRawValue<PocketTtsLanguage>("french_24l"), PocketTtsLanguage::french24L);
    // A different case, the enumerator's own spelling and a trailing space each give nothing; the
    // lookup neither folds case nor trims.
    for (const char* text : {"French_24l", "french24L", "english "})
        EXPECT_EQ(fromRawValue<PocketTtsLanguage>(text), std::nullopt) << text;
    EXPECT_EQ(repoPath(PocketTtsLanguage::spanish24L), "v2.1/spanish_24l");
    EXPECT_EQ(layerCount(PocketTtsLanguage::english), 6);
    EXPECT_EQ(layerCount(PocketTtsLanguage::spanish24L), 24);
    // Each comparison adds 0 or 1, so this counts the languages with 24 layers. The downloader
    // fetches extra voice-cloning files for exactly these.
    int deep = 0;
    for (auto language : allCases<PocketTtsLanguage>()) deep += layerCount(language) == 24;
    EXPECT_EQ(deep, 5);
    EXPECT_EQ(fromRawValue<PocketTtsModelPlacement>("ane-state"), PocketTtsModelPlacement::aneState);
    EXPECT_EQ(fromRawValue<PocketTtsModelPlacement>("aneState"), std::nullopt);
}

TEST(PocketTtsComputeUnits, UnsetFieldsTakeThePlacementsDefaults) {
    using Resolved = PocketTtsComputeUnits::Resolved;
    const auto automatic = PocketTtsComputeUnits::automatic;
    EXPECT_EQ(automatic.resolved(PocketTtsModelPlacement::ane),
              (Resolved{MLComputeUnits::all, MLComputeUnits::cpuAndNeuralEngine, MLComputeUnits::all,
                        MLComputeUnits::cpuOnly}));
    // These two placements share their defaults and differ from `ane` in the second unit alone,
    // which is `all` here and cpuAndNeuralEngine there.
    for (auto placement : {PocketTtsModelPlacement::gpu, PocketTtsModelPlacement::aneState})
        EXPECT_EQ(automatic.resolved(placement),
                  (Resolved{MLComputeUnits::all, MLComputeUnits::all, MLComputeUnits::all, MLComputeUnits::cpuOnly}));
    // Fields that are set win over the placement: the second unit stays cpuAndGPU although `ane`
    // would default it to cpuAndNeuralEngine.
    EXPECT_EQ(PocketTtsComputeUnits::gpuPreferred.resolved(PocketTtsModelPlacement::ane),
              (Resolved{MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU,
                        MLComputeUnits::cpuOnly}));
    EXPECT_EQ(PocketTtsComputeUnits::gpuPreferred.mimiEncoder, MLComputeUnits::cpuAndGPU);
}

TEST(PocketTtsComputeUnits, UnsetDiffersFromThePlatformDefaultInEqualityAndHash) {
    const auto allSet = PocketTtsComputeUnits::uniform(MLComputeUnits::all);
    EXPECT_NE(PocketTtsComputeUnits::automatic, allSet);
    // The set would shrink to three if an unset field compared equal to one set to `all`, or if
    // setting flowLM alone equalled setting every field to cpuOnly.
    const std::unordered_set<PocketTtsComputeUnits> set{
        PocketTtsComputeUnits::automatic, allSet, PocketTtsComputeUnits::uniform(MLComputeUnits::cpuOnly),
        PocketTtsComputeUnits{.flowLM = MLComputeUnits::cpuOnly}};
    EXPECT_EQ(set.size(), 4u);
    EXPECT_EQ(computeUnitsDescription(MLComputeUnits::cpuAndNeuralEngine), "cpuAndNeuralEngine");
    // A number outside the enumeration must still give a readable text that shows the number.
    EXPECT_EQ(computeUnitsDescription(static_cast<MLComputeUnits>(7)), "unknown(7)");
}

TEST(PocketTTSError, DescriptionsWrapTheMessage) {
    EXPECT_STREQ(PocketTTSError::modelNotFound("x").what(), "Model x not found");
    EXPECT_STREQ(PocketTTSError::corruptedModel("x").what(), "Model x is corrupted");
    EXPECT_STREQ(PocketTTSError::downloadFailed("x").what(), "Download failed: x");
    // what() carries the prefix of the case, while message() returns the bare text.
    const auto error = PocketTTSError::processingFailed("x");
    EXPECT_STREQ(error.what(), "Processing failed: x");
    EXPECT_EQ(error.errorCase(), PocketTTSError::Case::processingFailed);
    EXPECT_EQ(error.message(), "x");
}

}  // namespace
}  // namespace velomir
