#pragma once
// Every diarizer made by its name over one config: "offline" (the segmentation, embedding and
// clustering pipeline), "streaming" (the streaming diarizer and its speaker database),
// "sortformer" (streaming Sortformer), "sortformer-offline", "lseend" and "nemotron3". The
// chosen engine's config is validated first (its own error), then its models are fetched into
// the models folder (none: the model cache; the offline Sortformer always uses the cache) and
// loaded; the diarizer returned owns its engine.
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineConfig.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Config.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"
#include "Velomir/Diarization/SpeakerDiarizer.hpp"
#include "Velomir/Diarization/Streaming/DiarizerConfig.hpp"
#include "Velomir/ModelHub/DiarizationModelNames.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace velomir {

class DiarizerManager;
class LSEENDDiarizer;
class Nemotron3Diarizer;
class OfflineDiarizerManager;
class OfflineSortformerDiarizer;
class SortformerDiarizer;

struct SpeakerDiarizerConfig {
    std::optional<std::filesystem::path> modelsDirectory;
    OfflineDiarizerConfig offline = OfflineDiarizerConfig::defaults();
    DiarizerConfig streaming = DiarizerConfig::defaults();
    SortformerConfig sortformer = SortformerConfig::defaultPreset();
    OfflineSortformerConfig sortformerOffline = OfflineSortformerConfig::defaults();
    ModelNames::LSEEND::Variant lseendVariant = ModelNames::LSEEND::defaultVariant;
    ModelNames::LSEEND::StepSize lseendStep = ModelNames::LSEEND::defaultStepSize;
    // The timeline the streaming end-to-end diarizers (Sortformer, LS-EEND) fill.
    DiarizerTimelineConfig timeline = DiarizerTimelineConfig::defaults();
    Nemotron3Config nemotron3 = Nemotron3Config::low();
};

// "offline", "streaming", "sortformer", "sortformer-offline", "lseend", "nemotron3".
std::span<const std::string_view> speakerDiarizerNames();

// UnknownEngineError for any other name; the config's, download and load errors unchanged.
std::unique_ptr<SpeakerDiarizer> makeSpeakerDiarizer(std::string_view name, const SpeakerDiarizerConfig& config);

// The engines themselves, made and loaded as makeSpeakerDiarizer makes them, for a caller that
// needs an engine's own calls beyond the face (streaming pieces, enrolled speakers, a timeline,
// the chunks' probabilities):
//
//   const auto lseend = makeLseendEngine(config);
//   const auto timeline = lseend->processComplete(samples, 16000, std::nullopt, true, {});
std::unique_ptr<OfflineDiarizerManager> makeOfflineDiarizerEngine(const SpeakerDiarizerConfig& config);
std::unique_ptr<DiarizerManager> makeStreamingDiarizerEngine(const SpeakerDiarizerConfig& config);
std::unique_ptr<SortformerDiarizer> makeSortformerEngine(const SpeakerDiarizerConfig& config);
std::unique_ptr<OfflineSortformerDiarizer> makeOfflineSortformerEngine(const SpeakerDiarizerConfig& config);
std::unique_ptr<LSEENDDiarizer> makeLseendEngine(const SpeakerDiarizerConfig& config);
std::unique_ptr<Nemotron3Diarizer> makeNemotron3Engine(const SpeakerDiarizerConfig& config);

}  // namespace velomir
