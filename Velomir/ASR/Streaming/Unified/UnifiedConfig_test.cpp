/*
 * Pins down the limits that validate enforces and the exact text that describe returns. The
 * refusals are a table of small edits to a valid configuration, each paired with text expected in
 * the error.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using UnifiedCase = testing::ConfigRefusalCase<UnifiedConfig>;

// Most cases sit just below their limit, such as 0 where the lowest value is 1. The first two pin
// the whole message, the others the field name and the value.
TEST(UnifiedConfigValidation, RefusesEachFieldOutOfRangeNamingItAndItsValue) {
    testing::expectConfigRefusals<ASRError>(
        UnifiedConfig::standard(13, 13),
        std::vector<UnifiedCase>{
            {[](UnifiedConfig& c) { c.leftFrames = -1; }, {"leftFrames must be at least 0, got -1"}},
            {[](UnifiedConfig& c) { c.chunkFrames = 0; }, {"chunkFrames must be at least 1, got 0"}},
            {[](UnifiedConfig& c) { c.rightFrames = -2; }, {"rightFrames", "got -2"}},
            {[](UnifiedConfig& c) { c.sampleRate = 0; }, {"sampleRate", "got 0"}},
            {[](UnifiedConfig& c) { c.frameSamples = 0; }, {"frameSamples", "got 0"}},
            {[](UnifiedConfig& c) { c.melFeatures = -128; }, {"melFeatures", "got -128"}},
            {[](UnifiedConfig& c) { c.decoderLayers = 0; }, {"decoderLayers", "got 0"}},
            {[](UnifiedConfig& c) { c.decoderHidden = 0; }, {"decoderHidden", "got 0"}},
            {[](UnifiedConfig& c) { c.blankIdx = -1; }, {"blankIdx", "got -1"}},
            {[](UnifiedConfig& c) { c.maxSymbolsPerFrame = 0; }, {"maxSymbolsPerFrame", "got 0"}},
        });
    // The smallest streaming set still passes.
    EXPECT_NO_THROW(UnifiedConfig::standard(2, 2).validate());
}

// All ten values differ, so a field printed under another's name changes the text. Reordering the
// fields in describe fails here too.
TEST(UnifiedConfigValidation, DescribesEveryField) {
    EXPECT_EQ(UnifiedConfig::standard(7, 1).describe(),
              "leftFrames=70, chunkFrames=7, rightFrames=1, sampleRate=16000, frameSamples=1280, melFeatures=128, "
              "decoderLayers=2, decoderHidden=640, blankIdx=1024, maxSymbolsPerFrame=10");
}

}  // namespace
}  // namespace velomir
