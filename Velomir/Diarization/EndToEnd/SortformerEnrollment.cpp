// Enrollment: a short clip of one person runs through the model as if streamed, which leaves
// the voice in the speaker cache and FIFO; the slot most active during the clip is then named on
// the timeline, and later audio of that voice lands in the same slot. The timeline keeps the
// speakers known before and the newly named one, with no segments.
#include "Velomir/Diarization/EndToEnd/SortformerDiarizer.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"

#include <map>
#include <set>

namespace velomir {

// Returns the speaker registered for the clip's busiest slot. The result is null when the clip is
// empty, is too short for one window, holds no counted speech, or lands on a slot that already has
// a name which may not be replaced. Once past the initialization check the timeline's segments are
// gone whatever the outcome, and model state built from the clip is not rolled back on failure.
std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollSpeaker(std::span<const float> audio,
                                                                   std::optional<double> sourceSampleRate,
                                                                   std::optional<std::string> name,
                                                                   bool overwritingAssignedSpeakerName) {
    const std::string who = name ? "named '" + *name + "'" : "(no name)";
    if (audio.empty()) {
        logger_.warning("Failed to enroll speaker " + who + " because no speech detected");
        return nullptr;
    }
    // Resampling happens before the lock is taken, so a long clip does not hold up other callers
    // while it is converted.
    const auto clip = toTargetRate(audio, sourceSampleRate);
    Lock held(lock_);
    if (!models_) throw SortformerError::notInitialized();
    if (timeline_->hasSegments()) logger_.warning("Trying to enroll a speaker while timeline has segments; timeline will be reset");
    {
        auto timelineHeld = timeline_->lock();
        timeline_->resetUnlocked(true, timelineHeld);
    }
    // Taken before any chunk of the clip is applied, so slots that the clip itself brings up do
    // not count as known and are dropped at the end.
    std::set<std::int64_t> known;
    for (const auto& [index, speaker] : timeline_->speakers()) known.insert(index);

    // The streaming buffers start afresh whatever happens; the cache and FIFO keep the clip.
    struct SessionRestart {
        SortformerDiarizer& diarizer;
        // Runs on each exit from here on, including the early returns and an exception out of the
        // chunk loop. It is declared after the lock and therefore destroyed first, while the lock
        // is still held.
        ~SessionRestart() {
            diarizer.features_.reset();
            diarizer.diarizerChunkIndex_ = 0;
            diarizer.numFramesProcessed_ = 0;
        }
    } restart{*this};
    // Without this reset, samples and frames left from an earlier stream would be mixed into the
    // clip, and a stream already flushed would refuse the clip altogether.
    features_.reset();
    diarizerChunkIndex_ = 0;
    features_.appendAudio(clip);
    features_.flush();

    std::map<std::int64_t, std::int64_t> speakingFrames;
    std::optional<DiarizerTimelineUpdate> last;
    while (auto chunk = processAvailableChunks()) {
        numFramesProcessed_ += chunk->finalizedFrameCount;
        {
            auto timelineHeld = timeline_->lock();
            last = timeline_->applyChunk(*chunk, timelineHeld);
        }
        // Only finalized segments are added per chunk. Tentative ones may come back in later
        // updates, so they are added once, from the last update, after the loop.
        for (const auto& segment : last->finalizedSegments) speakingFrames[segment.speakerIndex] += segment.frameCount();
    }
    if (!last) {
        // The shortest clip that yields a window is one chunk plus its right context. With 48 + 56
        // mel frames of 160 samples at 16000 Hz that is 1.04 seconds.
        const float seconds = float(config_.subsamplingFactor) * float(config_.melStride) / float(config_.sampleRate) *
                              float(config_.chunkLen + config_.chunkRightContext);
        logger_.warning("Failed to enroll speaker " + who + ": not enough audio was provided. Please provide at least " +
                        foundation::fixedDecimal(seconds, 2) + " seconds of speech.");
        return nullptr;
    }
    for (const auto& segment : last->tentativeSegments) speakingFrames[segment.speakerIndex] += segment.frameCount();

    auto keepKnown = [&known](const DiarizerSpeaker& speaker) { return known.count(speaker.index()) > 0; };
    std::int64_t bestIndex = -1, bestFrames = 0;
    // The map is ordered and the comparison strict, so a tie goes to the lowest slot: frames {0:
    // 12, 2: 30, 3: 30} choose slot 2.
    for (const auto& [index, frames] : speakingFrames)
        if (bestIndex < 0 || frames > bestFrames) {
            bestIndex = index;
            bestFrames = frames;
        }
    std::shared_ptr<DiarizerSpeaker> enrolled;
    if (bestIndex < 0 || bestFrames == 0) {
        logger_.warning("Failed to enroll speaker " + who + " because no speech detected");
    } else {
        const auto speakers = timeline_->speakers();
        const auto found = speakers.find(bestIndex);
        const auto oldName = found != speakers.end() ? found->second->name() : std::nullopt;
        // Only a slot with a name is protected; a speaker present without one is taken over
        // silently.
        if (oldName) {
            if (!overwritingAssignedSpeakerName) {
                logger_.warning("Failed to enroll speaker " + who + ": diarizer matched existing speaker '" + *oldName +
                                "' at index " + std::to_string(bestIndex) + " and overwritingAssignedSpeakerName=false");
                timeline_->resetKeepingSpeakersWhere(keepKnown);
                return nullptr;
            }
            logger_.warning("Newly-enrolled speaker " + who + " will overwrite the old one named " + *oldName +
                            " at index " + std::to_string(bestIndex));
        }
        enrolled = timeline_->registerSpeaker(name, bestIndex);
        // keepKnown holds known by reference, so the index must be added before the reset below,
        // or the new speaker would be removed again.
        if (enrolled) known.insert(bestIndex);
    }
    timeline_->resetKeepingSpeakersWhere(keepKnown);
    logger_.info("Enrolled speaker " + who + " with " + std::to_string(clip.size()) + " samples (" +
                 foundation::fixedDecimal(float(clip.size()) / float(config_.sampleRate), 1) +
                 "s), spkcache=" + std::to_string(state_.spkcacheLength) + ", fifo=" + std::to_string(state_.fifoLength));
    return enrolled;
}

}  // namespace velomir
