#pragma once
// The offline Sortformer model: one Core ML model that takes a window of log-mel features
// ("mel" [1, melFeatures, windowMelFrames], band-major, and its valid frame count "mel_length"
// [1]) and returns the window's per-frame speaker activity ("speaker_preds", float32, frame by
// frame, numSpeakers values each). The two input arrays are made once (aligned, zero-filled)
// and refilled completely for every window, so one model serves one window at a time; copies
// share them.
//
// The model comes from the "sortformer" hub repository (v3/<precision>/SortformerOffline_v2.1
// .mlmodelc) with the package's load-with-recovery policy (a first failure that is not offline
// mode, a cancellation or a transient network error deletes the whole "sortformer" folder, the
// streaming variants with it), or from a local path.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/HubModelLoading.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class ANEMemoryOptimizer;

class OfflineSortformerModels {
public:
    // A compiled bundle (.mlmodelc) loaded as it is, anything else compiled first; the
    // compiler's and loader's errors pass through. Logs the load time and the compute units.
    static OfflineSortformerModels load(const OfflineSortformerConfig& config, const std::filesystem::path& mainModelPath,
                                        coreml::MLComputeUnits computeUnits);
    // The configuration's precision of the model from the hub, below `cacheDirectory` (else the
    // default models folder). Blocks; the loader's errors pass through, and
    // SortformerError::modelLoadFailed when it answers without the model.
    static OfflineSortformerModels downloadAndLoad(const OfflineSortformerConfig& config,
                                                   const std::optional<std::filesystem::path>& cacheDirectory,
                                                   coreml::MLComputeUnits computeUnits,
                                                   DownloadProgressHandler progressHandler = {},
                                                   const ModelSetLoader& loader = hubModelSetLoader());
    // A model value around a loaded model; the arrays sized from `config`. Throws the
    // allocator's error.
    OfflineSortformerModels(const OfflineSortformerConfig& config, std::shared_ptr<const coreml::MLModel> mainModel,
                            double compilationDuration);

    // One window: the first min(melLength, windowMelFrames) frames of `mel` (frame-major,
    // melFeatures values per frame; a negative length counts as 0) transposed into the model's
    // input, the rest zero. Returns every value of "speaker_preds". Throws std::invalid_argument
    // when `mel` holds fewer values than those frames, SortformerError::inferenceFailed("Missing
    // speaker_preds") when the output is missing, not float32 or shorter than the window's valid
    // frames, and the model's prediction errors.
    std::vector<float> predict(std::span<const float> mel, std::int64_t melLength) const;

    const coreml::MLModel& mainModel() const noexcept { return *mainModel_; }
    double compilationDuration() const noexcept { return compilationDuration_; }
    const OfflineSortformerConfig& config() const noexcept { return config_; }

private:
    std::shared_ptr<const coreml::MLModel> mainModel_;
    double compilationDuration_ = 0;
    OfflineSortformerConfig config_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::shared_ptr<coreml::MLMultiArray> melArray_, melLengthArray_;
};

}  // namespace velomir
