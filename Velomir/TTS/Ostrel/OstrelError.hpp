#pragma once
// The Ostrel engine's error type: one case per way an Ostrel call fails, each with the readable
// description callers show or log (numbers in plain decimal). The cases it shares with Lorimel
// come from CompactTtsError.
#include "Velomir/TTS/FrontEnd/CompactTtsError.hpp"

#include <string>
#include <string_view>

namespace velomir {

enum class OstrelErrorCase {
    downloadFailed,
    modelFileNotFound,
    corruptedModel,
    phonemizationFailed,
    inputProcessingFailed,
    durationOverflow,
    predictionFailed,
    notInitialized,
    invalidSetting,
};

class OstrelError : public CompactTtsError<OstrelError, OstrelErrorCase> {
public:
    static constexpr std::string_view engine = "Ostrel";

    static OstrelError phonemizationFailed(const std::string& message);
    static OstrelError durationOverflow(long long frames, long long maxFrames);

private:
    friend CompactTtsError;
    using CompactTtsError::CompactTtsError;
};

}  // namespace velomir
