/*
 * Builds, checks and prints the constants that size the windows, the features and the decoder.
 * Construction does no checking: standard accepts the frame counts it is given, and a bad value is
 * refused only when validate is called.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

#include <tuple>

namespace velomir {

// The values are positional and must follow the order in which the struct declares its fields; all
// share one type, so a swap would still compile.
UnifiedConfig UnifiedConfig::standard(std::int64_t chunkFrames, std::int64_t rightFrames) {
    return {70, chunkFrames, rightFrames, 16000, 1280, 128, 2, 640, 1024, 10};
}

void UnifiedConfig::validate() const {
    // Checked from top to bottom, so with several bad fields the first one listed is reported. A
    // zero sampleRate would divide by zero in latencyMs, and a zero frameSamples in
    // UnifiedBatchLayout, hence their lower bound of 1.
    for (const auto& [field, value, lowest] : {std::tuple{"leftFrames", leftFrames, std::int64_t(0)},
                                                {"chunkFrames", chunkFrames, std::int64_t(1)},
                                                {"rightFrames", rightFrames, std::int64_t(0)},
                                                {"sampleRate", sampleRate, std::int64_t(1)},
                                                {"frameSamples", frameSamples, std::int64_t(1)},
                                                {"melFeatures", melFeatures, std::int64_t(1)},
                                                {"decoderLayers", decoderLayers, std::int64_t(1)},
                                                {"decoderHidden", decoderHidden, std::int64_t(1)},
                                                {"blankIdx", blankIdx, std::int64_t(0)},
                                                {"maxSymbolsPerFrame", maxSymbolsPerFrame, std::int64_t(1)}})
        if (auto problem = belowLowest(field, value, lowest)) throw ASRError::processingFailed(*problem);
}

std::string UnifiedConfig::describe() const {
    return ConfigFields()
        .add("leftFrames", leftFrames)
        .add("chunkFrames", chunkFrames)
        .add("rightFrames", rightFrames)
        .add("sampleRate", sampleRate)
        .add("frameSamples", frameSamples)
        .add("melFeatures", melFeatures)
        .add("decoderLayers", decoderLayers)
        .add("decoderHidden", decoderHidden)
        .add("blankIdx", blankIdx)
        .add("maxSymbolsPerFrame", maxSymbolsPerFrame)
        .text();
}

// standard(7, 1) gives "70_7_1".
std::string UnifiedConfig::encoderVariantTag() const {
    return std::to_string(leftFrames) + "_" + std::to_string(chunkFrames) + "_" + std::to_string(rightFrames);
}

}  // namespace velomir
