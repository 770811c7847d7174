// One chunk of the streaming diarizer: segmentation, one embedding per local speaker slot from
// the frames where it speaks alone, the speaker database's verdict per slot, and the slots'
// active frames cut into timed segments.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Diarization/Streaming/DiarizerManager.hpp"
#include "Velomir/Diarization/Streaming/EmbeddingExtractor.hpp"
#include "Velomir/Diarization/Streaming/EmbeddingMath.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace velomir {
namespace {

using Clock = std::chrono::steady_clock;

// A frame counts for slot j above 0.3, or above 0.15 while another slot is above 0.3.
bool activeForSlot(const std::vector<float>& frame, std::size_t j) {
    // The slot's own value is left out of this test. In a frame of {0.4, 0.2}, slot 1 is active
    // because slot 0 is above 0.3 and lowers its limit to 0.15; in {0.1, 0.2} the limit stays 0.3
    // and slot 1 is silent.
    bool othersActive = false;
    for (std::size_t k = 0; k < frame.size(); ++k)
        if (k != j && frame[k] > 0.3f) othersActive = true;
    return frame[j] > (othersActive ? 0.15f : 0.3f);
}

}  // namespace

// The stages run in order, each feeding the next, and the first three are timed. The caller owns
// `buffer` so that its storage can be reused from chunk to chunk. `chunkOffset` does not touch the
// analysis; it only shifts the times of the finished segments.
DiarizerManager::ChunkResult DiarizerManager::analyzeChunk(std::span<const float> chunk,
                                                           const coreml::MLModel& segmentationModel,
                                                           std::int64_t chunkSize, std::vector<float>& buffer,
                                                           double chunkOffset) {
    const auto segmentationStart = Clock::now();
    // Zeroing the whole buffer first matters for a short last chunk: its tail becomes silence
    // instead of samples left from the chunk before. A chunk longer than the buffer is cut to fit
    // by the copy below.
    buffer.assign(static_cast<std::size_t>(chunkSize), 0.0f);
    std::copy_n(chunk.begin(), std::min(buffer.size(), chunk.size()), buffer.begin());
    const auto activity = segmentationProcessor_.getSegments(buffer, segmentationModel, EmbeddingExtractor::windowSamples);
    ChunkResult result;
    result.segmentationSeconds = foundation::secondsSince(segmentationStart);

    const auto embeddingStart = Clock::now();
    // diarize() checks for the models but not for the extractor, which is dereferenced further
    // down.
    if (!embeddingExtractor_) throw DiarizerError::notInitialized();
    // Activity is indexed by batch, then frame, then slot, and one chunk is batch entry 0. The
    // slot count is read from the first frame, so there must be at least one.
    const auto& frames = activity[0];
    const std::size_t slots = frames[0].size();
    // Frames where two slots speak at once weigh nothing in any slot's embedding.
    std::vector<std::vector<float>> masks(slots, std::vector<float>(frames.size(), 0.0f));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // A frame of {1, 1, 0} sums to 2 and stays zero in every mask, while {1, 0, 0} sums to 1
        // and is copied.
        if (std::accumulate(frames[f].begin(), frames[f].end(), 0.0f) >= 2.0f) continue;
        for (std::size_t s = 0; s < slots; ++s) masks[s][f] = frames[f][s];
    }
    auto embeddings = embeddingExtractor_->getEmbeddings(buffer, masks, config_.minActiveFramesCount);
    result.embeddingSeconds = foundation::secondsSince(embeddingStart);

    const auto clusteringStart = Clock::now();
    // The full activity goes in here, not the masks, so a slot's activity total includes the
    // overlapped frames that its embedding left out.
    const auto speakers = assignSlots(activity, std::move(embeddings));
    result.clusteringSeconds = foundation::secondsSince(clusteringStart);

    result.segments = buildTimedSegments(frames, speakers, chunkOffset);
    return result;
}

// Builds parallel lists indexed by slot, which buildTimedSegments() reads together. An empty id
// marks a slot without a speaker.
DiarizerManager::SlotSpeakers DiarizerManager::assignSlots(const SegmentationProcessor::Activity& activity,
                                                           std::vector<std::vector<float>> embeddings) {
    const auto& frames = activity[0];
    SlotSpeakers slots;
    slots.embeddings = std::move(embeddings);
    for (std::size_t s = 0; s < frames[0].size(); ++s) {
        float active = 0;
        // This adds up activation values and does not count frames: ten frames at 0.5 give 5.
        for (const auto& frame : frames) active += frame[s];
        slots.activity.push_back(active);
        std::string id;
        // The limit must be exceeded here. A slot exactly at it gets no id, so although
        // buildTimedSegments() lets that total through, its segments are dropped there for the
        // empty id.
        if (s < slots.embeddings.size() && active > config_.minActiveFramesCount &&
            AudioValidation::hasAudibleEnergy(slots.embeddings[s])) {
            // Activity times the length of a frame gives the slot's speech in seconds.
            const auto speaker =
                speakerManager_.assignSpeaker(slots.embeddings[s], active * static_cast<float>(frameSeconds));
            if (speaker) id = speaker->id();
        }
        // Pushed for refused slots too, otherwise the ids would no longer line up with the
        // activity and the embeddings.
        slots.ids.push_back(std::move(id));
    }
    return slots;
}

// Each slot is cut on its own, so segments of different speakers may overlap in time.
std::vector<TimedSpeakerSegment> DiarizerManager::buildTimedSegments(const std::vector<std::vector<float>>& frames,
                                                                     const SlotSpeakers& slots,
                                                                     double chunkOffset) const {
    const std::size_t frameCount = frames.size();
    const double chunkEnd = chunkOffset + frameSeconds * static_cast<double>(frameCount);
    std::vector<TimedSpeakerSegment> segments;
    for (std::size_t j = 0; j < slots.ids.size(); ++j) {
        if (slots.activity[j] < config_.minActiveFramesCount) continue;
        // Frames run from startFrame up to but not including endFrame. A run without a speaker or
        // an embedding, or shorter than minSpeechDuration, is dropped.
        const auto emit = [&](std::size_t startFrame, std::size_t endFrame, double endTime) {
            const double startTime = chunkOffset + frameSeconds * static_cast<double>(startFrame);
            if (slots.ids[j].empty() || j >= slots.embeddings.size() ||
                static_cast<float>(endTime - startTime) < config_.minSpeechDuration)
                return;
            const auto& embedding = slots.embeddings[j];
            // The second factor grows with the embedding's length and stops at 1: a length of 5
            // gives 0.5, and 10 or more gives 1.
            const float quality = (slots.activity[j] / static_cast<float>(endFrame - startFrame)) *
                                  std::min(std::sqrt(sumOfSquares(embedding)) / 10.0f, 1.0f);
            segments.push_back({foundation::UUID(), slots.ids[j], embedding, static_cast<float>(startTime),
                                static_cast<float>(endTime), quality});
        };
        // Holds the first frame of the current run, and is empty between runs.
        std::optional<std::size_t> open;
        for (std::size_t i = 0; i < frameCount; ++i) {
            const bool active = activeForSlot(frames[i], j);
            if (active && !open) open = i;
            if (!active && open) {
                emit(*open, i, chunkOffset + frameSeconds * static_cast<double>(i));
                open.reset();
            }
        }
        // The loop closes a run only at an inactive frame, so speech that lasts to the final frame
        // has to be closed here.
        if (open) emit(*open, frameCount, chunkEnd);
    }
    // Segments were gathered slot by slot and need sorting by time; the stable sort keeps the
    // lower slot first when two start together.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const auto& a, const auto& b) { return a.startTimeSeconds < b.startTimeSeconds; });
    return segments;
}

}  // namespace velomir
