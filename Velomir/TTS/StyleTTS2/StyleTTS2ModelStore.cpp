/*
 * Fetches the StyleTTS2 models into a local repository, loads them and hands them out by role and
 * token count. loadIfNeeded() comes first: it fills the map of default models and records the
 * repository path, and a first request without them ends in notInitialized. A token count above
 * the default leads to a bucket model, which is fetched and loaded when first asked for and then
 * kept. One mutex guards the maps and the path; it is held while models load but released while
 * files download.
 */
#include "Velomir/TTS/StyleTTS2/StyleTTS2ModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2FrontEndAssets.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"

#include <array>
#include <chrono>
#include <cstdio>

namespace velomir {

namespace fs = std::filesystem;
namespace StyleTTS2Names = ModelNames::StyleTTS2;
using coreml::MLComputeUnits;

namespace {

// The error_code overload does not throw, so a path that cannot be examined counts as missing.
bool pathPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string styleTtsBundle(std::string_view base) { return std::string(base) + ".mlmodelc"; }

// bert_fp16 with 64 gives bert_fp16_t64.mlmodelc. The result has to be a name that bucketModels()
// lists, or the load would not find what was downloaded.
std::string bucketBundle(std::string_view base, int bucket) {
    return std::string(base) + "_t" + std::to_string(bucket) + ".mlmodelc";
}

// The loading order.
const std::array<std::string, 8>& defaultFiles() {
    static const std::array<std::string, 8> files{
        styleTtsBundle(StyleTTS2Names::textEncoder),       styleTtsBundle(StyleTTS2Names::bert),         styleTtsBundle(StyleTTS2Names::refEncoder),
        styleTtsBundle(StyleTTS2Names::diffusionSampler),  styleTtsBundle(StyleTTS2Names::durationPredictor), styleTtsBundle(StyleTTS2Names::f0nHarSource),
        styleTtsBundle(StyleTTS2Names::decoderPre),        styleTtsBundle(StyleTTS2Names::decoderUpsample)};
    return files;
}

const AppLogger& downloaderLogger() {
    static const AppLogger shared("StyleTTS2ResourceDownloader");
    return shared;
}

const DownloadConfig repositoryDownload{1800, 1048576, 120, 4};

}  // namespace

namespace StyleTTS2ResourceDownloader {

// One missing path is enough to start the repository download. Only presence is checked here, so a
// bundle that does not load is reported later, by loadLocked(). A standard exception from the
// download becomes downloadFailed with its message.
fs::path ensureDefaultModels(const std::optional<fs::path>& directory, const DownloadProgressHandler& progress) {
    const fs::path root = directory ? *directory : defaultModelsDirectory();
    const fs::path repository = root / folderName(Repo::styletts2);
    bool complete = true;
    for (const auto& name : StyleTTS2Names::requiredModels())
        if (!pathPresent(repository / name)) complete = false;
    if (complete) {
        downloaderLogger().info("StyleTTS2 default models found in cache at " + repository.string());
        return repository;
    }
    downloaderLogger().info("Downloading StyleTTS2 LibriTTS models (iteration_3) from HuggingFace\u2026");
    try {
        ModelHub::downloadRepo(Repo::styletts2, root, std::nullopt, {}, repositoryDownload, progress);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(error.what());
    }
    return repository;
}

void ensureBucketModels(int tokenBucket, const fs::path& repoDirectory) {
    const auto files = StyleTTS2Names::bucketModels(tokenBucket);
    if (files.empty()) throw StyleTTS2Error::noBucketAvailable(tokenBucket);
    std::size_t missing = 0;
    for (const auto& name : files)
        if (!pathPresent(repoDirectory / name)) ++missing;
    if (missing == 0) return;
    const std::string size = std::to_string(tokenBucket);
    downloaderLogger().info("Fetching StyleTTS2 bucket T=" + size + " (" + std::to_string(missing) + " bundles)");
    // The models root: one level up for each component of the repository's folder name.
    fs::path root = repoDirectory;
    // The download works from the models root and puts the repository's folder below it, so for
    // Models/styletts2 one step up gives Models; passing repoDirectory itself would nest the
    // folder twice.
    const fs::path folder = folderName(Repo::styletts2);
    for (auto part = folder.begin(); part != folder.end(); ++part) root = root.parent_path();
    try {
        ModelHub::downloadRepo(Repo::styletts2, root, "t" + size, {}, repositoryDownload);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed("bucket T=" + size + " \u2014 " + error.what());
    }
}

}  // namespace StyleTTS2ResourceDownloader

StyleTTS2ModelStore::StyleTTS2ModelStore(std::optional<fs::path> directory, MLComputeUnits computeUnits)
    : directory_(std::move(directory)), computeUnits_(computeUnits) {}

StyleTTS2ModelStore::~StyleTTS2ModelStore() = default;

// The choice counts only when it is cpuOnly; with cpuAndGPU, bert still gets all. bert and the
// sampler are matched by prefix, so that a bucket bundle such as bert_fp16_t128.mlmodelc gets the
// same units as the default one. The reference encoder and decoderPre are compared by their whole
// names, and a name that matches nothing runs on the CPU.
MLComputeUnits StyleTTS2ModelStore::computeUnits(const std::string& fileName, MLComputeUnits chosen) {
    if (chosen == MLComputeUnits::cpuOnly) return MLComputeUnits::cpuOnly;
    const auto startsWith = [&](std::string_view base) { return fileName.rfind(base, 0) == 0; };
    if (fileName == styleTtsBundle(StyleTTS2Names::refEncoder)) return MLComputeUnits::cpuAndGPU;
    if (fileName == styleTtsBundle(StyleTTS2Names::decoderPre)) return MLComputeUnits::cpuAndNeuralEngine;
    if (startsWith(StyleTTS2Names::bert) || startsWith(StyleTTS2Names::diffusionSampler)) return MLComputeUnits::all;
    return MLComputeUnits::cpuOnly;
}

void StyleTTS2ModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (defaultModels_.count(styleTtsBundle(StyleTTS2Names::textEncoder))) return;
    }
    // Runs without the lock, so that a long download does not hold up other calls on the store.
    // The loading below takes the lock again and keeps it to the end, so an accessor called
    // meanwhile waits.
    const fs::path repository = StyleTTS2ResourceDownloader::ensureDefaultModels(directory_);
    std::lock_guard lock(mutex_);
    repoDirectory_ = repository;
    logger_.info("Loading StyleTTS2 CoreML models from " + repository.string() + "\u2026");
    const auto started = std::chrono::steady_clock::now();
    for (const auto& name : defaultFiles()) defaultModels_[name] = loadLocked(repository, name);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  foundation::secondsSince(started));
    logger_.info(std::string("StyleTTS2 default models loaded in ") + seconds + "s");
}

// Called with mutex_ held. It fills no map itself; the caller stores the result under its own key.
StyleTTS2ModelStore::ModelRef StyleTTS2ModelStore::loadLocked(const fs::path& repository, const std::string& name) const {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits(name, computeUnits_);
    const fs::path path = repository / name;
    // Checked apart from the load, so that an absent bundle is reported as modelFileNotFound and
    // not as corruptedModel.
    if (!pathPresent(path)) throw StyleTTS2Error::modelFileNotFound(name);
    ModelRef model;
    try {
        model = coreml::MLModel::load(path, configuration);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::corruptedModel(name, error.what());
    }
    logger_.info("Loaded " + name);
    return model;
}

// Each accessor made here looks its model up under the lock and returns a ModelRef by value, so
// the caller can run the model without holding the lock. None of them starts a load: an absent
// entry ends in notInitialized.
#define VELOMIR_STYLETTS2_ACCESSOR(method, base)                                       \
    StyleTTS2ModelStore::ModelRef StyleTTS2ModelStore::method() {                      \
        std::lock_guard lock(mutex_);                                                  \
        const auto found = defaultModels_.find(styleTtsBundle(base));                          \
        if (found == defaultModels_.end()) throw StyleTTS2Error::notInitialized();     \
        return found->second;                                                          \
    }
VELOMIR_STYLETTS2_ACCESSOR(textEncoder, StyleTTS2Names::textEncoder)
VELOMIR_STYLETTS2_ACCESSOR(bert, StyleTTS2Names::bert)
VELOMIR_STYLETTS2_ACCESSOR(refEncoder, StyleTTS2Names::refEncoder)
VELOMIR_STYLETTS2_ACCESSOR(fusedDiffusionSampler, StyleTTS2Names::diffusionSampler)
VELOMIR_STYLETTS2_ACCESSOR(durationPredictor, StyleTTS2Names::durationPredictor)
VELOMIR_STYLETTS2_ACCESSOR(fusedF0nHarSource, StyleTTS2Names::f0nHarSource)
VELOMIR_STYLETTS2_ACCESSOR(decoderPre, StyleTTS2Names::decoderPre)
VELOMIR_STYLETTS2_ACCESSOR(decoderUpsample, StyleTTS2Names::decoderUpsample)
#undef VELOMIR_STYLETTS2_ACCESSOR

int StyleTTS2ModelStore::bucket(int tokenCount) {
    // The first size that fits is taken, so tokenBuckets must be in ascending order for it to be
    // the smallest. 58 tokens give 64, while 257 is above the largest size, 256, and throws. Zero
    // and negative counts get the default size.
    if (tokenCount <= StyleTTS2Constants::defaultTokenCount) return StyleTTS2Constants::defaultTokenCount;
    for (const int size : StyleTTS2Constants::tokenBuckets)
        if (size >= tokenCount) return size;
    throw StyleTTS2Error::noBucketAvailable(tokenCount);
}

StyleTTS2ModelStore::ModelRef StyleTTS2ModelStore::bert(int tokenCount) {
    // The default bundle's name has no _t suffix, so a count this small must not reach
    // bucketModel(), which would build a suffixed name for it.
    if (tokenCount <= StyleTTS2Constants::defaultTokenCount) return bert();
    return bucketModel(tokenCount, false);
}

StyleTTS2ModelStore::ModelRef StyleTTS2ModelStore::fusedDiffusionSampler(int tokenCount) {
    if (tokenCount <= StyleTTS2Constants::defaultTokenCount) return fusedDiffusionSampler();
    return bucketModel(tokenCount, true);
}

// Looks in the map, then makes sure the files are there, then loads. The path is copied under the
// lock because the download in the middle runs without it. That download covers both bundles of
// the size, so a sampler request that follows a bert request finds its files on disk.
StyleTTS2ModelStore::ModelRef StyleTTS2ModelStore::bucketModel(int tokenCount, bool sampler) {
    const int size = bucket(tokenCount);
    fs::path repository;
    {
        std::lock_guard lock(mutex_);
        auto& models = sampler ? bucketSamplerModels_ : bucketBertModels_;
        if (const auto found = models.find(size); found != models.end()) return found->second;
        if (!repoDirectory_) throw StyleTTS2Error::notInitialized();
        repository = *repoDirectory_;
    }
    StyleTTS2ResourceDownloader::ensureBucketModels(size, repository);
    std::lock_guard lock(mutex_);
    auto model = loadLocked(repository, bucketBundle(sampler ? StyleTTS2Names::diffusionSampler : StyleTTS2Names::bert, size));
    (sampler ? bucketSamplerModels_ : bucketBertModels_)[size] = model;
    return model;
}

fs::path StyleTTS2ModelStore::requireRepoDirectory() {
    std::lock_guard lock(mutex_);
    if (!repoDirectory_) throw StyleTTS2Error::notInitialized();
    return *repoDirectory_;
}

// With the maps empty the default accessors throw again, and the next loadIfNeeded() loads the set
// afresh.
void StyleTTS2ModelStore::unload() {
    std::lock_guard lock(mutex_);
    defaultModels_.clear();
    bucketBertModels_.clear();
    bucketSamplerModels_.clear();
}

}  // namespace velomir
