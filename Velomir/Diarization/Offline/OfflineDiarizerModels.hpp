#pragma once
// The offline diarizer's model set: segmentation, filter bank, speaker embedding, PLDA
// projection and the PLDA psi vector, with the time it took to get them ready.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

struct OfflineDiarizerModels {
    // Brings the named compiled models of the diarizer repository into `folder` (downloading
    // and recovering as the package's loading policy says) and loads them with `units`.
    using ModelSetLoader = std::function<std::map<std::string, std::shared_ptr<const coreml::MLModel>>(
        const std::vector<std::string>& names, const std::filesystem::path& folder, coreml::MLComputeUnits units)>;

    // The hub's load with recovery of the diarizer repository's offline set (folder: the
    // models folder the repository folder lies below); `progress` sees its download.
    static ModelSetLoader hubLoader(DownloadProgressHandler progress = {});

    std::shared_ptr<const coreml::MLModel> segmentationModel;
    std::shared_ptr<const coreml::MLModel> fbankModel;
    std::shared_ptr<const coreml::MLModel> embeddingModel;
    std::shared_ptr<const coreml::MLModel> pldaRhoModel;
    std::vector<double> pldaPsi;
    double compilationDuration = 0;

    // Loads the three main models with the configuration's compute units (all without one) and
    // the filter bank on the CPU, then psi. Throws modelNotLoaded for a model the loader did
    // not return, and the loader's and psi's errors as they come.
    static OfflineDiarizerModels load(const ModelSetLoader& loader,
                                      const std::optional<std::filesystem::path>& folder = std::nullopt,
                                      const std::optional<coreml::MLModelConfiguration>& configuration = std::nullopt);

    // The psi vector of "plda-parameters.json" in `folder` or its repository sub-folders.
    static std::vector<double> loadPldaPsi(const std::filesystem::path& folder);
};

}  // namespace velomir
