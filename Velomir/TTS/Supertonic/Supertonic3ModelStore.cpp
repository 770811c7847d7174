/*
 * Loads the CoreML models from the downloaded repository and hands them out under one lock.
 * loadIfNeeded() comes first: it finds the folder, reads tts.json and loads the text encoder,
 * duration predictor and vocoder. The vector estimator depends on the option: one model loaded
 * with the others, or a model per latent length that vectorEstimator() loads on first use and
 * keeps. Accessors throw notInitialized while the model or folder they need is absent.
 */
#include "Velomir/TTS/Supertonic/Supertonic3ModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3ResourceDownloader.hpp"

#include <chrono>
#include <cstdio>

namespace velomir {

namespace fs = std::filesystem;
namespace Names = ModelNames::Supertonic3;

namespace {

coreml::MLModelConfiguration configurationWith(coreml::MLComputeUnits units) {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = units;
    return configuration;
}

// Far above any real configuration file.
constexpr std::uintmax_t kMaximumConfigBytes = 1u << 20;

Supertonic3Config readConfig(const fs::path& file) {
    return Supertonic3Config::decode(foundation::readFileText(file, kMaximumConfigBytes));
}

// The error_code overload does not throw on a file system error: a path that cannot be examined
// counts as absent.
bool storeFileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Serves model handles and the optional folder alike. It returns a reference to the member itself,
// so callers copy the value while they still hold the lock.
template <typename Model>
const Model& present(const Model& model) {
    if (!model) throw Supertonic3Error::notInitialized();
    return model;
}

}  // namespace

Supertonic3ModelStore::Supertonic3ModelStore(std::optional<fs::path> directory, coreml::MLComputeUnits computeUnits,
                                             Supertonic3VectorEstimator vectorEstimator)
    : directory_(std::move(directory)), computeUnits_(computeUnits), option_(vectorEstimator) {}

coreml::MLComputeUnits Supertonic3ModelStore::vectorEstimatorUnits() const {
    using Units = coreml::MLComputeUnits;
    // cpuOnly wins over the option, so a caller who asks for the CPU alone never gets the GPU or
    // Neural Engine. Otherwise the option decides: with `all`, a dynamic estimator gets cpuAndGPU,
    // a bucketed one cpuAndNeuralEngine, and fp16Dynamic keeps `all`.
    if (computeUnits_ == Units::cpuOnly) return Units::cpuOnly;
    switch (option_.kind) {
        case Supertonic3VectorEstimator::Kind::dynamic: return Units::cpuAndGPU;
        case Supertonic3VectorEstimator::Kind::aneBucketed: return Units::cpuAndNeuralEngine;
        case Supertonic3VectorEstimator::Kind::fp16Dynamic: break;
    }
    return computeUnits_;
}

void Supertonic3ModelStore::loadIfNeeded() {
    std::lock_guard guard(lock_);
    if (textEncoderModel_) return;
    const fs::path repository = Supertonic3ResourceDownloader::ensureModels(directory_, option_.variantName());
    // Kept for vectorEstimator(), which may load buckets long after this call.
    repoDirectory_ = repository;

    const fs::path configFile = repository / Names::ttsConfigFile;
    // The configuration is optional. A missing file keeps the defaults silently, an unreadable one
    // keeps them with a warning, because config_ is assigned only after decoding succeeds. Neither
    // stops the loading.
    if (storeFileExists(configFile)) {
        try {
            config_ = readConfig(configFile);
        } catch (const std::exception& error) {
            logger_.warning(std::string("Failed to decode tts.json (") + error.what() + "); using compile-time defaults");
        }
    }

    logger_.info("Loading Supertonic-3 CoreML models from " + repository.string() + "\u2026");
    // A steady clock, so that a change of the system time cannot distort the measured duration.
    const auto start = std::chrono::steady_clock::now();
    const auto configuration = configurationWith(computeUnits_);
    textEncoderModel_ = loadModel(repository, std::string(Names::textEncoderFile), configuration);
    durationPredictorModel_ = loadModel(repository, std::string(Names::durationPredictorFile), configuration);
    vocoderModel_ = loadModel(repository, std::string(Names::vocoderFile), configuration);
    // Bucketed estimators are skipped here, since the right one is known only when a latent length
    // arrives.
    if (option_.kind != Supertonic3VectorEstimator::Kind::aneBucketed) {
        // Only the dynamic kind passes a quantization on; fp16Dynamic selects its file by passing
        // none.
        const auto quantization = option_.kind == Supertonic3VectorEstimator::Kind::dynamic
                                      ? std::optional<std::string_view>(rawValue(option_.quantization))
                                      : std::nullopt;
        vectorEstimatorModel_ = loadModel(repository, ModelNames::vectorEstimatorPath(quantization, std::nullopt),
                                          configurationWith(vectorEstimatorUnits()));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    logger_.info("Supertonic-3 models loaded in " + std::string(seconds) + "s");
}

Supertonic3ModelStore::Model Supertonic3ModelStore::textEncoder() const {
    std::lock_guard guard(lock_);
    return present(textEncoderModel_);
}

Supertonic3ModelStore::Model Supertonic3ModelStore::durationPredictor() const {
    std::lock_guard guard(lock_);
    return present(durationPredictorModel_);
}

Supertonic3ModelStore::Model Supertonic3ModelStore::vocoder() const {
    std::lock_guard guard(lock_);
    return present(vocoderModel_);
}

// Returns the model together with the length its input must have. A dynamic model takes
// `latentLength` as it is; a bucket returns its own, larger or equal, length, and the latent has
// to be widened to it.
Supertonic3ModelStore::VectorEstimatorChoice Supertonic3ModelStore::vectorEstimator(std::int64_t latentLength) {
    std::lock_guard guard(lock_);
    if (option_.kind != Supertonic3VectorEstimator::Kind::aneBucketed)
        return {present(vectorEstimatorModel_), latentLength};
    std::optional<std::int64_t> bucket;
    // Takes the first bucket that is long enough, which is the smallest one only while the list is
    // in ascending order. A latent of 26 frames gets 128; one of 2,297 finds none and throws.
    for (const int length : Names::aneBucketLengths)
        if (!bucket && length >= latentLength) bucket = length;
    if (!bucket)
        throw Supertonic3Error::inferenceFailed("vector_estimator", "latent length " + std::to_string(latentLength) +
                                                                         " exceeds largest ANE bucket 512; use a dynamic VectorEstimator");
    if (const auto found = bucketModels_.find(*bucket); found != bucketModels_.end()) return {found->second, *bucket};
    if (!repoDirectory_) throw Supertonic3Error::notInitialized();
    // Loaded with the lock held, so two requests cannot load the same bucket twice; other
    // accessors wait meanwhile.
    auto model = loadModel(*repoDirectory_,
                           ModelNames::vectorEstimatorPath(rawValue(option_.quantization), static_cast<int>(*bucket)),
                           configurationWith(vectorEstimatorUnits()));
    // Stored only after a successful load, so a failed bucket is tried again on the next request.
    bucketModels_[*bucket] = model;
    return {std::move(model), *bucket};
}

fs::path Supertonic3ModelStore::repositoryDirectory() const {
    std::lock_guard guard(lock_);
    return present(repoDirectory_).value();
}

// Takes no lock of its own, because repositoryDirectory() already does.
fs::path Supertonic3ModelStore::unicodeIndexerURL() const { return repositoryDirectory() / Names::unicodeIndexerFile; }

std::optional<fs::path> Supertonic3ModelStore::repoDirectory() const {
    std::lock_guard guard(lock_);
    // Unlike repositoryDirectory(), reports a folder not yet known as nullopt instead of throwing.
    return repoDirectory_;
}

Supertonic3Config Supertonic3ModelStore::config() const {
    std::lock_guard guard(lock_);
    return config_;
}

// Clearing the text encoder is what lets a later loadIfNeeded() run in full again. The folder and
// configuration stay readable.
void Supertonic3ModelStore::unload() {
    std::lock_guard guard(lock_);
    textEncoderModel_.reset();
    durationPredictorModel_.reset();
    vocoderModel_.reset();
    vectorEstimatorModel_.reset();
    bucketModels_.clear();
}

Supertonic3ModelStore::Model Supertonic3ModelStore::loadModel(const fs::path& folder, const std::string& name,
                                                              const coreml::MLModelConfiguration& configuration) const {
    const fs::path path = folder / name;
    // Checked separately so that an absent file is reported as modelFileNotFound and not as a
    // corrupted model.
    if (!storeFileExists(path)) throw Supertonic3Error::modelFileNotFound(name);
    Model model;
    try {
        model = coreml::MLModel::load(path, configuration);
    } catch (const std::exception& error) {
        // A std::exception from the load becomes corruptedModel, with the original text kept in
        // underlying().
        throw Supertonic3Error::corruptedModel(name, error.what());
    }
    logger_.info("Loaded " + name);
    return model;
}

}  // namespace velomir
