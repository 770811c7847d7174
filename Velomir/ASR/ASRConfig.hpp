#pragma once
// The recognizer's configuration and the settings of its token-and-duration decoder.
#include <optional>
#include <string>
#include <vector>

namespace velomir {

struct TdtConfig {
    bool includeTokenDuration = true;  // kept for callers; the decode always records durations
    int maxSymbolsPerStep = 10;
    std::vector<int> durationBins = {0, 1, 2, 3, 4};
    int blankId = 8192;
    int boundarySearchFrames = 20;
    int maxTokensPerChunk = 150;
    int consecutiveBlankLimit = 5;

    static const TdtConfig& defaultConfig();

    // ASRError::processingFailed naming the first field the decoder cannot run with (and its
    // value): a step without symbols, no or negative duration bins, a negative blank id or
    // search range, chunks without tokens, a blank limit below 1.
    void validate() const;
    // "maxSymbolsPerStep=10, durationBins=[0, 1, 2, 3, 4], blankId=8192, ..." for a log line.
    std::string describe() const;

    bool operator==(const TdtConfig&) const = default;
};

struct ASRConfig {
    // Stores the fields as given, except that the chunk concurrency is at least 1 and the seam
    // repair's minimum gap at least 0.5 s (not-a-number gives 0.5).
    ASRConfig(int sampleRate, TdtConfig tdtConfig, int encoderHiddenSize,
              int parallelChunkConcurrency, bool streamingEnabled, int streamingThreshold,
              std::optional<bool> melChunkContextOverride, bool dualDecodeArbitration,
              bool seamGapRepair, double seamGapRepairMinGapSeconds);

    // The shared default, built once; every caller gets its own copy.
    static const ASRConfig& defaultConfig();

    // ASRError::processingFailed naming the first field out of range (and its value): a sample
    // rate or encoder width below 1, a negative streaming threshold, then the decoder's rules.
    void validate() const;
    // Every field as "name=value", comma-separated, numbers in the C locale.
    std::string describe() const;

    // Mel context is fed before chunks unless the override says no.
    bool melChunkContextEnabled() const { return melChunkContextOverride.value_or(true); }

    int sampleRate;
    TdtConfig tdtConfig;
    int encoderHiddenSize;
    int parallelChunkConcurrency;
    bool streamingEnabled;
    int streamingThreshold;
    std::optional<bool> melChunkContextOverride;
    bool dualDecodeArbitration;
    bool seamGapRepair;
    double seamGapRepairMinGapSeconds;

    bool operator==(const ASRConfig&) const = default;
};

}  // namespace velomir
