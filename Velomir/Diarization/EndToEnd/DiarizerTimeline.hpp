#pragma once
// The shared output stage of the end-to-end diarizers: per-frame speaker activity comes in chunk
// by chunk (finalized frames the model will not revise, then a tentative look-ahead the next
// chunk replaces); a per-slot hysteresis turns it into segments, kept on per-slot speakers and
// reported per chunk. Finalized frames are processed once, their extraction state carried in
// one scratch per slot; tentative segments are recomputed from that state on every chunk.
//
// Thread-safe: one non-recursive lock guards the timeline and every public call takes it, except
// the calls that take a held Lock (applyChunk, finalizePending, resetUnlocked, extractSegments,
// trimStoredPredictions, validatePredictionCounts): a diarizer takes lock() and runs several of
// them as one atomic step. Lock order: the timeline's lock, then one speaker's lock at a time.
// Predicates and segments handed to callers never call back into the timeline.
#include "Velomir/Diarization/EndToEnd/DiarizerSpeaker.hpp"
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineConfig.hpp"
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineUpdate.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velomir {

class DiarizerTimeline {
public:
    // One slot's segment-extraction state, carried from chunk to chunk of finalized frames.
    struct SegmentScratch {
        static constexpr std::int64_t noFrame = std::numeric_limits<std::int64_t>::min();
        bool speaking = false;    // inside a speech run
        bool hasSegment = false;  // a complete accepted segment is waiting
        std::int64_t startFrame = noFrame;  // of the pending segment, or of the one the run will form
        std::int64_t endFrame = noFrame;    // exclusive end of the pending segment
        float activitySum = 0;
        std::int64_t activeFrameCount = 0;
        std::int64_t unmergedStartFrame = noFrame;  // padded start of the current run
        float unmergedActivitySum = 0;
        std::int64_t unmergedActiveFrameCount = 0;
        bool operator==(const SegmentScratch&) const = default;
    };
    // The whole state but the speakers' ids.
    struct Snapshot {
        std::map<std::int64_t, DiarizerSpeaker::Snapshot> speakers;
        std::vector<float> finalizedPredictions;
        std::vector<float> tentativePredictions;
        std::int64_t numFinalizedFrames = 0;
        std::vector<SegmentScratch> scratches;
    };
    struct ConfiguredSnapshot {
        DiarizerTimelineConfig config;
        Snapshot snapshot;
    };
    // Which speakers a caller keeps over a reset (reset's predicate decides; no call takes it).
    enum class KeptOnReset { nothing, namedSpeakers, allSpeakers, speakersWithoutSegments, speakersWithSegments };

    using Lock = std::unique_lock<std::mutex>;
    using Speakers = std::map<std::int64_t, std::shared_ptr<DiarizerSpeaker>>;

    // std::invalid_argument for fewer than 1 speaker slot.
    explicit DiarizerTimeline(DiarizerTimelineConfig config = DiarizerTimelineConfig::defaults());
    // Predictions, cursor and scratches from the snapshot; its speakers rebuilt with fresh ids
    // only when the configuration stores segments. std::invalid_argument for a snapshot without
    // one scratch per slot.
    DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config);
    explicit DiarizerTimeline(const ConfiguredSnapshot& configured);
    // A timeline holding exactly these predictions, as replacePredictions without speakers
    // leaves it. Throws DiarizerTimelineError for misaligned arrays.
    DiarizerTimeline(DiarizerTimelineConfig config, std::span<const float> finalizedPredictions,
                     std::span<const float> tentativePredictions, bool finalize);
    DiarizerTimeline(const DiarizerTimeline&) = delete;
    DiarizerTimeline& operator=(const DiarizerTimeline&) = delete;

    const DiarizerTimelineConfig& config() const noexcept { return config_; }
    std::int64_t numSpeakers() const noexcept { return config_.numSpeakers; }
    // The timeline's lock, for the calls below that take it held.
    Lock lock() const { return Lock(mutex_); }

    std::vector<float> finalizedPredictions() const;
    std::vector<float> tentativePredictions() const;
    std::int64_t numFinalizedFrames() const;
    std::int64_t numTentativeFrames() const;
    std::int64_t numFrames() const;
    float finalizedDuration() const;
    float tentativeDuration() const;
    float duration() const;
    // The slots' speakers; the objects are shared with the timeline.
    Speakers speakers() const;
    bool hasSegments() const;
    // The stored value of `slot` at the absolute `frame`, NaN when it is not stored (too old,
    // not yet finalized) or the slot is no slot.
    float finalizedActivity(std::int64_t slot, std::int64_t frame) const;
    // The look-ahead's value, NaN outside it.
    float tentativeActivity(std::int64_t slot, std::int64_t frame) const;

    // The chunk {finalized, tentative} starting at the cursor, applied. Throws
    // DiarizerTimelineError for a misaligned array, changing nothing.
    DiarizerTimelineUpdate addPredictions(std::span<const float> finalizedPredictions,
                                          std::span<const float> tentativePredictions);
    DiarizerTimelineUpdate addChunk(const DiarizerChunkResult& chunk);
    // The chunk's finalized frames stored and segmented from the cursor on, the cursor moved on
    // by its finalizedFrameCount, its look-ahead segmented afresh (startFrame is only reported).
    DiarizerTimelineUpdate applyChunk(const DiarizerChunkResult& chunk, Lock& held);

    // The look-ahead becomes finalized: its predictions stored, the cursor moved past it, each
    // speaker's tentative segments moved to its finalized list as they are. The last call of a
    // stream; the scratches stay.
    void finalize();
    void finalizePending(Lock& held);

    // Back to no frames (fresh scratches), keeping the speakers `keep` accepts (run under the
    // timeline's lock) with their segments emptied.
    void resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keep);
    void reset(bool keepingSpeakers);
    void resetUnlocked(bool keepingSpeakers, Lock& held);

    // Everything replaced by these predictions from frame 0 (a whole file's), then finalized or
    // trimmed. Throws DiarizerTimelineError, changing nothing.
    DiarizerTimelineUpdate replacePredictions(std::span<const float> finalizedPredictions,
                                              std::span<const float> tentativePredictions, bool keepingSpeakers,
                                              bool finalize);

    Snapshot snapshot() const;
    // Predictions, cursor and scratches from the snapshot; current speakers the snapshot lists
    // take its index, lists and (unless `keepingCurrentSpeakers`) name; unless
    // `keepingCurrentSpeakers`, speakers it does not list are removed. It creates none.
    // std::invalid_argument for a snapshot without one scratch per slot, changing nothing.
    void restore(const Snapshot& snapshot, bool keepingCurrentSpeakers);

    // The speaker of `index` (else the first free slot) renamed, or a new one there. Nothing
    // for a slot outside the timeline or when every slot is taken.
    std::shared_ptr<DiarizerSpeaker> registerSpeaker(std::optional<std::string> name,
                                                     std::optional<std::int64_t> index = std::nullopt);
    // `speaker` into the slot (chosen as registerSpeaker does), replacing whoever was there.
    // With `carryOpenSegment` and a run in progress in that slot, the run's segment moves from
    // the old speaker to the new one and the run goes on for it; otherwise the slot's scratch
    // starts afresh.
    std::shared_ptr<DiarizerSpeaker> insertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                   std::optional<std::int64_t> index, bool carryOpenSegment);
    std::shared_ptr<DiarizerSpeaker> removeSpeaker(std::int64_t index, bool resetScratch);

    // The segments of one batch of predictions starting at the cursor: finalized mode carries
    // the scratches on, tentative mode leaves them as they were; `closeOpenRun` ends a run still
    // open at the batch's end. Appends to the two lists.
    void extractSegments(std::span<const float> predictions, bool finalizedMode, bool closeOpenRun,
                         std::vector<DiarizerSegment>& finalizedSegments,
                         std::vector<DiarizerSegment>& tentativeSegments, Lock& held);
    void trimStoredPredictions(Lock& held);
    void validatePredictionCounts(std::span<const float> finalizedPredictions,
                                  std::span<const float> tentativePredictions, const Lock& held) const;

private:
    void requireHeld(const Lock& held) const;
    std::optional<std::int64_t> slotFor(std::optional<std::int64_t> index) const;
    void emit(std::int64_t slot, const SegmentScratch& scratch, bool finalized,
              std::vector<DiarizerSegment>& finalizedSegments, std::vector<DiarizerSegment>& tentativeSegments);
    void requireScratchPerSlot(const Snapshot& snapshot) const;
    void installSpeakers(const Snapshot& snapshot);

    mutable std::mutex mutex_;
    const DiarizerTimelineConfig config_;
    Speakers speakers_;
    std::vector<float> finalizedPredictions_;
    std::vector<float> tentativePredictions_;
    std::int64_t finalizedCursorFrame_ = 0;
    std::vector<SegmentScratch> scratches_;
};

}  // namespace velomir
