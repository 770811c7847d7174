#pragma once
// Every offline recognizer made by its name over one config: "parakeet" (the transducer),
// "parakeet-unified-offline" (Parakeet Unified in 15 s windows), "canary", "cohere",
// "paraformer" and "sensevoice". The chosen engine's settings are checked first (their own
// errors), then its models are loaded from the models folder (the engine's own files, nothing
// downloaded) or, with none, fetched into the model cache; Cohere's three files are always
// named. The recognizer returned owns its engine.
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"
#include "Velomir/ASR/Offline/Cohere/CoherePipeline.hpp"
#include "Velomir/ASR/OfflineRecognizer.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"
#include "Velomir/ModelHub/CanaryPrecision.hpp"
#include "Velomir/ModelHub/ParaformerPrecision.hpp"
#include "Velomir/ModelHub/SenseVoicePrecision.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace velomir {

struct OfflineRecognizerConfig {
    std::optional<std::filesystem::path> modelsDirectory;
    ASRConfig parakeet = ASRConfig::defaultConfig();
    AsrModelVersion parakeetVersion = AsrModelVersion::v3;
    UnifiedConfig unified = UnifiedConfig::standard(13, 13);
    CanaryPrecision canaryPrecision = CanaryPrecision::int4;
    ParaformerPrecision paraformerPrecision = ParaformerPrecision::fp16;
    SenseVoiceEncoderPrecision senseVoicePrecision = SenseVoiceEncoderPrecision::int8;
    // The Cohere recognizer's encoder, decoder and vocabulary files, its decoder's variant and
    // its decoding.
    struct Cohere {
        std::filesystem::path encoder;
        std::filesystem::path decoder;
        std::filesystem::path vocabulary;
        CoherePipeline::DecoderVariant variant = CoherePipeline::DecoderVariant::v2;
        CoherePipeline::Decoding decoding{.language = CohereAsrConfig::Language::english, .maxNewTokens = 200};
    } cohere;
};

// "parakeet", "parakeet-unified-offline", "canary", "cohere", "paraformer", "sensevoice".
std::span<const std::string_view> offlineRecognizerNames();

// UnknownEngineError for any other name; the configs', download and load errors unchanged.
std::unique_ptr<OfflineRecognizer> makeOfflineRecognizer(std::string_view name, const OfflineRecognizerConfig& config);

}  // namespace velomir
