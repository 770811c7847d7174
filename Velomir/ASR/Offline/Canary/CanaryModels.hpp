#pragma once
// The Canary model set: preprocessor (samples to features), encoder (features to 188 frames of
// 1024), decoder (tokens and frames to one hidden state per position), projection (a hidden
// state to token scores) and the vocabulary, all in the models root's "canary-1b-v2" folder.
// A model is "<name>.mlmodelc", else "<name>.mlpackage" compiled on every load. Loaded once,
// then only read.
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ModelHub/CanaryPrecision.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace coreml {
class MLModel;
struct MLModelConfiguration;
}  // namespace coreml

namespace velomir {

struct CanaryModels {
    std::shared_ptr<coreml::MLModel> preprocessor;  // CPU only
    std::shared_ptr<coreml::MLModel> encoder;       // the precision's compute units
    std::shared_ptr<coreml::MLModel> decoder;       // the precision's compute units
    std::shared_ptr<coreml::MLModel> projection;    // CPU and Neural Engine
    std::shared_ptr<const Tokenizer> tokenizer;     // vocab.json

    // The models root: Application Support/Velomir/Models (the temporary folder's when the
    // system names none). Nothing is created.
    static std::filesystem::path defaultCacheDirectory();
    // Every file the precision needs exists in `folder` (names only: a bundle is not opened, and
    // a package in place of a bundle does not count).
    static bool modelsExist(const std::filesystem::path& folder, CanaryPrecision precision);
    // The model folder, fetched from the hub with the precision as its variant unless the files
    // are there already or `force` asks for a fresh copy. Blocks; the hub's errors pass through.
    static std::filesystem::path download(CanaryPrecision precision, bool force = false,
                                          DownloadProgressHandler progressHandler = {},
                                          const RepoDownloader& downloader = hubRepoDownloader());
    // The four models and the vocabulary, in that order; the first failure ends the load:
    // ASRError::processingFailed("Canary model not found: NAME"), the platform's load errors,
    // the vocabulary's read errors.
    static CanaryModels load(const std::filesystem::path& folder, CanaryPrecision precision);
    static CanaryModels downloadAndLoad(CanaryPrecision precision, DownloadProgressHandler progressHandler = {},
                                        const RepoDownloader& downloader = hubRepoDownloader());
    static std::shared_ptr<coreml::MLModel> loadModel(const std::string& name, const std::filesystem::path& folder,
                                                      const coreml::MLModelConfiguration& configuration);
};

}  // namespace velomir
