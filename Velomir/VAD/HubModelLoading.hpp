#pragma once
// How the voice-activity and enhancer engines get their models from the model hub: the hub's
// model-set load (cache check, download of what is missing, timed loads, and its one recovery
// policy around them) and its repository download. Engines take these as replaceable functions,
// so tests and embedding programs can hand in models without a hub.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

struct ModelSetRequest {
    Repo repo;
    std::vector<std::string> modelNames;  // bundle names, in loading order
    std::filesystem::path directory;      // the models folder; the repository's folder lies below
    coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;
    std::optional<std::string> variant;
    DownloadConfig config = DownloadConfig::defaults();
    DownloadProgressHandler progressHandler;  // may be empty
};

// Loaded models by bundle name; a requested name may be absent.
using LoadedModels = std::map<std::string, std::shared_ptr<coreml::MLModel>>;
using ModelSetLoader = std::function<LoadedModels(const ModelSetRequest&)>;

struct RepoDownloadRequest {
    Repo repo;
    std::filesystem::path directory;  // the models folder
    DownloadConfig config = DownloadConfig::defaults();
    DownloadProgressHandler progressHandler;
};
using RepoDownloader = std::function<void(const RepoDownloadRequest&)>;

// The model hub client's operations. Blocking. They throw the hub's errors; in a build without
// the hub client they throw ModelHubUnavailable.
ModelSetLoader hubModelSetLoader();
RepoDownloader hubRepoDownloader();

class ModelHubUnavailable : public std::runtime_error {
public:
    explicit ModelHubUnavailable(const std::string& operation)
        : std::runtime_error("The model hub client is not part of this build: cannot " + operation) {}
};

}  // namespace velomir
