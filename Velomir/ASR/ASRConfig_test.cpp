/*
 * Checks the configuration's refusals and its log line against the shared default. The refusal
 * table pairs a change that spoils one field with the text expected in the error, and the
 * description test fixes the names, order and number format of the whole line.
 */
#include "Velomir/ASR/ASRConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using AsrCase = testing::ConfigRefusalCase<ASRConfig>;

// The first row gives the full wording; the others give the field's name and the value it was
// refused with.
TEST(ASRConfigValidation, RefusesEachFieldOutOfRangeNamingItAndItsValue) {
    // The two durationBins rows reach different checks: clearing the list hits the test for
    // emptiness, while {0, -1} passes its first bin and fails on the second, yet the message shows
    // the whole list.
    testing::expectConfigRefusals<ASRError>(
        ASRConfig::defaultConfig(),
        std::vector<AsrCase>{
            {[](ASRConfig& c) { c.sampleRate = 0; }, {"sampleRate must be at least 1, got 0"}},
            {[](ASRConfig& c) { c.encoderHiddenSize = -1; }, {"encoderHiddenSize", "got -1"}},
            {[](ASRConfig& c) { c.streamingThreshold = -5; }, {"streamingThreshold", "got -5"}},
            {[](ASRConfig& c) { c.tdtConfig.maxSymbolsPerStep = 0; }, {"maxSymbolsPerStep", "got 0"}},
            {[](ASRConfig& c) { c.tdtConfig.durationBins.clear(); }, {"durationBins", "got []"}},
            {[](ASRConfig& c) { c.tdtConfig.durationBins = {0, -1}; }, {"durationBins", "got [0, -1]"}},
            {[](ASRConfig& c) { c.tdtConfig.blankId = -1; }, {"blankId", "got -1"}},
            {[](ASRConfig& c) { c.tdtConfig.boundarySearchFrames = -2; }, {"boundarySearchFrames", "got -2"}},
            {[](ASRConfig& c) { c.tdtConfig.maxTokensPerChunk = 0; }, {"maxTokensPerChunk", "got 0"}},
            {[](ASRConfig& c) { c.tdtConfig.consecutiveBlankLimit = 0; }, {"consecutiveBlankLimit", "got 0"}},
        });
}

TEST(ASRConfigValidation, DescribesEveryFieldOnOneLine) {
    // The default leaves the mel override unset, so melChunkContext=true here comes from the
    // fallback.
    EXPECT_EQ(ASRConfig::defaultConfig().describe(),
              "sampleRate=16000, encoderHiddenSize=1024, parallelChunkConcurrency=4, streamingEnabled=true, "
              "streamingThreshold=480000, melChunkContext=true, dualDecodeArbitration=false, seamGapRepair=true, "
              "seamGapRepairMinGapSeconds=1.5, includeTokenDuration=true, maxSymbolsPerStep=10, "
              "durationBins=[0, 1, 2, 3, 4], blankId=8192, boundarySearchFrames=20, maxTokensPerChunk=150, "
              "consecutiveBlankLimit=5");
}

}  // namespace
}  // namespace velomir
