#pragma once
// The Ostrel models of one variant. The resource downloader finds the repository folder
// (<models root>/ostrel-v2-coreml/<variant>, the root being the caller's folder or
// ~/.cache/velomir/Models) and has the hub download the whole repository when any of its nine
// bundles is missing: encoder.mlmodelc and synthesizer_f<B>.mlmodelc for B in 256, 384, 512,
// 640, 768, 896, 1024, 2048. Presence is all that is checked; a bundle that does not load is
// reported and left in place. The store loads the encoder at once and each bucket model on its
// first use, keeping it for the store's life. Calls are serialized on one mutex; the file check
// and download run outside it. Every call blocks.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/Ostrel/OstrelConstants.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace coreml {
class MLModel;
}

namespace velomir {

namespace OstrelResourceDownloader {

// ~/.cache/velomir/Models, created with its parents when missing.
std::filesystem::path defaultCacheDirectory();
// The variant's repository folder below `directory` (or the default), downloaded unless all nine
// bundles are there. A failed download throws OstrelError::downloadFailed with its description;
// the default folder's errors pass through.
std::filesystem::path ensureModels(OstrelVariant variant, const std::optional<std::filesystem::path>& directory,
                                   const DownloadProgressHandler& progress = {});

}  // namespace OstrelResourceDownloader

class OstrelModelStore {
public:
    using ModelRef = std::shared_ptr<coreml::MLModel>;
    struct Bucket {
        ModelRef model;
        int frames = 0;  // the model's frame length B
    };

    OstrelModelStore(OstrelVariant variant, std::optional<std::filesystem::path> directory,
                     coreml::MLComputeUnits computeUnits);
    ~OstrelModelStore();

    OstrelVariant variant() const noexcept { return variant_; }

    // Makes the files present and loads the encoder, unless it is loaded. Throws the downloader's
    // errors, modelFileNotFound and corruptedModel (the repository folder stays recorded).
    void loadIfNeeded();
    // The loaded encoder; notInitialized when there is none.
    ModelRef encoder();
    // The smallest bucket that holds `frames`, loaded on first use. durationOverflow above 2048;
    // notInitialized before loadIfNeeded found the folder; the load's errors (nothing kept).
    Bucket bucketModel(long long frames);
    // The frame length of the smallest bucket that holds `frames`; durationOverflow above 2048.
    static int bucketFrames(long long frames);
    // Drops the encoder and every bucket model; the repository folder is kept.
    void unload();

    // `folder`/`name` loaded with the store's compute units: modelFileNotFound when nothing is
    // there, corruptedModel with the load error's text when it does not load.
    ModelRef loadModel(const std::filesystem::path& folder, const std::string& name) const;

private:
    const AppLogger logger_{"OstrelModelStore"};
    const OstrelVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const coreml::MLComputeUnits computeUnits_;
    std::mutex mutex_;
    ModelRef encoderModel_;
    std::map<int, ModelRef> bucketModels_;
    std::optional<std::filesystem::path> repoDirectory_;
};

}  // namespace velomir
