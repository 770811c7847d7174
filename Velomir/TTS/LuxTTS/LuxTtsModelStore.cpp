/*
 * Makes the LuxTTS files present on disk and turns them into loaded Core ML models and a
 * tokenizer. loadIfNeeded resolves the repository folder first, then loads the encoder, decoder
 * and vocabulary under the mutex and publishes them together. The vocoders come later, one per
 * requested bucket, from the folder remembered by that load. unload empties the loaded state but
 * keeps the folder, so a vocoder can be fetched again without a full load.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <chrono>
#include <cstdio>

namespace velomir {

namespace fs = std::filesystem;
namespace Names = ModelNames::LuxTts;

namespace LuxTtsResourceDownloader {

namespace {

const AppLogger& downloaderLogger() {
    static const AppLogger shared("LuxTtsResourceDownloader");
    return shared;
}

// The error_code overload does not throw for a path that cannot be examined; such a path counts as
// missing and leads to a download.
bool fileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

fs::path defaultCacheDirectory() {
    return TtsCacheDirectory::ensureModelsFolder();
}

fs::path ensureAssets(const std::optional<fs::path>& directory, const std::string& variant,
                      const DownloadProgressHandler& progressHandler) {
    const fs::path base = directory ? *directory : defaultCacheDirectory();
    const fs::path repository = base / folderName(Repo::luxtts);
    // Presence alone decides. The contents are not examined here, so a damaged file passes and
    // shows up later as a load error.
    bool complete = true;
    for (const auto& name : ModelNames::luxTtsFiles(variant))
        if (!fileExists(repository / name)) complete = false;
    if (complete) {
        downloaderLogger().info("LuxTTS assets found in cache at " + repository.string());
        return repository;
    }
    downloaderLogger().info("Downloading LuxTTS CoreML assets (" + variant + "/) from HuggingFace…");
    try {
        // The hub gets the base folder, not the repository folder: the files end up under base /
        // "luxtts", where the check above looks.
        ModelHub::downloadRepo(Repo::luxtts, base, variant, {}, DownloadConfig{1800, 1048576, 120, 4}, progressHandler);
    } catch (const std::exception& error) {
        throw LuxTtsError::downloadFailed(error.what());
    }
    return repository;
}

}  // namespace LuxTtsResourceDownloader

LuxTtsModelStore::LuxTtsModelStore(std::optional<fs::path> directory, std::string variant,
                                   std::optional<coreml::MLComputeUnits> computeUnitsOverride)
    : directory_(std::move(directory)), computeUnitsOverride_(computeUnitsOverride), variant_(std::move(variant)) {}

LuxTtsModelStore::~LuxTtsModelStore() = default;

coreml::MLComputeUnits LuxTtsModelStore::variantComputeUnits() const {
    if (computeUnitsOverride_) return *computeUnitsOverride_;
    // The comparison is exact, so "ANE" is treated like any other name and gets CPU and GPU.
    return variant_ == Names::aneVariant ? coreml::MLComputeUnits::cpuAndNeuralEngine
                                         : coreml::MLComputeUnits::cpuAndGPU;
}

void LuxTtsModelStore::loadIfNeeded(const DownloadProgressHandler& progressHandler) {
    // isLoaded takes the mutex and releases it again. The mutex is not recursive, so this call has
    // to come before the lock below.
    if (isLoaded()) return;
    const fs::path repository = LuxTtsResourceDownloader::ensureAssets(directory_, variant_, progressHandler);
    std::lock_guard lock(mutex_);
    // Set before the models load, so the folder stays known even if one of the loads below throws.
    repoDirectory_ = repository;
    if (textEncoderModel_) return;  // a load that ran meanwhile
    logger_.info("Loading LuxTTS CoreML models (" + variant_ + "/) from " + repository.string() + "…");
    const auto started = std::chrono::steady_clock::now();
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = variantComputeUnits();
    // The results stay in locals until all three loads have succeeded. An exception on the way
    // leaves the members as they were.
    auto encoder = loadModelLocked(repository, Names::textEncoderPath(variant_), configuration);
    auto decoder = loadModelLocked(repository, Names::fmDecoderPath(variant_), configuration);
    LuxTtsTokenizer tokenizer(repository / Names::tokensFile);
    textEncoderModel_ = std::move(encoder);
    fmDecoderModel_ = std::move(decoder);
    loadedTokenizer_ = std::move(tokenizer);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  foundation::secondsSince(started));
    logger_.info(std::string("LuxTTS models loaded in ") + seconds + "s");
}

bool LuxTtsModelStore::isLoaded() {
    std::lock_guard lock(mutex_);
    // The encoder can stand for all three pieces because they are set and cleared together under
    // the mutex.
    return textEncoderModel_ != nullptr;
}

LuxTtsModelStore::ModelRef LuxTtsModelStore::textEncoder() {
    std::lock_guard lock(mutex_);
    if (!textEncoderModel_) throw LuxTtsError::notInitialized();
    // The caller shares ownership, so a model in use outlives an unload on another thread.
    return textEncoderModel_;
}

LuxTtsModelStore::ModelRef LuxTtsModelStore::fmDecoder() {
    std::lock_guard lock(mutex_);
    if (!fmDecoderModel_) throw LuxTtsError::notInitialized();
    return fmDecoderModel_;
}

LuxTtsTokenizer LuxTtsModelStore::tokenizer() {
    std::lock_guard lock(mutex_);
    if (!loadedTokenizer_) throw LuxTtsError::notInitialized();
    // Returns a copy, which stays valid after unload.
    return *loadedTokenizer_;
}

// The mutex is held through the load, so two callers asking for the same bucket load it once,
// while other calls on the store wait. The cache key is the requested number: 300 and 555 both
// read the 555 file but are kept as separate entries. A load that throws stores nothing.
LuxTtsModelStore::ModelRef LuxTtsModelStore::vocoder(int bucket) {
    std::lock_guard lock(mutex_);
    if (const auto cached = vocoderModels_.find(bucket); cached != vocoderModels_.end()) return cached->second;
    if (!repoDirectory_) throw LuxTtsError::notInitialized();
    const std::string name(bucket == 282 ? Names::vocoder282File : Names::vocoder555File);
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnitsOverride_.value_or(coreml::MLComputeUnits::cpuAndGPU);
    auto model = loadModelLocked(*repoDirectory_, name, configuration);
    vocoderModels_[bucket] = model;
    return model;
}

void LuxTtsModelStore::unload() {
    std::lock_guard lock(mutex_);
    textEncoderModel_.reset();
    fmDecoderModel_.reset();
    loadedTokenizer_.reset();
    vocoderModels_.clear();
}

// Nothing is cached here: each call loads the bundle anew and the caller owns the result.
LuxTtsModelStore::ModelRef LuxTtsModelStore::loadModel(const std::string& name,
                                                       const coreml::MLModelConfiguration& configuration) {
    std::lock_guard lock(mutex_);
    if (!repoDirectory_) throw LuxTtsError::notInitialized();
    return loadModelLocked(*repoDirectory_, name, configuration);
}

std::optional<fs::path> LuxTtsModelStore::repoDirectory() {
    std::lock_guard lock(mutex_);
    return repoDirectory_;
}

// The caller must already hold mutex_; locking here again would deadlock. A missing path and a
// bundle that fails to load give different errors, so the path is tested before the load.
LuxTtsModelStore::ModelRef LuxTtsModelStore::loadModelLocked(const fs::path& repository, const std::string& name,
                                                             const coreml::MLModelConfiguration& configuration) const {
    const fs::path path = repository / name;
    std::error_code error;
    if (!fs::exists(path, error)) throw LuxTtsError::modelFileNotFound(name);
    ModelRef model;
    try {
        model = coreml::MLModel::load(path, configuration);
    } catch (const std::exception& failure) {
        throw LuxTtsError::corruptedModel(name, failure.what());
    }
    logger_.info("Loaded " + name);
    return model;
}

}  // namespace velomir
