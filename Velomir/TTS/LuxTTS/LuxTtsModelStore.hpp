#pragma once
// The LuxTTS model files and loaded models: the repository made present in the cache (through
// the model hub), the variant's text encoder and flow-matching decoder with the phoneme
// vocabulary, and each vocoder bucket loaded on first use. The repository holds a "gpu" and an
// "ane" set of the two models; the vocoders, tokens.txt and config.json serve both.
//
// A load keeps its models only when the encoder, the decoder and the vocabulary all loaded, so a
// failed load leaves the store unloaded and the next load tries everything again. Calls are
// serialized on one mutex; the download runs outside it.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsTokenizer.hpp"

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

namespace LuxTtsResourceDownloader {

// ~/.cache/velomir/Models, created with its parents when missing (the file system's error is
// thrown as it comes).
std::filesystem::path defaultCacheDirectory();

// The repository folder (`directory`, or the default, followed by "luxtts") once every file of
// the variant is there: downloaded from the hub unless all six stand on disk already. A failed
// download throws LuxTtsError::downloadFailed with its description. Blocks.
std::filesystem::path ensureAssets(const std::optional<std::filesystem::path>& directory, const std::string& variant,
                                   const DownloadProgressHandler& progressHandler = {});

}  // namespace LuxTtsResourceDownloader

class LuxTtsModelStore {
public:
    using ModelRef = std::shared_ptr<coreml::MLModel>;

    LuxTtsModelStore(std::optional<std::filesystem::path> directory, std::string variant,
                     std::optional<coreml::MLComputeUnits> computeUnitsOverride = std::nullopt);
    ~LuxTtsModelStore();

    // Ensures the assets and loads the encoder, decoder and tokens.txt; nothing once loaded.
    // Throws LuxTtsError (downloadFailed, modelFileNotFound, corruptedModel, tokenizerFailed) or
    // the cache folder's file-system error. Blocks.
    void loadIfNeeded(const DownloadProgressHandler& progressHandler = {});
    bool isLoaded();

    // The loaded pieces; LuxTtsError::notInitialized before a load.
    ModelRef textEncoder();
    ModelRef fmDecoder();
    LuxTtsTokenizer tokenizer();
    // The vocoder of a bucket (282 loads Vocoder282, any other Vocoder555), loaded and kept on
    // first use, on the CPU and GPU unless overridden; notInitialized before the first load.
    ModelRef vocoder(int bucket);

    // Drops every model and the vocabulary; the repository folder is kept for the next load.
    void unload();

    // One compiled bundle at `name` below the repository folder: modelFileNotFound when nothing
    // is there, corruptedModel when it does not load.
    ModelRef loadModel(const std::string& name, const coreml::MLModelConfiguration& configuration);

    const std::string& variant() const noexcept { return variant_; }
    std::optional<std::filesystem::path> repoDirectory();
    // The encoder's and decoder's compute units: the override, else CPU and Neural Engine for
    // "ane" and CPU and GPU for any other variant.
    coreml::MLComputeUnits variantComputeUnits() const;

private:
    ModelRef loadModelLocked(const std::filesystem::path& repository, const std::string& name,
                             const coreml::MLModelConfiguration& configuration) const;

    const AppLogger logger_{"LuxTtsModelStore"};
    const std::optional<std::filesystem::path> directory_;
    const std::optional<coreml::MLComputeUnits> computeUnitsOverride_;
    const std::string variant_;
    std::mutex mutex_;
    std::optional<std::filesystem::path> repoDirectory_;
    ModelRef textEncoderModel_, fmDecoderModel_;
    std::map<int, ModelRef> vocoderModels_;
    std::optional<LuxTtsTokenizer> loadedTokenizer_;
};

}  // namespace velomir
