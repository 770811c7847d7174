/*
 * Builds, checks and prints the recognizer's settings. The constructor silently repairs two
 * values, while validate() throws at the first field out of range, checking the recognizer's own
 * fields before those of the nested decoder settings. The fields are public and can change after
 * construction, so a check covers only the values present when validate() runs. Both describe()
 * methods list their fields in a fixed order, the decoder's following the recognizer's.
 */
#include "Velomir/ASR/ASRConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/Foundation/NumbersInText.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

// Turns the problem text from belowLowest, if there is one, into an ASRError; a value equal to
// lowest passes.
void requireAtLeast(const char* field, std::int64_t value, std::int64_t lowest) {
    if (auto problem = belowLowest(field, value, lowest)) throw ASRError::processingFailed(*problem);
}

// Shared by validate() and describe(), so a refused list reads the same as a logged one.
std::string binsText(const std::vector<int>& bins) { return bracketedList({bins.begin(), bins.end()}); }

}  // namespace

const TdtConfig& TdtConfig::defaultConfig() {
    // Built on the first call and shared by reference from then on.
    static const TdtConfig config;
    return config;
}

void TdtConfig::validate() const {
    requireAtLeast("maxSymbolsPerStep", maxSymbolsPerStep, 1);
    // An empty list needs its own test, because the loop below would accept it without looking at
    // anything.
    if (durationBins.empty())
        throw ASRError::processingFailed(fieldOutOfRange("durationBins", "at least one bin", std::string_view("[]")));
    for (const int bin : durationBins)
        if (bin < 0)
            throw ASRError::processingFailed(fieldOutOfRange("durationBins", "bins of 0 or more", binsText(durationBins)));
    requireAtLeast("blankId", blankId, 0);
    requireAtLeast("boundarySearchFrames", boundarySearchFrames, 0);
    requireAtLeast("maxTokensPerChunk", maxTokensPerChunk, 1);
    requireAtLeast("consecutiveBlankLimit", consecutiveBlankLimit, 1);
}

std::string TdtConfig::describe() const {
    return ConfigFields()
        .add("includeTokenDuration", includeTokenDuration)
        .add("maxSymbolsPerStep", maxSymbolsPerStep)
        .add("durationBins", binsText(durationBins))
        .add("blankId", blankId)
        .add("boundarySearchFrames", boundarySearchFrames)
        .add("maxTokensPerChunk", maxTokensPerChunk)
        .add("consecutiveBlankLimit", consecutiveBlankLimit)
        .text();
}

// The not-a-number test must come before std::max, which would return its first argument, the NaN,
// because comparing it with 0.5 is false. A gap of 0.2 becomes 0.5 and 2.0 stays; a concurrency of
// -3 becomes 1.
ASRConfig::ASRConfig(int sampleRate, TdtConfig tdtConfig, int encoderHiddenSize,
                     int parallelChunkConcurrency, bool streamingEnabled, int streamingThreshold,
                     std::optional<bool> melChunkContextOverride, bool dualDecodeArbitration,
                     bool seamGapRepair, double seamGapRepairMinGapSeconds)
    : sampleRate(sampleRate), tdtConfig(std::move(tdtConfig)),
      encoderHiddenSize(encoderHiddenSize),
      parallelChunkConcurrency(parallelChunkConcurrency > 1 ? parallelChunkConcurrency : 1),
      streamingEnabled(streamingEnabled), streamingThreshold(streamingThreshold),
      melChunkContextOverride(melChunkContextOverride),
      dualDecodeArbitration(dualDecodeArbitration), seamGapRepair(seamGapRepair),
      seamGapRepairMinGapSeconds(std::isnan(seamGapRepairMinGapSeconds)
                                     ? 0.5
                                     : std::max(seamGapRepairMinGapSeconds, 0.5)) {}

// Concurrency and minimum gap are not checked here; only the constructor holds them to their lower
// bounds.
void ASRConfig::validate() const {
    requireAtLeast("sampleRate", sampleRate, 1);
    requireAtLeast("encoderHiddenSize", encoderHiddenSize, 1);
    requireAtLeast("streamingThreshold", streamingThreshold, 0);
    tdtConfig.validate();
}

// melChunkContext shows the resolved setting, so an unset override and an explicit true print
// alike.
std::string ASRConfig::describe() const {
    return ConfigFields()
        .add("sampleRate", sampleRate)
        .add("encoderHiddenSize", encoderHiddenSize)
        .add("parallelChunkConcurrency", parallelChunkConcurrency)
        .add("streamingEnabled", streamingEnabled)
        .add("streamingThreshold", streamingThreshold)
        .add("melChunkContext", melChunkContextEnabled())
        .add("dualDecodeArbitration", dualDecodeArbitration)
        .add("seamGapRepair", seamGapRepair)
        .add("seamGapRepairMinGapSeconds", seamGapRepairMinGapSeconds)
        .text() +
           ", " + tdtConfig.describe();
}

const ASRConfig& ASRConfig::defaultConfig() {
    static const ASRConfig config(16000, TdtConfig::defaultConfig(), 1024, 4, true, 480000,
                                  std::nullopt, false, true, 1.5);
    return config;
}

}  // namespace velomir
