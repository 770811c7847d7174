#pragma once
// The first stage: the segmentation model runs over overlapping windows covering the recording;
// each frame's powerset class becomes the activity of up to three window-local speakers. Every
// decoded window is handed on at once, so embedding extraction can work while later windows are
// still being segmented.
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <functional>
#include <memory>
#include <string>

namespace coreml {
class MLModel;
}

namespace velomir {

class ANEMemoryOptimizer;
class AudioSampleSource;

class OfflineSegmentationProcessor {
public:
    // Receives each decoded window; answers true when it wants no more (segmentation goes on).
    using ChunkHandler = std::function<bool(const SegmentationChunk&)>;

    OfflineSegmentationProcessor();

    const AppLogger& logger() const noexcept { return logger_; }

    // Blocks. Throws OfflineDiarizationError (noSpeechDetected for an empty source), the current
    // token's CancellationError (checked before every batch and prediction) or a model error.
    SegmentationOutput process(const AudioSampleSource& audio, const coreml::MLModel& model,
                               const OfflineDiarizerConfig::Segmentation& settings,
                               const ChunkHandler& onChunk = {}) const;

    // "[Profiling] <line>" on standard error, in one write.
    static void logProfiling(const std::string& line);

private:
    void warmUp(const coreml::MLModel& model, std::int64_t windowSamples) const;

    AppLogger logger_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

}  // namespace velomir
