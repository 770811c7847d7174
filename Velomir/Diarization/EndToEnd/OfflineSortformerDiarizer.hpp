#pragma once
// The offline Sortformer diarizer: labels the speakers of a whole recording. The audio is
// converted to the model's rate, its log-mel features are computed once, and the model
// (OfflineSortformerModels) runs over windows of windowMelFrames mel frames that share
// overlapOutputFrames model frames with the window before. Each window's speaker columns are
// re-aligned to the speakers found so far (bestSpeakerPermutation over the shared frames), the
// shared frames averaged, and the frame-by-speaker matrix becomes a new timeline whose segments
// are all finalized. A run leaves nothing behind: the diarizer keeps its settings, its mel
// front end and the model.
//
// Thread-safe: one non-recursive lock guards the model and covers a whole run, so runs on one
// diarizer follow each other; loading a model runs outside it. Lock order: the diarizer's,
// then the timeline's.
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"
#include "Velomir/Diarization/EndToEnd/OfflineSortformerModels.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace velomir {

class OfflineSortformerDiarizer {
public:
    // The timeline settings default to config's speakers and frame length with the timeline's
    // defaults otherwise. std::invalid_argument for a timeline with another speaker count than
    // the configuration, mel bands other than the front end's 128, or window lengths below 1.
    explicit OfflineSortformerDiarizer(OfflineSortformerConfig config = OfflineSortformerConfig::defaults(),
                                       std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    OfflineSortformerDiarizer(const OfflineSortformerDiarizer&) = delete;
    OfflineSortformerDiarizer& operator=(const OfflineSortformerDiarizer&) = delete;

    const OfflineSortformerConfig& config() const noexcept { return config_; }
    const DiarizerTimelineConfig& timelineConfig() const noexcept { return timelineConfig_; }
    bool isAvailable() const;

    // Each loads outside the lock and installs under it, replacing an earlier model; a failure
    // leaves the earlier one.
    void initialize(const std::filesystem::path& mainModelPath, coreml::MLComputeUnits computeUnits);
    // From the hub into the default models folder.
    void initialize(coreml::MLComputeUnits computeUnits, DownloadProgressHandler progressHandler = {});
    void initialize(OfflineSortformerModels models);

    // The whole recording's timeline, every segment finalized; an empty timeline for no
    // samples. `sourceSampleRate` absent: the samples are at config().sampleRate. Throws
    // SortformerError::notInitialized without a model, and the converter's, the model's and the
    // timeline's errors (nothing is returned then).
    std::shared_ptr<DiarizerTimeline> process(std::span<const float> samples,
                                              std::optional<double> sourceSampleRate = std::nullopt);
    // The file read, mixed to mono and converted to config().sampleRate first.
    std::shared_ptr<DiarizerTimeline> process(const std::filesystem::path& audioFileURL);

    // For k frames of S speakers (both row-major k x S): the column each of the current
    // window's columns goes to (result[b] for column b) so that the sum over frames of
    // previous[i][a] x current[i][b] along the pairing is largest, the earliest permutation in
    // swap order winning ties; the identity for no frames, no speakers or arrays shorter than
    // k x S. Exhaustive: S! permutations, so S above 8 is refused (std::invalid_argument).
    static std::vector<int> bestSpeakerPermutation(std::span<const float> previous, std::span<const float> current,
                                                   std::int64_t frames, int speakers);

private:
    using Lock = std::unique_lock<std::mutex>;
    std::shared_ptr<DiarizerTimeline> processLocked(std::span<const float> samples);
    void install(OfflineSortformerModels models);

    AppLogger logger_;
    OfflineSortformerConfig config_;
    DiarizerTimelineConfig timelineConfig_;
    AudioMelSpectrogram melSpectrogram_;
    mutable std::mutex lock_;
    std::optional<OfflineSortformerModels> models_;
};

}  // namespace velomir
