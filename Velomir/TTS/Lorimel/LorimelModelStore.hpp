#pragma once
// What the Lorimel engine loads for one variant: the text model, the acoustic model and the
// phoneme vocabulary of "Tessolin/lorimel-8m-coreml" <variant>/, found in the repository folder
// (the caller's folder or ~/.cache/velomir/Models, then "lorimel-8m-coreml/int8" or "/fp32") or
// downloaded through the model hub when one of the three is missing. Compute units that would
// put the models on the GPU (cpuAndGPU, all) are refused before any folder is made or request
// sent. Nothing cached is ever deleted or fetched again after a failed load: the error is
// reported and the next load tries again from the files on disk. Calls are serialized on one
// lock, which the download does not hold. Blocks.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Lorimel/LorimelConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace coreml {
class MLModel;
}

namespace velomir {

class LorimelModelStore {
public:
    using ModelRef = std::shared_ptr<coreml::MLModel>;
    struct Models {
        ModelRef text;
        ModelRef acoustic;
    };

    LorimelModelStore(LorimelVariant variant, std::optional<std::filesystem::path> directory,
                      coreml::MLComputeUnits computeUnits);
    ~LorimelModelStore();

    // The units the models load on: the CPU alone or with the neural engine, never the GPU.
    static bool runsOffTheGPU(coreml::MLComputeUnits units);

    // Nothing when all three are loaded. Otherwise, in order: the compute units checked
    // (LorimelError::unsupportedComputeUnits), the files made present (ensureModels), both models
    // loaded (each kept once loaded), the vocabulary read (modelFileNotFound "vocab.json: <why>"),
    // and "Lorimel <variant> loaded from <folder> (<units>)" logged.
    void loadIfNeeded();
    // Both models, or LorimelError::notInitialized when either is missing.
    Models models();
    // The vocabulary, or LorimelError::notInitialized.
    KokoroAneVocab vocabulary();
    // The vocabulary as it is: none before a load. Never throws.
    std::optional<KokoroAneVocab> loadedVocabulary();
    // True when both models are loaded (the vocabulary is not consulted).
    bool isLoaded();
    // Drops both models and the vocabulary; the files stay for the next load.
    void cleanup();

    // The repository folder with every required name present, or as the hub downloaded it
    // (LorimelError::downloadFailed with the hub's error). Presence alone is tested.
    std::filesystem::path ensureModels();
    // One compiled bundle of `folder`: modelFileNotFound when nothing is there, corruptedModel
    // when Core ML cannot load it.
    ModelRef loadModel(const std::filesystem::path& folder, const std::string& name) const;
    // ~/.cache/velomir/Models, created when missing (the file system's error thrown as it comes).
    static std::filesystem::path defaultCacheDirectory();

    LorimelVariant variant() const noexcept { return variant_; }
    coreml::MLComputeUnits computeUnits() const noexcept { return computeUnits_; }

private:
    const AppLogger logger_{"LorimelModelStore"};
    const LorimelVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const coreml::MLComputeUnits computeUnits_;
    std::mutex mutex_;
    ModelRef textModel_, acousticModel_;
    std::optional<KokoroAneVocab> vocab_;
};

}  // namespace velomir
