#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"

#include <algorithm>

namespace velomir {

SortformerConfig SortformerConfig::make(std::optional<ModelNames::Sortformer::Variant> modelVariant,
                                        ModelNames::Sortformer::ModelPrecision precision, int chunkLen,
                                        int chunkLeftContext, int chunkRightContext, int fifoLen,
                                        int spkcacheLen, int spkcacheUpdatePeriod,
                                        int spkcacheSilFramesPerSpk, bool debugMode,
                                        float silenceThreshold, float predScoreThreshold,
                                        float scoresBoostLatest, float strongBoostRate,
                                        float weakBoostRate, float minPosScoresRate) {
    SortformerConfig c;  // the fixed fields at their shipped values
    c.modelVariant = modelVariant;
    c.precision = precision;
    c.chunkLen = std::max(chunkLen, 1);
    c.chunkLeftContext = chunkLeftContext;
    c.chunkRightContext = chunkRightContext;
    c.fifoLen = fifoLen;
    c.spkcacheLen = std::max(spkcacheLen, (spkcacheSilFramesPerSpk + 1) * c.numSpeakers);
    c.spkcacheUpdatePeriod = std::max(std::min(spkcacheUpdatePeriod, fifoLen + c.chunkLen), c.chunkLen);
    c.spkcacheSilFramesPerSpk = spkcacheSilFramesPerSpk;
    c.debugMode = debugMode;
    c.silenceThreshold = silenceThreshold;
    c.predScoreThreshold = predScoreThreshold;
    c.scoresBoostLatest = scoresBoostLatest;
    c.strongBoostRate = strongBoostRate;
    c.weakBoostRate = weakBoostRate;
    c.minPosScoresRate = minPosScoresRate;
    return c;
}

SortformerConfig SortformerConfig::preset(ModelNames::Sortformer::Variant variant) {
    return ModelNames::Sortformer::config(variant);
}

}  // namespace velomir

namespace velomir::ModelNames::Sortformer {

SortformerConfig config(Variant variant) {
    const auto g = exportGeometry(variant);
    return SortformerConfig::make(variant, ModelPrecision::fp16, g.chunkLen, exportChunkLeftContext,
                                  g.chunkRightContext, g.fifoLen, exportSpeakerCacheLength,
                                  g.spkcacheUpdatePeriod);
}

bool matches(Variant variant, const SortformerConfig& configuration) {
    return config(variant).isCompatible(configuration);
}

}  // namespace velomir::ModelNames::Sortformer
