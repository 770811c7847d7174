#pragma once
// The Nemotron 3 speaker diarizer: for every 10 ms of 16 kHz mono audio, how likely each of its
// eight speaker slots is to be talking. Offline, a whole recording in one call (chunks a speech
// mask marks silent are skipped, and each stage is timed); streaming, audio added piece by piece
// with the results of every chunk whose core and right context are complete, then a final
// flush. Frame j stands for j x 0.01 s. It carries the speaker cache and FIFO from chunk to
// chunk and builds its own segments; it does not feed a diarizer timeline.
//
// No lock: one caller at a time. A model-call error ends the running operation (results
// gathered in that call are not returned); the failing chunk leaves the state as it was.
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Frontend.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Models.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3StateUpdater.hpp"

#include <optional>
#include <span>
#include <vector>

namespace velomir {

class Nemotron3Diarizer {
public:
    struct PipelineProfile {
        double melSeconds = 0, chunkSliceSeconds = 0, inferenceSeconds = 0, inputPrepSeconds = 0, predictSeconds = 0,
               readbackSeconds = 0, stateUpdateSeconds = 0, outputAppendSeconds = 0, totalSeconds = 0;
        int chunkCount = 0, skippedChunks = 0;
    };
    struct OfflineResult {
        std::vector<float> probabilities;  // frameCount x numSpeakers
        int frameCount = 0;
    };

    Nemotron3Diarizer(Nemotron3Config config, Nemotron3Models models);

    void reset();
    // A whole recording; `speechMask` has one entry per 10 ms mel frame (missing entries are silent).
    OfflineResult process(std::span<const float> samples, const std::optional<std::vector<bool>>& speechMask = std::nullopt);

    // Ignored, with one warning, once the stream is finished until reset().
    void addAudio(std::span<const float> samples);
    std::vector<Nemotron3ChunkResult> process();
    // A second call returns nothing.
    std::vector<Nemotron3ChunkResult> finish();
    // One chunk of caller-made features (frame-major, padded to chunkMelFrames; lengths in mel
    // frames); the stream's front end is not touched.
    Nemotron3ChunkResult processChunk(std::span<const float> features, int length, int leftContext, int rightContext);

    // Runs of frames whose probability is strictly above `threshold`, at least `minDuration`
    // long (within a microsecond), ordered by start (equal starts in speaker order). frameCount is bounded by the
    // frames `probabilities` holds.
    static std::vector<Nemotron3Segment> segments(std::span<const float> probabilities, int frameCount, int numSpeakers,
                                                  float threshold = 0.5f, float frameDuration = 0.01f,
                                                  float minDuration = 0.0f);

    const Nemotron3Config& config() const noexcept { return config_; }
    const Nemotron3Models& models() const noexcept { return models_; }
    const Nemotron3StreamingState& state() const noexcept { return state_; }
    int streamedFrameCount() const noexcept { return streamedFrameCount_; }
    const PipelineProfile& lastProfile() const noexcept { return lastProfile_; }

private:
    struct TimedChunk {
        Nemotron3ChunkResult result;
        double inferenceSeconds = 0, inputPrepSeconds = 0, predictSeconds = 0, readbackSeconds = 0, stateUpdateSeconds = 0;
    };
    TimedChunk runChunk(std::span<const float> features, int length, int leftContext, int rightContext);
    std::vector<Nemotron3ChunkResult> drain(bool final);
    int leftEncoderFrames(int leftContext) const;
    int rightEncoderFrames(int rightContext) const;

    Nemotron3Config config_;
    Nemotron3Models models_;
    Nemotron3StateUpdater updater_;
    Nemotron3StreamingState state_;
    Nemotron3StreamingFrontend frontend_;
    bool streamFinished_ = false;
    bool warnedAudioAfterFinish_ = false;
    int streamedFrameCount_ = 0;
    PipelineProfile lastProfile_;
};

}  // namespace velomir
