/*
 * Builds the two errors whose messages carry run-time values, handing the raw values on beside the
 * text.
 */
#include "Velomir/TTS/Lorimel/LorimelError.hpp"

namespace velomir {

LorimelError LorimelError::unsupportedComputeUnits(const std::string& name) {
    return {Case::unsupportedComputeUnits,
            "Lorimel does not support compute units " + name + ": the LSTMs abort on the GPU. " +
                "Use .cpuOnly or .cpuAndNeuralEngine.",
            name};
}

// 4200 frames against 4000 read "Predicted duration 4200 frames exceeds the model limit (4000);
// shorten the input."
LorimelError LorimelError::durationOverflow(long long frames, long long maxFrames) {
    return withDuration("Predicted duration " + std::to_string(frames) + " frames exceeds the model limit (" +
                            std::to_string(maxFrames) + "); shorten the input.",
                        frames, maxFrames);
}

}  // namespace velomir
