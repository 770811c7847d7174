/*
 * Finds or downloads a compiled LS-EEND bundle, loads it through Core ML and turns each prediction
 * into a dense frame-by-speaker table. `load` resolves the cache path and ends in the path
 * constructor, which delegates to the one taking a loaded model, where the metadata is parsed.
 * `predict` runs on the caller's input object and then reads the output buffer of that same
 * object, using the chunk size and speaker count from the metadata.
 */
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDModel.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"

#include <algorithm>

namespace velomir {
namespace {

const AppLogger& logger() {
    static const AppLogger instance("LS-EEND Model");
    return instance;
}

LSEENDMetadata readMetadata(const coreml::MLModel& model) {
    const auto& metadata = model.modelDescription().creatorDefinedMetadata;
    const auto found = metadata.find("config");
    if (found == metadata.end()) throw LSEENDError::initializationFailed("No `config` found in model metadata");
    return LSEENDMetadata::decode(found->second);
}

std::shared_ptr<const coreml::MLModel> loadModel(const std::filesystem::path& url, coreml::MLComputeUnits units) {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = units;
    return coreml::MLModel::load(url, configuration);
}

// Strides 160, 16 and 1 become "[160, 16, 1]", for the error text in predict().
std::string strideList(const coreml::MLShape& strides) {
    std::string text = "[";
    for (std::size_t i = 0; i < strides.size(); ++i) text += (i ? ", " : "") + std::to_string(strides[i]);
    return text + "]";
}

}  // namespace

// The delegated constructor leaves computeUnits_ empty, so it is filled in afterwards. An instance
// built around a loaded model keeps it empty, because the units are not known there.
LSEENDModel::LSEENDModel(const std::filesystem::path& url, coreml::MLComputeUnits computeUnits)
    : LSEENDModel(loadModel(url, computeUnits)) {
    computeUnits_ = computeUnits;
}

// model_ is declared before metadata_ and so is initialized first; swapping the two members would
// dereference a null pointer here.
LSEENDModel::LSEENDModel(std::shared_ptr<const coreml::MLModel> model)
    : model_(std::move(model)), metadata_(readMetadata(*model_)) {}

std::shared_ptr<LSEENDModel> LSEENDModel::load(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                                               const std::optional<std::filesystem::path>& cacheDirectory,
                                               coreml::MLComputeUnits computeUnits) {
    const auto root = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    std::filesystem::create_directories(root);
    const Repo repo = ModelNames::LSEEND::repo(variant);
    const auto repoFolder = root / folderName(repo);
    const auto stem = ModelNames::lsEendModelStem(stepSize, variant);
    const auto& sub = subPath(repo);
    // The same relative path serves the cache check, the download and the final load, so all three
    // have to agree on it. With subfolder "a" and stem "b" it is "a/b".
    const std::string relative = sub ? *sub + "/" + stem : stem;
    const auto modelURL = repoFolder / relative;
    if (!ModelHub::subfolderIsCached(repoFolder, {relative})) {
        logger().info("Models not found in cache at " + modelURL.string() + "; downloading " + relative + "…");
        ModelHub::downloadSubfolder(repo, relative, repoFolder, DownloadConfig::defaults());
    }
    // Checks again because a download that returns normally may still not have put the bundle
    // where it is expected. Failing here reports both paths instead of a load error.
    if (!ModelHub::subfolderIsCached(repoFolder, {relative}))
        throw LSEENDError::initializationFailed("HF download completed but mlmodelc missing at " + modelURL.string() +
                                                ". Expected HF path: " + stem);
    return std::make_shared<LSEENDModel>(modelURL, computeUnits);
}

std::vector<float> LSEENDModel::predict(LSEENDInput& input) const {
    // Held until the rows are copied out, so a second call with the same input cannot overwrite
    // the outputs while they are read.
    std::lock_guard held(lock_);
    model_->prediction(input, input.predictionOptions());
    const auto& m = metadata_;
    // With a chunk size of 10, 4 warm-up frames leave 6 rows, and 12 are clamped to 10 and leave
    // none. The result is then empty, but the prediction has already run and advanced the state in
    // the input.
    const std::int64_t warmup = std::clamp<std::int64_t>(input.warmupFrames(), 0, m.chunkSize);
    const std::int64_t rows = m.chunkSize - warmup;
    if (rows < 1 || m.maxSpeakers < 1) return {};
    const auto& probs = *input.outputProbs();
    const auto& strides = probs.strides();
    // copy_n takes a row as one contiguous run, which needs a last stride of 1. The row stride may
    // still exceed the speaker count through padding: with 10 speakers and a row stride of 16,
    // each copy takes 10 values and skips 6.
    if (strides.size() != 3 || strides.back() != 1)
        throw LSEENDError::inferenceFailed("Probs innermost stride must be 1. CoreML model produced strides: " +
                                           strideList(strides) + ".");
    const std::int64_t rowStride = strides[1];
    const float* source = probs.data<float>() + warmup * rowStride;
    std::vector<float> result(std::size_t(rows * m.maxSpeakers));
    for (std::int64_t row = 0; row < rows; ++row)
        std::copy_n(source + row * rowStride, m.maxSpeakers, result.begin() + row * m.maxSpeakers);
    return result;
}

}  // namespace velomir
