/*
 * Keeps one variant's two models and vocabulary in memory and brings their files to disk when
 * needed. A load goes from the in-memory check to the compute unit check, then the files, then the
 * models and vocabulary. The accessors hand out copies under the same lock, so cleanup() drops the
 * store's own references without taking a model from a synthesis in progress. A load that fails
 * partway keeps what it had already assigned.
 */
#include "Velomir/TTS/Lorimel/LorimelModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Lorimel/LorimelError.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <system_error>

namespace velomir {

namespace fs = std::filesystem;
namespace LorimelNames = ModelNames::Lorimel;

namespace {

// With the error code overload, a file system error while testing the path counts as "not there"
// instead of throwing.
bool lorimelPathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

LorimelModelStore::LorimelModelStore(LorimelVariant variant, std::optional<fs::path> directory,
                                     coreml::MLComputeUnits computeUnits)
    : variant_(variant), directory_(std::move(directory)), computeUnits_(computeUnits) {}

LorimelModelStore::~LorimelModelStore() = default;

bool LorimelModelStore::runsOffTheGPU(coreml::MLComputeUnits units) {
    return units == coreml::MLComputeUnits::cpuOnly || units == coreml::MLComputeUnits::cpuAndNeuralEngine;
}

fs::path LorimelModelStore::defaultCacheDirectory() {
    return TtsCacheDirectory::ensureModelsFolder();
}

void LorimelModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        // The vocabulary counts here although isLoaded() ignores it: after a failed vocabulary
        // read isLoaded() is true, yet the next call loads again, both models included.
        if (textModel_ && acousticModel_ && vocab_) return;
    }
    // Must come before ensureModels(), which can create the cache folder and start a download.
    if (!runsOffTheGPU(computeUnits_)) throw LorimelError::unsupportedComputeUnits(coreml::computeUnitsName(computeUnits_));
    const fs::path folder = ensureModels();
    // Held until the vocabulary is read, so accessors wait for the load to finish. Callers that
    // overlapped during the download each load here in turn, and the last one's models are kept.
    std::lock_guard lock(mutex_);
    textModel_ = loadModel(folder, std::string(LorimelNames::textModelFile));
    acousticModel_ = loadModel(folder, std::string(LorimelNames::acousticModelFile));
    // Any read failure, a malformed file included, is reported as modelFileNotFound with the
    // reason after the name. Both models are already assigned and stay loaded.
    try {
        vocab_ = KokoroAneVocab::load(folder / LorimelNames::vocabularyFile);
    } catch (const std::exception& error) {
        throw LorimelError::modelFileNotFound(std::string(LorimelNames::vocabularyFile) + ": " + error.what());
    }
    logger_.info("Lorimel " + std::string(rawValue(variant_)) + " loaded from " + folder.string() + " (" +
                 coreml::computeUnitsName(computeUnits_) + ")");
}

LorimelModelStore::Models LorimelModelStore::models() {
    std::lock_guard lock(mutex_);
    if (!textModel_ || !acousticModel_) throw LorimelError::notInitialized();
    return {textModel_, acousticModel_};
}

KokoroAneVocab LorimelModelStore::vocabulary() {
    std::lock_guard lock(mutex_);
    if (!vocab_) throw LorimelError::notInitialized();
    return *vocab_;
}

std::optional<KokoroAneVocab> LorimelModelStore::loadedVocabulary() {
    std::lock_guard lock(mutex_);
    return vocab_;
}

bool LorimelModelStore::isLoaded() {
    std::lock_guard lock(mutex_);
    return textModel_ && acousticModel_;
}

void LorimelModelStore::cleanup() {
    std::lock_guard lock(mutex_);
    textModel_.reset();
    acousticModel_.reset();
    vocab_.reset();
}

fs::path LorimelModelStore::ensureModels() {
    const fs::path base = directory_ ? *directory_ : defaultCacheDirectory();
    const Repo repo = lorimelRepo(variant_);
    // The folder name holds the variant, as in "lorimel-8m-coreml/int8", so the two variants never
    // share files. The hub is given the base, not this folder.
    const fs::path folder = base / folderName(repo);
    bool complete = true;
    // One missing name is enough to request the whole repository. An empty directory with the
    // right name counts as present and fails later, in loadModel().
    for (const auto& name : LorimelNames::requiredModels())
        if (!lorimelPathExists(folder / name)) complete = false;
    if (complete) return folder;
    logger_.info("Downloading Lorimel " + std::string(rawValue(variant_)) + " CoreML models from HuggingFace…");
    try {
        ModelHub::downloadRepo(repo, base, std::nullopt, {}, DownloadConfig{1800, 1048576, 120, 4});
    } catch (const std::exception& error) {
        throw LorimelError::downloadFailed(error.what());
    }
    // The names are not checked again after a download; a model still absent is reported by
    // loadModel().
    return folder;
}

LorimelModelStore::ModelRef LorimelModelStore::loadModel(const fs::path& folder, const std::string& name) const {
    const fs::path path = folder / name;
    // Tested before loading so that an absent bundle is told apart from one Core ML rejects.
    if (!lorimelPathExists(path)) throw LorimelError::modelFileNotFound(name);
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits_;
    try {
        return coreml::MLModel::load(path, configuration);
    } catch (const std::exception& error) {
        throw LorimelError::corruptedModel(name, error.what());
    }
}

}  // namespace velomir
