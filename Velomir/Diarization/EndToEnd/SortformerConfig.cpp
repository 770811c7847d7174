#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"

namespace velomir::ModelNames::Sortformer {

SortformerConfig config(Variant variant) {
    const auto g = exportGeometry(variant);
    SortformerConfig configuration;  // the shipped values of every other field
    configuration.modelVariant = variant;
    configuration.precision = ModelPrecision::fp16;
    configuration.chunkLen = g.chunkLen;
    configuration.chunkLeftContext = exportChunkLeftContext;
    configuration.chunkRightContext = g.chunkRightContext;
    configuration.fifoLen = g.fifoLen;
    configuration.spkcacheLen = exportSpeakerCacheLength;
    configuration.spkcacheUpdatePeriod = g.spkcacheUpdatePeriod;
    return configuration;
}

bool matches(Variant variant, const SortformerConfig& configuration) {
    const auto g = exportGeometry(variant);
    const int window = (configuration.chunkLen + configuration.chunkLeftContext +
                        configuration.chunkRightContext) * configuration.subsamplingFactor;
    const int exportedWindow =
        exportSubsampling * (g.chunkLen + exportChunkLeftContext + g.chunkRightContext);
    return window == exportedWindow && configuration.fifoLen == g.fifoLen &&
           configuration.spkcacheLen == exportSpeakerCacheLength;
}

}  // namespace velomir::ModelNames::Sortformer
