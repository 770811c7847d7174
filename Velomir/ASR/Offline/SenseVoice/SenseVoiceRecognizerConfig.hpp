#pragma once
// What a SenseVoice recognizer is made with: the encoder build to load and the language and
// text-normalization query ids its encoder is told with every clip.
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceConfig.hpp"
#include "Velomir/ModelHub/SenseVoicePrecision.hpp"

#include <cstdint>
#include <string>

namespace velomir {

struct SenseVoiceRecognizerConfig {
    // The ids index the encoder's sixteen query embeddings.
    static constexpr std::int32_t queryIds = 16;

    SenseVoiceEncoderPrecision precision = SenseVoiceEncoderPrecision::int8;
    std::int32_t language = SenseVoiceConfig::defaultLanguage;
    std::int32_t textNorm = SenseVoiceConfig::defaultTextNorm;

    // ASRError::processingFailed for a precision that is none of the builds, or a query id that
    // is no embedding of the encoder's.
    void validate() const;
    // "precision=int8, language=0, textNorm=15".
    std::string describe() const;
};

}  // namespace velomir
