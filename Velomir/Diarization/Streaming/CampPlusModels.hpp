#pragma once
// The CAM++ speaker-embedding model pair (a feature preprocessor, then the embedding network):
// where it is kept, how it is fetched from the model hub and how it is loaded.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"

#include <filesystem>
#include <memory>

namespace coreml {
class MLModel;
}

namespace velomir {

struct CampPlusModels {
    std::shared_ptr<coreml::MLModel> preprocessor;  // "waveform" in, "features" out; CPU only
    std::shared_ptr<coreml::MLModel> model;         // "feats" in, "embedding" out; CPU and GPU

    // Both compiled bundles are in `folder`.
    static bool modelsExist(const std::filesystem::path& folder);
    // The models folder (models root + "campplus"), fetched unless both bundles are there or
    // `force` asks for a fresh copy. Blocks; the download's errors pass through.
    static std::filesystem::path download(bool force, DownloadProgressHandler progressHandler = {},
                                          const RepoDownloader& downloader = hubRepoDownloader());
    // Each model from its compiled bundle, else from its package compiled first. Throws
    // ASRError::processingFailed "CAM++ model not found: <name>" when neither form is there,
    // else the platform's error; a failed load keeps nothing.
    static CampPlusModels load(const std::filesystem::path& folder);
    static CampPlusModels downloadAndLoad(DownloadProgressHandler progressHandler = {},
                                          const RepoDownloader& downloader = hubRepoDownloader());
};

}  // namespace velomir
