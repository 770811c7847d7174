#pragma once
// The streaming diarizer's model pair: the speaker segmentation model
// ("pyannote_segmentation.mlmodelc") and the speaker embedding model ("wespeaker_v2.mlmodelc"),
// with the time it took to get them ready. Fetched from the diarizer repository through the
// model hub's load with recovery (a first failure that is neither offline mode, a cancellation
// nor a transient network error deletes the whole "speaker-diarization" folder, the offline
// diarizer's files included, and loads once more), or loaded from bundles already on disk.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/HubModelLoading.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace coreml {
class MLModel;
}

namespace velomir {

struct DiarizerModels {
    std::shared_ptr<const coreml::MLModel> segmentationModel;
    std::shared_ptr<const coreml::MLModel> embeddingModel;
    double compilationDuration = 0;  // seconds, downloads included

    // The two bundle names.
    static const ModelNames::NameSet& requiredModels();
    // Application Support/Velomir/Models/speaker-diarization.
    static std::filesystem::path defaultModelsDirectory();
    // Low-precision GPU accumulation allowed; CPU and Neural Engine when the environment holds
    // "CI" (even empty), else all compute units. The CPU runs every model here; the units are
    // recorded on the loaded models.
    static coreml::MLModelConfiguration defaultConfiguration();

    // `folder` is the repository folder (default: defaultModelsDirectory()); the loader gets its
    // parent as the models root. Blocks. Throws the loader's errors, and
    // DiarizerError::modelDownloadFailed when it returns without one of the two bundles.
    static DiarizerModels downloadAndLoad(const std::optional<std::filesystem::path>& folder = std::nullopt,
                                          const std::optional<coreml::MLModelConfiguration>& configuration = std::nullopt,
                                          DownloadProgressHandler progressHandler = {},
                                          const ModelSetLoader& loader = hubModelSetLoader());
    // Two compiled bundles on disk, segmentation first; no download, no retry: a load error is
    // thrown as it is.
    static DiarizerModels load(const std::filesystem::path& segmentationPath, const std::filesystem::path& embeddingPath,
                               const std::optional<coreml::MLModelConfiguration>& configuration = std::nullopt);
};

}  // namespace velomir
