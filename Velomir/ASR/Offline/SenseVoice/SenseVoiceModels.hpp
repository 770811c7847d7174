#pragma once
// The SenseVoice model set: the preprocessor (samples × 32768 to 560 features per frame, run on
// the CPU), the CTC encoder of one precision (fp16 "SenseVoiceSmall", int8, fp32) and the
// vocabulary, all in the models root's "sensevoice-small" folder. A model is "<name>.mlmodelc",
// else "<name>.mlpackage" compiled on every load. Loaded once, then only read; copies share the
// models. Found, fetched and loaded as VocabularyModelSet says; the precision is the hub's
// variant.
#include "Velomir/ASR/Offline/VocabularyModelSet.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/SenseVoicePrecision.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace coreml {
class MLModel;
}  // namespace coreml

namespace velomir {

struct SenseVoiceModels : VocabularyModelSet<SenseVoiceModels, SenseVoiceEncoderPrecision> {
    std::shared_ptr<coreml::MLModel> preprocessor;  // "waveform" → "features"; CPU only
    std::shared_ptr<coreml::MLModel> encoder;       // "speech", "speech_lengths", "language", "textnorm" → "ctc_logits"
    TokenVocabulary vocabulary;

    static constexpr std::string_view family = "SenseVoice";
    static constexpr Repo repo = Repo::senseVoiceSmall;
    static constexpr std::string_view vocabularyFile = ModelNames::SenseVoice::vocabularyFile;

    // The precision's three files: the preprocessor, the encoder and vocab.json.
    static ModelNames::NameSet requiredModels(SenseVoiceEncoderPrecision precision);
    static std::optional<std::string> hubVariant(SenseVoiceEncoderPrecision precision) {
        return std::string(rawValue(precision));
    }
    // The preprocessor, the encoder, then the vocabulary; the first failure ends the load and
    // keeps nothing. Logs "Loaded SenseVoice (encoder: int8, vocab: N)".
    static SenseVoiceModels load(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision);
};

}  // namespace velomir
