#pragma once
// The interface of the streaming end-to-end diarizers (streaming Sortformer, LS-EEND): 16 kHz
// mono audio in, chunk by chunk through a neural model, per-frame speaker activity into the
// engine's DiarizerTimeline. A program that swaps engines holds a Diarizer; loading models,
// configurations and chunk sizes stay on the engines.
//
// Samples are mono floats; a source rate other than targetSampleRate() is converted with the
// package's AudioConverter, an absent one means the samples are at the target rate already.
// Calls that can fail throw the engine's error (processing before models are loaded is one);
// conversion and timeline errors pass through. Each engine says which threads may call it.
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velomir {

class Diarizer {
public:
    // Samples processed so far, samples in all, chunks processed so far; called inside the call.
    using ProgressCallback = std::function<void(std::int64_t processed, std::int64_t total, std::int64_t chunks)>;

    virtual ~Diarizer() = default;

    // The models are loaded and audio can be processed.
    virtual bool isAvailable() const = 0;
    // Model output frames of the current session.
    virtual std::int64_t numFramesProcessed() const = 0;
    // Each absent until the engine knows it.
    virtual std::optional<std::int64_t> targetSampleRate() const = 0;
    virtual std::optional<double> modelFrameHz() const = 0;
    virtual std::optional<std::int64_t> numSpeakers() const = 0;
    // The engine's current timeline.
    virtual std::shared_ptr<DiarizerTimeline> timeline() const = 0;

    // Queues samples without running the model.
    virtual void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) = 0;
    // Every ready chunk through the model into the timeline; nothing when nothing new came.
    virtual std::optional<DiarizerTimelineUpdate> process() = 0;
    virtual std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                          std::optional<double> sourceSampleRate) = 0;
    // A whole recording; the engine's own timeline, filled. `keepingEnrolledSpeakers` absent
    // lets the engine decide; `finalizeOnCompletion` turns the last look-ahead into final frames.
    virtual std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback) = 0;
    // The file converted to the target rate, then as above.
    virtual std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFileURL,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback) = 0;
    // A new session with the loaded models. Never fails.
    virtual void reset() = 0;
    // The models and every session buffer released. Never fails.
    virtual void cleanup() = 0;
    // A known speaker taught from a short clip: the timeline's speaker now carrying the name,
    // or nothing when enrollment did not take.
    virtual std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
                                                           std::optional<double> sourceSampleRate,
                                                           std::optional<std::string> name,
                                                           bool overwritingAssignedSpeakerName) = 0;
    // The end of the input: what is left processed and the timeline finalized.
    virtual std::optional<DiarizerTimelineUpdate> finalizeSession() = 0;
};

}  // namespace velomir
