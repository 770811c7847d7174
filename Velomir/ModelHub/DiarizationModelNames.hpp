#pragma once
// File names of the diarizers' repositories (the Sortformer family has its own header).
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/SortformerModelNames.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::ModelNames {

namespace Diarizer {
inline constexpr std::string_view segmentation = "pyannote_segmentation";
inline constexpr std::string_view embedding = "wespeaker_v2";
inline constexpr std::string_view segmentationFile = "pyannote_segmentation.mlmodelc";
inline constexpr std::string_view embeddingFile = "wespeaker_v2.mlmodelc";
const NameSet& requiredModels();
}  // namespace Diarizer

namespace OfflineDiarizer {
inline constexpr std::string_view segmentation = "Segmentation";
inline constexpr std::string_view fbank = "FBank";
inline constexpr std::string_view embedding = "Embedding";
inline constexpr std::string_view pldaRho = "PldaRho";
inline constexpr std::string_view segmentationFile = "Segmentation.mlmodelc";
inline constexpr std::string_view fbankFile = "FBank.mlmodelc";
inline constexpr std::string_view embeddingFile = "Embedding.mlmodelc";
inline constexpr std::string_view pldaRhoFile = "PldaRho.mlmodelc";
inline constexpr std::string_view pldaParametersFile = "plda-parameters.json";
const NameSet& requiredModels();
}  // namespace OfflineDiarizer

namespace Nemotron3 {
inline constexpr std::string_view silenceEmbeddingFile = "learnable_sil_emb.bin";
inline constexpr std::string_view preEncodeProjectionFile = "pre_encode_proj_t.bin";
inline constexpr std::string_view weightsVersionTag = "ga-2026-09-23";
inline constexpr std::string_view releaseMarkerFile = ".velomir-nemotron3-weights";
const NameSet& requiredModels();
}  // namespace Nemotron3

namespace LSEEND {
enum class Variant { ami, callhome, dihard2, dihard3 };
inline constexpr std::array<Variant, 4> allVariants{Variant::ami, Variant::callhome,
                                                    Variant::dihard2, Variant::dihard3};
inline constexpr Variant defaultVariant = Variant::dihard3;
// "ls_eend_ami", "ls_eend_ch", "ls_eend_dih2", "ls_eend_dih3".
std::string description(Variant variant);
Repo repo(Variant variant);

// The step in tenths of a second is the raw value.
enum class StepSize { step100ms = 1, step200ms, step300ms, step400ms, step500ms };
inline constexpr std::array<StepSize, 5> allStepSizes{StepSize::step100ms, StepSize::step200ms,
                                                      StepSize::step300ms, StepSize::step400ms,
                                                      StepSize::step500ms};
inline constexpr StepSize defaultStepSize = StepSize::step100ms;
inline int rawValue(StepSize step) { return static_cast<int>(step); }
std::optional<StepSize> stepSizeFromRawValue(int rawValue);
// "100ms" to "500ms".
std::string description(StepSize step);

// "ls_eend_" + the variant's short name + "_" + the step: "ls_eend_ch_300ms".
std::string modelName(Variant variant, StepSize stepSize);
// The 20 model folders of every variant and step.
const NameSet& allModelFiles();
std::vector<std::string> requiredModels(Variant variant, StepSize stepSize);
const std::vector<std::string>& defaultRequiredModels();
}  // namespace LSEEND

// The step's folder, the model name, ".mlmodelc": "300ms/ls_eend_ch_300ms.mlmodelc".
std::string lsEendModelStem(LSEEND::StepSize step, LSEEND::Variant variant);

}  // namespace velomir::ModelNames
