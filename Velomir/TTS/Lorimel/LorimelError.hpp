#pragma once
// The Lorimel engine's error type, raised by its model store, synthesizer and manager: one case
// per way a Lorimel call fails, what() the readable description callers show or log. The cases
// it shares with Ostrel come from CompactTtsError.
#include "Velomir/TTS/FrontEnd/CompactTtsError.hpp"

#include <string>
#include <string_view>

namespace velomir {

enum class LorimelErrorCase {
    downloadFailed,
    modelFileNotFound,
    corruptedModel,
    unsupportedComputeUnits,
    inputProcessingFailed,
    durationOverflow,
    predictionFailed,
    notInitialized,
    invalidSetting,
};

class LorimelError : public CompactTtsError<LorimelError, LorimelErrorCase> {
public:
    static constexpr std::string_view engine = "Lorimel";

    // `name` is the compute units' name ("cpuAndGPU", "all", "unknown").
    static LorimelError unsupportedComputeUnits(const std::string& name);
    static LorimelError durationOverflow(long long frames, long long maxFrames);

private:
    friend CompactTtsError;
    using CompactTtsError::CompactTtsError;
};

}  // namespace velomir
