#pragma once
// The entry point of offline speaker diarization: owns the configuration and the model set,
// loads and warms the models, and turns a recording into timed speaker turns. Segmentation and
// embedding extraction run at the same time on two threads joined by a chunk channel.
//
// No lock: callers finish prepareModels before process and never prepare models on a manager
// while it processes. Concurrent process calls share only the immutable models.
#include "Velomir/Diarization/DiarizationResult.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerModels.hpp"
#include "Velomir/Diarization/Offline/PreparedDiarization.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace velomir {

class OfflineDiarizerManager {
public:
    // Chunks segmented so far and the expected total; called from the segmentation thread.
    using ProgressHandler = std::function<void(int completed, int total)>;

    // `loader` brings the model files in; by default the hub's load with recovery
    // (OfflineDiarizerModels::hubLoader), which uses the models folder's "speaker-diarization"
    // repository when it is complete and current and downloads it otherwise.
    explicit OfflineDiarizerManager(OfflineDiarizerConfig config,
                                    OfflineDiarizerModels::ModelSetLoader loader = {});

    void initialize(OfflineDiarizerModels models);
    // Loads (once more with a forced reload), installs and warms the models; on a failed load
    // the cached repository is removed and the load tried once more. Blocks.
    void prepareModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
                       const std::optional<coreml::MLModelConfiguration>& configuration = std::nullopt,
                       bool forceReload = false);
    const std::optional<OfflineDiarizerModels>& models() const noexcept { return models_; }
    const OfflineDiarizerConfig& config() const noexcept { return config_; }
    const AppLogger& logger() const noexcept { return logger_; }

    // Blocks. The file is converted to a temporary sample file, removed on every way out.
    DiarizationResult process(const std::filesystem::path& audioFile, const ProgressHandler& progress = {});
    DiarizationResult process(std::vector<float> audio, const ProgressHandler& progress = {});
    DiarizationResult process(std::shared_ptr<const AudioSampleSource> audioSource,
                              double audioLoadingSeconds, const ProgressHandler& progress = {});

    PreparedDiarization prepareDiarization(std::shared_ptr<const AudioSampleSource> audioSource,
                                           double audioLoadingSeconds, const ProgressHandler& progress = {});
    PreparedDiarization prepareDiarization(std::vector<float> audio, const ProgressHandler& progress = {});
    DiarizationResult clusterAndReconstruct(const PreparedDiarization& prepared) const;

private:
    void prewarmModels() const;
    void removeCachedRepository(const std::filesystem::path& directory) const;

    AppLogger logger_;
    OfflineDiarizerConfig config_;
    OfflineDiarizerModels::ModelSetLoader loader_;
    std::optional<OfflineDiarizerModels> models_;
};

}  // namespace velomir
