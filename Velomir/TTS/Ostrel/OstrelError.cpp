/*
 * Builds the two errors whose wording is specific to this engine, passing the bare message or the
 * frame counts along with the finished text so that they stay readable separately.
 */
#include "Velomir/TTS/Ostrel/OstrelError.hpp"

namespace velomir {

OstrelError OstrelError::phonemizationFailed(const std::string& message) {
    return {Case::phonemizationFailed, "Ostrel phonemization failed: " + message, message};
}

OstrelError OstrelError::durationOverflow(long long frames, long long maxFrames) {
    return withDuration("Predicted duration " + std::to_string(frames) + " frames exceeds the largest bucket (" +
                            std::to_string(maxFrames) + "); shorten the input chunk.",
                        frames, maxFrames);
}

}  // namespace velomir
