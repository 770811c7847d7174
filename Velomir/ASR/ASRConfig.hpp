#pragma once
// The recognizer's configuration and the settings of its token-and-duration decoder.
#include <optional>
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
