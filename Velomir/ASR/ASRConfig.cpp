#include "Velomir/ASR/ASRConfig.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {

const TdtConfig& TdtConfig::defaultConfig() {
    static const TdtConfig config;
    return config;
}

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

const ASRConfig& ASRConfig::defaultConfig() {
    static const ASRConfig config(16000, TdtConfig::defaultConfig(), 1024, 4, true, 480000,
                                  std::nullopt, false, true, 1.5);
    return config;
}

}  // namespace velomir
