/*
 * Gets a Core ML model, either from a local path or through a hub loader, and runs it on one
 * window of mel features at a time. Both loading routes end in the constructor, which allocates
 * the two input arrays once from the configuration's sizes. Each prediction rewrites those arrays,
 * runs the model on them, checks the form of the output and hands back its floats. The arrays are
 * held by shared pointers, so a copied object writes to the same memory, and predictions on an
 * object and its copies must not overlap.
 */
#include "Velomir/Diarization/EndToEnd/OfflineSortformerModels.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace velomir {
namespace {

const AppLogger& offlineModelsLogger() {
    static const AppLogger instance("OfflineSortformerModels");
    return instance;
}


}  // namespace

OfflineSortformerModels OfflineSortformerModels::load(const OfflineSortformerConfig& config,
                                                      const std::filesystem::path& mainModelPath,
                                                      coreml::MLComputeUnits computeUnits) {
    // The clock starts before the call that may have to compile the package, so the stored
    // duration covers compiling as well as loading.
    const auto start = std::chrono::steady_clock::now();
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    auto model = loadCompiledOrPackage(mainModelPath, configuration);
    const double elapsed = foundation::secondsSince(start);
    offlineModelsLogger().info("Loaded offline Sortformer model in " + foundation::fixedDecimal(elapsed, 2) + "s (computeUnits=" +
                  std::to_string(coreml::rawValue(configuration.computeUnits)) + ")");
    return OfflineSortformerModels(config, std::move(model), elapsed);
}

OfflineSortformerModels OfflineSortformerModels::downloadAndLoad(const OfflineSortformerConfig& config,
                                                                 const std::optional<std::filesystem::path>& cacheDirectory,
                                                                 coreml::MLComputeUnits computeUnits,
                                                                 DownloadProgressHandler progressHandler,
                                                                 const ModelSetLoader& loader) {
    // Here the duration spans the whole loader call, so compilationDuration() includes any
    // download time on this route.
    const auto start = std::chrono::steady_clock::now();
    const auto path = config.modelFile();
    offlineModelsLogger().info("Downloading offline Sortformer model: " + path + "...");
    ModelHub::LoadRequest request;
    request.repo = Repo::sortformer;
    request.directory = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    request.variant = path;
    request.progressHandler = std::move(progressHandler);
    auto loaded = loader(request, {path}, computeUnits);
    // The loader's answer is looked up by the same path that was requested. An absent entry and a
    // null model are both refused, because mainModel() and predict dereference the pointer without
    // a check of their own.
    auto found = loaded.find(path);
    if (found == loaded.end() || !found->second)
        throw SortformerError::modelLoadFailed("Failed to load offline Sortformer model from HuggingFace");
    const double elapsed = foundation::secondsSince(start);
    offlineModelsLogger().info("Offline Sortformer model loaded from HuggingFace in " + foundation::fixedDecimal(elapsed, 2) + "s");
    return OfflineSortformerModels(config, std::move(found->second), elapsed);
}

OfflineSortformerModels::OfflineSortformerModels(const OfflineSortformerConfig& config,
                                                 std::shared_ptr<const coreml::MLModel> mainModel,
                                                 double compilationDuration)
    : mainModel_(std::move(mainModel)), compilationDuration_(compilationDuration), config_(config),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    using coreml::MLMultiArrayDataType;
    // With the default configuration the shape is {1, 128, 3072}. predict relies on this axis
    // order when it takes stride 1 for bands and stride 2 for frames. The allocation has to stay
    // in the body, after the initialiser list has set memoryOptimizer_.
    melArray_ = memoryOptimizer_->createAlignedArray({1, config.melFeatures, config.windowMelFrames()},
                                                     MLMultiArrayDataType::float32);
    melLengthArray_ = memoryOptimizer_->createAlignedArray({1}, MLMultiArrayDataType::int32);
}

// The method can be const because it changes what the array pointers refer to, not the pointers
// themselves.
std::vector<float> OfflineSortformerModels::predict(std::span<const float> mel, std::int64_t melLength) const {
    const std::int64_t window = config_.windowMelFrames(), bands = config_.melFeatures;
    // By default a length of 5000 becomes 3072 and -1 becomes 0. With 0 frames `mel` may be empty,
    // and the model still runs on a window of zeros.
    const std::int64_t frames = std::clamp<std::int64_t>(melLength, 0, window);
    if (mel.size() < std::size_t(frames * bands))
        throw std::invalid_argument("a window of " + std::to_string(frames) + " mel frames needs " +
                                    std::to_string(frames * bands) + " feature values, not " + std::to_string(mel.size()));
    // Frame-major features into the band-major input, through the array's own (aligned) strides.
    float* input = melArray_->data<float>();
    // An aligned array may pad its rows, so offsets come from the strides and not from the shape.
    // With 128 bands, band 5 of frame 2 is read from mel[2 * 128 + 5] = mel[261] and written to
    // input[5 * bandStride + 2 * frameStride].
    const std::int64_t bandStride = melArray_->strides()[1], frameStride = melArray_->strides()[2];
    for (std::int64_t band = 0; band < bands; ++band) {
        float* row = input + band * bandStride;
        for (std::int64_t frame = 0; frame < frames; ++frame) row[frame * frameStride] = mel[std::size_t(frame * bands + band)];
        // The array still holds the previous window, so without this fill a short last window
        // would carry old frames in its tail.
        for (std::int64_t frame = frames; frame < window; ++frame) row[frame * frameStride] = 0.0f;
    }
    melLengthArray_->data<std::int32_t>()[0] = static_cast<std::int32_t>(frames);
    const coreml::MLDictionaryFeatureProvider inputs({
        {"mel", coreml::MLFeatureValue(melArray_)},
        {"mel_length", coreml::MLFeatureValue(melLengthArray_)},
    });
    const auto outputs = mainModel_->prediction(inputs);
    // The frames the diarizer reads of this window; a shorter output is as good as none.
    const std::int64_t s = config_.subsamplingFactor;
    // Rounds up, so a partly filled model frame counts: with a factor of 8, 100 mel frames give
    // (100 + 7) / 8 = 13, 3072 give 384 and 0 gives 0.
    const std::int64_t valid = std::min<std::int64_t>((frames + s - 1) / s, config_.windowOutputFrames);
    const auto value = outputs->featureValue("speaker_preds");
    const auto* predictions =
        value && value->type() == coreml::MLFeatureType::multiArray ? value->multiArrayValue().get() : nullptr;
    // [1, frames, speakers]: a form of the same size but other speakers would mix their rows.
    const auto hasForm = [&](const coreml::MLMultiArray& array) {
        const auto& shape = array.shape();
        return shape.size() == 3 && shape[2] == config_.numSpeakers;
    };
    // The null test must come first, since the later ones dereference the pointer. The size test
    // asks for the valid frames alone: 13 frames of 4 speakers need 52 values. The form test
    // catches what a count cannot, as [1, 192, 8] holds as many values as [1, 384, 4].
    if (!predictions || predictions->dataType() != coreml::MLMultiArrayDataType::float32 || !hasForm(*predictions) ||
        predictions->count() < std::size_t(valid * config_.numSpeakers))
        throw SortformerError::inferenceFailed("Missing speaker_preds");
    // Passes on the full count, including output frames past the valid ones, so the caller has to
    // cut the result to the frames it wants.
    return leadingFloats(*predictions, predictions->count());
}

}  // namespace velomir
