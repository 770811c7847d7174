#pragma once
// The FSMN detector's model pair (a feature preprocessor and a frame scorer), where it is kept,
// how it is fetched and how it is loaded.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/HubModelLoading.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace coreml {
class MLModel;
struct MLModelConfiguration;
}  // namespace coreml

namespace velomir {

struct FsmnVadModels {
    std::shared_ptr<coreml::MLModel> preprocessor;  // "waveform" in, "features" out; CPU only
    std::shared_ptr<coreml::MLModel> scorer;        // "feats" in, "scores" out; CPU and NE

    // Application Support/Velomir/Models (the temporary folder's when there is none).
    static std::filesystem::path defaultCacheDirectory();
    // Both compiled bundles are in `folder`.
    static bool modelsExist(const std::filesystem::path& folder);
    // The model folder (models root + "fsmn-vad"), fetched unless both bundles are there or
    // `force` asks for a fresh copy. Blocks; throws the download's errors.
    static std::filesystem::path download(bool force, DownloadProgressHandler progressHandler = {},
                                          const RepoDownloader& downloader = hubRepoDownloader());
    // `name` + ".mlmodelc" from `folder`, else `name` + ".mlpackage" compiled first. Throws
    // ASRError::processingFailed when neither exists, else the platform's error.
    static std::shared_ptr<coreml::MLModel> loadModel(const std::string& name,
                                                      const std::filesystem::path& folder,
                                                      const coreml::MLModelConfiguration& configuration);
    static FsmnVadModels load(const std::filesystem::path& folder);
    static FsmnVadModels downloadAndLoad(DownloadProgressHandler progressHandler = {},
                                         const RepoDownloader& downloader = hubRepoDownloader());
};

}  // namespace velomir
