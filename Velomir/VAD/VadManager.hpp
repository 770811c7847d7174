#pragma once
// The front door of the voice-activity detector: one recurrent model that turns each 4096-sample
// chunk of 16 kHz audio into a speech probability, with the per-chunk step every other
// operation builds on (streaming events, whole-buffer segmentation). Calls are serialized: the
// model's pooled input arrays are shared between them. Chunk state lives with the caller.
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/HubModelLoading.hpp"
#include "Velomir/VAD/VadError.hpp"
#include "Velomir/VAD/VadSegmentationConfig.hpp"
#include "Velomir/VAD/VadStreaming.hpp"
#include "Velomir/VAD/VadTypes.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace coreml {
class MLModel;
class MLFeatureProvider;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class VadManager {
public:
    // Around a model the caller loaded (used with its own compute units). Never throws.
    VadManager(VadConfig config, std::shared_ptr<coreml::MLModel> vadModel);
    // Fetches (when missing) and loads the model below `modelDirectory` (default:
    // defaultModelsDirectory()) + "Models". Blocks; throws what the load throws.
    explicit VadManager(VadConfig config, std::optional<std::filesystem::path> modelDirectory = {},
                        DownloadProgressHandler progressHandler = {},
                        ModelSetLoader loader = hubModelSetLoader());

    bool isAvailable() const;
    VadConfig currentConfig() const { return config_; }
    const AppLogger& logger() const noexcept { return logger_; }
    const AudioConverter& audioConverter() const noexcept { return audioConverter_; }
    // velomirDataFolder(): Application Support/Velomir, or DataFolderError.
    static std::filesystem::path defaultModelsDirectory();

    // Loads the model through the loader; throws VadError::modelLoadingFailed when the loader
    // returns without it, else the loader's error.
    void loadModel(std::optional<std::filesystem::path> baseDirectory,
                   DownloadProgressHandler progressHandler, const ModelSetLoader& loader);

    // One chunk (cut or padded to 4096 samples) from `inputState` (the initial state when
    // absent). Throws VadError::notInitialized or VadError::modelProcessingFailed.
    VadResult processChunk(std::span<const float> chunk,
                           const std::optional<VadState>& inputState = std::nullopt);
    // One result per 4096 samples, the state carried along; empty input gives no result.
    std::vector<VadResult> processChunks(std::span<const float> samples);
    std::vector<VadResult> processSamples(std::span<const float> samples) {
        return processChunks(samples);
    }
    // Converted to 16 kHz mono first; the converter's errors pass through.
    std::vector<VadResult> processFile(const std::filesystem::path& url);
    std::vector<VadResult> processBuffer(const avfoundation::AVAudioPCMBuffer& buffer);

    // Streaming events.
    static VadStreamState makeStreamState() { return VadStreamState::initial(); }
    // Throws what processChunk throws (the caller's state then stays valid) and
    // std::invalid_argument for settings out of range.
    VadStreamResult processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                          const VadSegmentationConfig& config = {},
                                          bool returnSeconds = false, int timeResolution = 1);

    // Whole-buffer segmentation.
    std::vector<VadSegment> segmentSpeech(std::span<const float> samples,
                                          const VadSegmentationConfig& config = {});
    std::vector<std::vector<float>> segmentSpeechAudio(std::span<const float> samples,
                                                       const VadSegmentationConfig& config = {});
    std::vector<VadSegment> segments(const std::vector<VadResult>& results,
                                     std::int64_t totalSamples,
                                     const VadSegmentationConfig& config) const;

private:
    struct ModelOutput {
        float probability;
        std::vector<float> hiddenState;
        std::vector<float> cellState;
    };
    ModelOutput runModel(std::span<const float> chunk, const VadState& state,
                         const coreml::MLModel& model);
    std::shared_ptr<coreml::MLModel> model() const;

    AppLogger logger_{"VadManager"};
    VadConfig config_;
    AudioConverter audioConverter_;
    ANEMemoryOptimizer memoryOptimizer_;
    std::shared_ptr<coreml::MLModel> vadModel_;
    mutable std::mutex mutex_;  // one model call at a time; guards vadModel_ and the pool
};

// The model output called exactly one of `names`, else the first whose lower-cased name
// contains one of them lower-cased; only multi-arrays count. Null when none is found.
std::shared_ptr<coreml::MLMultiArray> findOutput(const coreml::MLFeatureProvider& result,
                                                 std::span<const std::string> names);

}  // namespace velomir
