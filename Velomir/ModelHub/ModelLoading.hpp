#pragma once
// The road every engine takes to its models: make sure the repository's files are cached,
// download what is missing, load, and after a failed load decide once (LoadRecovery) whether
// to delete the cache, download again and load a second time. Damaged files that cannot be
// mended that way (offline, or the download after the deletion failed) fail with
// DamagedModelError, which names the folder and the damage. Blocks.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"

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

namespace velomir::ModelHub {

using LoadedModels = std::map<std::string, std::shared_ptr<coreml::MLModel>>;

struct LoadRequest {
    Repo repo = Repo::vad;
    std::filesystem::path directory;    // the models folder
    std::optional<std::string> variant;
    DownloadConfig config = DownloadConfig::defaults();
    DownloadProgressHandler progressHandler;  // may be empty
};

// Runs `load` after the cache check of `requiredNames` (missing ones are downloaded; offline,
// DownloadError::modelMissing). A failed first download is passed up as it is; so is a failed
// second load.
void loadWithRecoveryRunning(const LoadRequest& request, const ModelNames::NameSet& requiredNames,
                             const std::function<void()>& load);

template <typename Load>
auto loadWithRecovery(const LoadRequest& request, const ModelNames::NameSet& requiredNames,
                      Load&& load) {
    std::optional<decltype(load())> result;
    loadWithRecoveryRunning(request, requiredNames, [&] { result.emplace(load()); });
    return std::move(*result);
}

// The same recovery for a folder whose files come another way (a set made on this machine from
// its maker's weights): `ensure` brings them, `load` loads them; after a failed load the folder
// of `request` is deleted and both run once more, as the recovery policy decides.
void loadWithRecoveryEnsuring(const LoadRequest& request, const ModelNames::NameSet& requiredNames,
                              const std::function<void()>& ensure, const std::function<void()>& load);

// Loads the compiled bundles `modelNames` in order from the repository folder, downloading the
// repository first when one of its files is absent. No recovery.
LoadedModels loadModels(const LoadRequest& request, const std::vector<std::string>& modelNames,
                        coreml::MLComputeUnits computeUnits);

// loadModels, and once more after the cache was deleted when the recovery policy allows; a
// failed first download is passed up as it is.
LoadedModels loadModelsWithRecovery(const LoadRequest& request,
                                    const std::vector<std::string>& modelNames,
                                    coreml::MLComputeUnits computeUnits);

}  // namespace velomir::ModelHub
