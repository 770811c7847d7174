/*
 * Finds or downloads one variant's model files and hands out loaded models. loadIfNeeded() settles
 * the repository folder and loads the encoder; synthesizer models are loaded one by one, when
 * bucketModel() is first asked for a length that needs them, and are then kept. The folder, the
 * encoder and the bucket map are shared state under one mutex. Failures leave as OstrelError, with
 * separate cases for a failed download, an absent file and a file that does not load.
 */
#include "Velomir/TTS/Ostrel/OstrelModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2FrontEndAssets.hpp"
#include "Velomir/TTS/Ostrel/OstrelError.hpp"

#include <exception>

namespace velomir {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;

namespace {

const AppLogger& downloaderLogger() {
    // Built on first use, and the language makes that initialization happen once even with several
    // threads.
    static const AppLogger shared("OstrelResourceDownloader");
    return shared;
}

bool pathPresent(const fs::path& path) {
    std::error_code error;
    // The error_code overload does not throw for a path that cannot be examined; such a path
    // counts as absent.
    return fs::exists(path, error);
}

std::string variantName(OstrelVariant variant) { return std::string(rawValue(variant)); }

}  // namespace

namespace OstrelResourceDownloader {

fs::path defaultCacheDirectory() { return StyleTTS2ResourceDownloader::defaultModelsDirectory(); }

fs::path ensureModels(OstrelVariant variant, const std::optional<fs::path>& directory,
                      const DownloadProgressHandler& progress) {
    const Repo repo = OstrelConstants::repository(variant);
    const fs::path base = directory ? *directory : defaultCacheDirectory();
    const fs::path repository = base / folderName(repo);
    bool complete = true;
    // One absent file is enough to start the download for the whole repository. When all are
    // present, neither the network nor the progress handler is used.
    for (const auto& name : ModelNames::Ostrel::requiredModels())
        if (!pathPresent(repository / name)) complete = false;
    if (complete) {
        downloaderLogger().info("Ostrel " + variantName(variant) + " models found in cache at " + repository.string());
        return repository;
    }
    downloaderLogger().info("Downloading Ostrel " + variantName(variant) + " CoreML models from HuggingFace\u2026");
    try {
        // The download is given the base folder, while the path returned is the repository's own
        // folder beneath it.
        ModelHub::downloadRepo(repo, base, std::nullopt, {}, DownloadConfig::defaults(), progress);
    } catch (const std::exception& error) {
        throw OstrelError::downloadFailed(error.what());
    }
    return repository;
}

}  // namespace OstrelResourceDownloader

OstrelModelStore::OstrelModelStore(OstrelVariant variant, std::optional<fs::path> directory,
                                   MLComputeUnits computeUnits)
    : variant_(variant), directory_(std::move(directory)), computeUnits_(computeUnits) {}

OstrelModelStore::~OstrelModelStore() = default;

void OstrelModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        // The lock ends with this block, so the download and the encoder load below do not hold up
        // other calls on the store.
        if (encoderModel_) return;
    }
    const fs::path repository = OstrelResourceDownloader::ensureModels(variant_, directory_);
    {
        std::lock_guard lock(mutex_);
        // Set before the encoder is loaded, because bucketModel() relies on this path and not on
        // the encoder.
        repoDirectory_ = repository;
    }
    auto encoder = loadModel(repository, std::string(ModelNames::Ostrel::encoderFile));
    std::lock_guard lock(mutex_);
    encoderModel_ = std::move(encoder);
    logger_.info("Ostrel " + variantName(variant_) + " encoder loaded from " + repository.string());
}

OstrelModelStore::ModelRef OstrelModelStore::encoder() {
    std::lock_guard lock(mutex_);
    if (!encoderModel_) throw OstrelError::notInitialized();
    return encoderModel_;
}

int OstrelModelStore::bucketFrames(long long frames) {
    // The first size that fits is the smallest only while the list is in ascending order. 2048
    // frames still fit the last bucket; 2049 leave the loop and throw.
    for (const int size : OstrelConstants::frameBuckets)
        if (size >= frames) return size;
    throw OstrelError::durationOverflow(frames, OstrelConstants::maxFrames);
}

OstrelModelStore::Bucket OstrelModelStore::bucketModel(long long frames) {
    // Runs before the lock is taken, so an overlong request fails without waiting for another
    // load.
    const int size = bucketFrames(frames);
    std::lock_guard lock(mutex_);
    if (const auto found = bucketModels_.find(size); found != bucketModels_.end()) return {found->second, size};
    if (!repoDirectory_) throw OstrelError::notInitialized();
    // Loaded under the lock, so that one store never loads a bucket twice.
    auto model = loadModel(*repoDirectory_, ModelNames::Ostrel::synthesizerFile(size));
    // Stored only after a successful load, so a bucket that failed is tried again on the next
    // request.
    bucketModels_[size] = model;
    logger_.info("Ostrel " + variantName(variant_) + " synthesizer bucket f" + std::to_string(size) + " loaded");
    // The chosen size goes back with the model because it can be larger than the frame count asked
    // for.
    return {std::move(model), size};
}

// The folder path is kept; a later loadIfNeeded() sees the missing encoder and checks the files
// again.
void OstrelModelStore::unload() {
    std::lock_guard lock(mutex_);
    encoderModel_.reset();
    bucketModels_.clear();
}

// Takes no lock itself, as bucketModel() calls it with the mutex already held and loadIfNeeded()
// without it.
OstrelModelStore::ModelRef OstrelModelStore::loadModel(const fs::path& folder, const std::string& name) const {
    const fs::path path = folder / name;
    if (!pathPresent(path)) throw OstrelError::modelFileNotFound(name);
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits_;
    try {
        return coreml::MLModel::load(path, configuration);
    } catch (const std::exception& error) {
        throw OstrelError::corruptedModel(name, error.what());
    }
}

}  // namespace velomir
