#pragma once
// Every offline recognizer made by its name over one config: "parakeet" (the transducer),
// "parakeet-unified-offline" (Parakeet Unified in 15 s windows), "canary", "cohere",
// "paraformer" and "sensevoice". The chosen engine's settings are checked first (their own
// errors), then its models are loaded from the models folder (the engine's own files, nothing
// downloaded) or, with none, fetched into the model cache; Cohere's three files are always
// named. The recognizer returned owns its engine.
//
//   OfflineRecognizerConfig config;
//   config.senseVoice.precision = SenseVoiceEncoderPrecision::fp16;
//   const auto text = makeOfflineRecognizer("sensevoice", config)->transcribe(samples);
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"
#include "Velomir/ASR/Offline/Canary/CanaryRecognizerConfig.hpp"
#include "Velomir/ASR/Offline/Cohere/CohereRecognizerConfig.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerRecognizerConfig.hpp"
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceRecognizerConfig.hpp"
#include "Velomir/ASR/OfflineRecognizer.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"
#include "Velomir/ModelHub/UnifiedEncoderPrecision.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace velomir {

class AsrManager;
class CanaryManager;
class ParaformerManager;
class SenseVoiceManager;
class UnifiedAsrManager;

struct OfflineRecognizerConfig {
    std::optional<std::filesystem::path> modelsDirectory;
    ASRConfig parakeet = ASRConfig::defaultConfig();
    AsrModelVersion parakeetVersion = AsrModelVersion::v3;
    UnifiedConfig unified = UnifiedConfig::standard(13, 13);
    UnifiedEncoderPrecision unifiedPrecision = UnifiedEncoderPrecision::int8;
    CanaryRecognizerConfig canary;
    CohereRecognizerConfig cohere;
    ParaformerRecognizerConfig paraformer;
    SenseVoiceRecognizerConfig senseVoice;
};

// "parakeet", "parakeet-unified-offline", "canary", "cohere", "paraformer", "sensevoice".
std::span<const std::string_view> offlineRecognizerNames();

// UnknownEngineError for any other name; the configs', download and load errors unchanged.
std::unique_ptr<OfflineRecognizer> makeOfflineRecognizer(std::string_view name, const OfflineRecognizerConfig& config);

// The engines themselves, made and loaded as makeOfflineRecognizer makes them, for a caller that
// needs an engine's own calls beyond the face (Paraformer's timed segments, SenseVoice's tags,
// the transducer's token times, Cohere's stage timings, one window's steps):
//
//   const auto senseVoice = makeSenseVoiceEngine(config);
//   const auto tagged = senseVoice->transcribeWithTags(samples);
std::unique_ptr<AsrManager> makeParakeetEngine(const OfflineRecognizerConfig& config);
std::unique_ptr<UnifiedAsrManager> makeUnifiedOfflineEngine(const OfflineRecognizerConfig& config);
std::unique_ptr<CanaryManager> makeCanaryEngine(const OfflineRecognizerConfig& config);
std::unique_ptr<ParaformerManager> makeParaformerEngine(const OfflineRecognizerConfig& config);
std::unique_ptr<SenseVoiceManager> makeSenseVoiceEngine(const OfflineRecognizerConfig& config);
// Cohere's loaded models, the pipeline over them and the config's decoding.
struct CohereEngine {
    CoherePipeline::LoadedModels models;
    CoherePipeline pipeline;
    CoherePipeline::Decoding decoding;
};
std::unique_ptr<CohereEngine> makeCohereEngine(const OfflineRecognizerConfig& config);

}  // namespace velomir
