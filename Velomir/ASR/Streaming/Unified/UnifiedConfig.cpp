#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"

namespace velomir {

UnifiedConfig UnifiedConfig::standard(std::int64_t chunkFrames, std::int64_t rightFrames) {
    return {70, chunkFrames, rightFrames, 16000, 1280, 128, 2, 640, 1024, 10};
}

std::string UnifiedConfig::encoderVariantTag() const {
    return std::to_string(leftFrames) + "_" + std::to_string(chunkFrames) + "_" + std::to_string(rightFrames);
}

}  // namespace velomir
