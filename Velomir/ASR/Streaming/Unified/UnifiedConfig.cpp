#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

namespace velomir {
namespace {

void requireUnifiedAtLeast(const char* field, std::int64_t value, std::int64_t lowest) {
    if (value < lowest)
        throw ASRError::processingFailed(fieldOutOfRange(field, "at least " + std::to_string(lowest), value));
}

}  // namespace

UnifiedConfig UnifiedConfig::standard(std::int64_t chunkFrames, std::int64_t rightFrames) {
    return {70, chunkFrames, rightFrames, 16000, 1280, 128, 2, 640, 1024, 10};
}

void UnifiedConfig::validate() const {
    requireUnifiedAtLeast("leftFrames", leftFrames, 0);
    requireUnifiedAtLeast("chunkFrames", chunkFrames, 1);
    requireUnifiedAtLeast("rightFrames", rightFrames, 0);
    requireUnifiedAtLeast("sampleRate", sampleRate, 1);
    requireUnifiedAtLeast("frameSamples", frameSamples, 1);
    requireUnifiedAtLeast("melFeatures", melFeatures, 1);
    requireUnifiedAtLeast("decoderLayers", decoderLayers, 1);
    requireUnifiedAtLeast("decoderHidden", decoderHidden, 1);
    requireUnifiedAtLeast("blankIdx", blankIdx, 0);
    requireUnifiedAtLeast("maxSymbolsPerFrame", maxSymbolsPerFrame, 1);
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

std::string UnifiedConfig::encoderVariantTag() const {
    return std::to_string(leftFrames) + "_" + std::to_string(chunkFrames) + "_" + std::to_string(rightFrames);
}

}  // namespace velomir
