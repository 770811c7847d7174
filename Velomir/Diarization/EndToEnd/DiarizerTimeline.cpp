/*
 * Keeps a diarizer's per-frame activity values as flat row-major arrays, one value per speaker
 * slot in each row, and turns each incoming batch into segments through extractSegments. One
 * cursor counts the finalized frames since the last reset; the stored finalized rows end at it and
 * the tentative rows begin at it, which is how absolute frames are mapped to rows. Public calls
 * take the mutex and hand the held Lock to the shared steps, which check it, because the mutex
 * cannot be taken twice by one thread. Trimming drops old rows without moving the cursor, so
 * storage size and frame count are separate things.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"

#include "Velomir/Diarization/EndToEnd/DiarizerTimelineError.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velomir {
namespace {

// Runs inside the member initializer, so a bad configuration throws before its slot count is used
// to size the scratches or as a divisor.
DiarizerTimelineConfig checked(DiarizerTimelineConfig config) {
    config.validate();
    return config;
}

// Whole rows in a flat array: 12 values over 4 slots give 3 frames. The division drops a partial
// row, so 10 values give 2; validatePredictionCounts is what rejects such an array.
std::int64_t framesIn(std::size_t values, std::int64_t numSpeakers) {
    return static_cast<std::int64_t>(values / static_cast<std::size_t>(numSpeakers));
}

}  // namespace

// The scratches take their size from config_, which works because config_ is declared, and
// therefore initialized, before scratches_.
DiarizerTimeline::DiarizerTimeline(DiarizerTimelineConfig config)
    : config_(checked(config)), scratches_(static_cast<std::size_t>(config_.numSpeakers)) {}

DiarizerTimeline::DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config)
    : config_(checked(config)) {
    // insertSpeaker and removeSpeaker index the scratches by slot after checking only the slot
    // range, so the vector must have exactly one entry per slot. No lock is needed here, as no
    // other thread can know the object yet.
    requireScratchPerSlot(snapshot);
    finalizedPredictions_ = snapshot.finalizedPredictions;
    tentativePredictions_ = snapshot.tentativePredictions;
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    scratches_ = snapshot.scratches;
    // Without stored segments the speaker map starts empty, whatever the snapshot lists.
    if (config_.storeSegments)
        for (const auto& [slot, speaker] : snapshot.speakers)
            speakers_[slot] = std::make_shared<DiarizerSpeaker>(speaker);
}

DiarizerTimeline::DiarizerTimeline(const ConfiguredSnapshot& configured)
    : DiarizerTimeline(configured.snapshot, configured.config) {}

DiarizerTimeline::DiarizerTimeline(DiarizerTimelineConfig config, std::span<const float> finalizedPredictions,
                                   std::span<const float> tentativePredictions, bool finalize)
    : DiarizerTimeline(config) {
    // The delegated constructor has already built a valid empty timeline, so this call can take
    // the lock and reset as on any other. The returned update is dropped.
    replacePredictions(finalizedPredictions, tentativePredictions, false, finalize);
}

// A Lock that is default-constructed or moved from has a null mutex and fails the first test.
void DiarizerTimeline::requireHeld(const Lock& held) const {
    // The signature asks for the lock; this catches a lock of another timeline or one let go.
    if (held.mutex() != &mutex_ || !held.owns_lock())
        throw std::logic_error("a diarizer timeline call needs that timeline's lock held");
}

void DiarizerTimeline::requireScratchPerSlot(const Snapshot& snapshot) const {
    if (snapshot.scratches.size() != static_cast<std::size_t>(config_.numSpeakers))
        throw std::invalid_argument("a timeline snapshot holds " + std::to_string(snapshot.scratches.size()) +
                                    " segment scratches, not one for each of " +
                                    std::to_string(config_.numSpeakers) + " speaker slots");
}

std::vector<float> DiarizerTimeline::finalizedPredictions() const {
    std::lock_guard lock(mutex_);
    return finalizedPredictions_;
}

std::vector<float> DiarizerTimeline::tentativePredictions() const {
    std::lock_guard lock(mutex_);
    return tentativePredictions_;
}

std::int64_t DiarizerTimeline::numFinalizedFrames() const {
    std::lock_guard lock(mutex_);
    // The cursor, not the stored row count: after 100 finalized frames with a limit of 40 this
    // still gives 100.
    return finalizedCursorFrame_;
}

std::int64_t DiarizerTimeline::numTentativeFrames() const {
    std::lock_guard lock(mutex_);
    return framesIn(tentativePredictions_.size(), config_.numSpeakers);
}

std::int64_t DiarizerTimeline::numFrames() const {
    std::lock_guard lock(mutex_);
    return finalizedCursorFrame_ + framesIn(tentativePredictions_.size(), config_.numSpeakers);
}

// Takes no lock itself, since numFinalizedFrames does; config_ is const and can be read without
// it.
float DiarizerTimeline::finalizedDuration() const {
    return static_cast<float>(numFinalizedFrames()) * config_.frameDurationSeconds;
}

float DiarizerTimeline::tentativeDuration() const {
    return static_cast<float>(numTentativeFrames()) * config_.frameDurationSeconds;
}

// Both counts come from one locked numFrames call. Adding the two partial durations instead could
// straddle a chunk and count its frames twice or not at all.
float DiarizerTimeline::duration() const { return static_cast<float>(numFrames()) * config_.frameDurationSeconds; }

DiarizerTimeline::Speakers DiarizerTimeline::speakers() const {
    std::lock_guard lock(mutex_);
    return speakers_;
}

bool DiarizerTimeline::hasSegments() const {
    std::lock_guard lock(mutex_);
    return std::any_of(speakers_.begin(), speakers_.end(), [](const auto& entry) { return entry.second->hasSegments(); });
}

float DiarizerTimeline::finalizedActivity(std::int64_t slot, std::int64_t frame) const {
    std::lock_guard lock(mutex_);
    const std::int64_t stored = framesIn(finalizedPredictions_.size(), config_.numSpeakers);
    // The last stored row is frame cursor - 1. With the cursor at 100 and 40 rows stored, frame 75
    // is row 15, frame 59 gives -1 and frame 100 gives 40, both outside and so NaN.
    const std::int64_t row = frame - finalizedCursorFrame_ + stored;
    if (slot < 0 || slot >= config_.numSpeakers || row < 0 || row >= stored)
        return std::numeric_limits<float>::quiet_NaN();
    return finalizedPredictions_[static_cast<std::size_t>(row * config_.numSpeakers + slot)];
}

float DiarizerTimeline::tentativeActivity(std::int64_t slot, std::int64_t frame) const {
    std::lock_guard lock(mutex_);
    const std::int64_t rows = framesIn(tentativePredictions_.size(), config_.numSpeakers);
    // Tentative row 0 is the cursor's own frame: with the cursor at 100, frame 102 is row 2.
    const std::int64_t row = frame - finalizedCursorFrame_;
    if (slot < 0 || slot >= config_.numSpeakers || row < 0 || row >= rows)
        return std::numeric_limits<float>::quiet_NaN();
    return tentativePredictions_[static_cast<std::size_t>(row * config_.numSpeakers + slot)];
}

DiarizerTimelineUpdate DiarizerTimeline::addPredictions(std::span<const float> finalizedPredictions,
                                                        std::span<const float> tentativePredictions) {
    // Locked before the cursor is read, so no other chunk can move it between building this chunk
    // and applying it.
    Lock held(mutex_);
    const auto chunk = DiarizerChunkResult::make(
        finalizedCursorFrame_, {finalizedPredictions.begin(), finalizedPredictions.end()},
        framesIn(finalizedPredictions.size(), config_.numSpeakers),
        {tentativePredictions.begin(), tentativePredictions.end()},
        framesIn(tentativePredictions.size(), config_.numSpeakers));
    return applyChunk(chunk, held);
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(const DiarizerChunkResult& chunk) {
    Lock held(mutex_);
    return applyChunk(chunk, held);
}

DiarizerTimelineUpdate DiarizerTimeline::applyChunk(const DiarizerChunkResult& chunk, Lock& held) {
    // Comes first because it throws on a partial row; nothing has been changed by then.
    validatePredictionCounts(chunk.finalizedPredictions, chunk.tentativePredictions, held);
    // maxStoredFrames is optional, and an empty one compares unequal to 0, so unlimited storage
    // takes this branch. Only an explicit 0 skips the copy.
    if (config_.maxStoredFrames != std::int64_t{0}) {
        finalizedPredictions_.insert(finalizedPredictions_.end(), chunk.finalizedPredictions.begin(),
                                     chunk.finalizedPredictions.end());
        trimStoredPredictions(held);
    }
    tentativePredictions_ = chunk.tentativePredictions;
    // The old look-ahead's segments go before extraction, since the new look-ahead replaces them;
    // left in place they would pile up with each chunk.
    for (const auto& entry : speakers_) entry.second->clearTentativeSegments(true);
    DiarizerTimelineUpdate update;
    extractSegments(chunk.finalizedPredictions, true, false, update.finalizedSegments, update.tentativeSegments, held);
    // Must sit between the two extractions, which number frames from the cursor. With the cursor
    // at 100 and a chunk of 6 finalized and 2 tentative frames, the first covers 100 to 105 and
    // the second 106 and 107.
    finalizedCursorFrame_ += chunk.finalizedFrameCount;
    extractSegments(chunk.tentativePredictions, false, true, update.finalizedSegments, update.tentativeSegments, held);
    update.chunkResult = chunk;
    return update;
}

void DiarizerTimeline::finalize() {
    Lock held(mutex_);
    finalizePending(held);
}

void DiarizerTimeline::finalizePending(Lock& held) {
    requireHeld(held);
    // Appended whatever the storage limit is; the trim at the end cuts the result back, to nothing
    // for a limit of 0.
    finalizedPredictions_.insert(finalizedPredictions_.end(), tentativePredictions_.begin(),
                                 tentativePredictions_.end());
    // Has to read the tentative size before the clear below, or the cursor would not move and the
    // stored rows would no longer end at it.
    finalizedCursorFrame_ += framesIn(tentativePredictions_.size(), config_.numSpeakers);
    tentativePredictions_.clear();
    for (const auto& entry : speakers_) entry.second->finalizeTentativeSegments();
    trimStoredPredictions(held);
}

void DiarizerTimeline::resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keep) {
    Lock held(mutex_);
    finalizedPredictions_.clear();
    tentativePredictions_.clear();
    finalizedCursorFrame_ = 0;
    scratches_.assign(static_cast<std::size_t>(config_.numSpeakers), SegmentScratch{});
    // The predicate runs before the segments are cleared, so it can choose by them. It may query
    // the speaker, but calling this timeline would lock the mutex a second time.
    std::erase_if(speakers_, [&](const auto& entry) { return !keep(*entry.second); });
    for (const auto& entry : speakers_) entry.second->clearSegments();
}

void DiarizerTimeline::reset(bool keepingSpeakers) {
    Lock held(mutex_);
    resetUnlocked(keepingSpeakers, held);
}

void DiarizerTimeline::resetUnlocked(bool keepingSpeakers, Lock& held) {
    requireHeld(held);
    finalizedPredictions_.clear();
    tentativePredictions_.clear();
    finalizedCursorFrame_ = 0;
    scratches_.assign(static_cast<std::size_t>(config_.numSpeakers), SegmentScratch{});
    if (!keepingSpeakers) {
        // Drops only the timeline's references. A reader still holding a speaker keeps it with its
        // segments, whereas the branch below empties the shared objects themselves.
        speakers_.clear();
        return;
    }
    for (const auto& entry : speakers_) entry.second->clearSegments();
}

DiarizerTimelineUpdate DiarizerTimeline::replacePredictions(std::span<const float> finalizedPredictions,
                                                            std::span<const float> tentativePredictions,
                                                            bool keepingSpeakers, bool finalize) {
    Lock held(mutex_);
    // Ahead of the reset, so a misaligned array throws while the old state is still whole.
    validatePredictionCounts(finalizedPredictions, tentativePredictions, held);
    resetUnlocked(keepingSpeakers, held);
    finalizedPredictions_.assign(finalizedPredictions.begin(), finalizedPredictions.end());
    tentativePredictions_.assign(tentativePredictions.begin(), tentativePredictions.end());
    DiarizerTimelineUpdate update;
    extractSegments(finalizedPredictions, true, false, update.finalizedSegments, update.tentativeSegments, held);
    const std::int64_t finalizedFrames = framesIn(finalizedPredictions.size(), config_.numSpeakers);
    // The reset left the cursor at 0 for the finalized extraction; it moves here so that the
    // tentative frames are numbered after them.
    finalizedCursorFrame_ = finalizedFrames;
    extractSegments(tentativePredictions, false, true, update.finalizedSegments, update.tentativeSegments, held);
    // Storage is cut only now, but extraction reads the arguments, not the stored rows, so
    // segments cover the whole input even under a small limit. The update is not touched by
    // finalizePending and reports the finalized and tentative split as it was passed in.
    if (finalize)
        finalizePending(held);
    else
        trimStoredPredictions(held);
    update.chunkResult = DiarizerChunkResult::make(0, {finalizedPredictions.begin(), finalizedPredictions.end()},
                                                   finalizedFrames,
                                                   {tentativePredictions.begin(), tentativePredictions.end()},
                                                   framesIn(tentativePredictions.size(), config_.numSpeakers));
    return update;
}

DiarizerTimeline::Snapshot DiarizerTimeline::snapshot() const {
    std::lock_guard lock(mutex_);
    // Positional initialization: the order must match the members of Snapshot, and the two
    // prediction vectors have the same type, so swapping them would still compile.
    Snapshot snapshot{{}, finalizedPredictions_, tentativePredictions_, finalizedCursorFrame_, scratches_};
    for (const auto& [slot, speaker] : speakers_) snapshot.speakers[slot] = speaker->snapshot();
    return snapshot;
}

// With current slots 0 and 2 and a snapshot of slots 0 and 1, slot 0 is overwritten in place, so
// pointers held by readers stay valid, and slot 1 is not created. Slot 2 is removed, or with
// keepingCurrentSpeakers left as it is, segments included.
void DiarizerTimeline::restore(const Snapshot& snapshot, bool keepingCurrentSpeakers) {
    std::lock_guard lock(mutex_);
    requireScratchPerSlot(snapshot);
    finalizedPredictions_ = snapshot.finalizedPredictions;
    tentativePredictions_ = snapshot.tentativePredictions;
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    scratches_ = snapshot.scratches;
    for (const auto& [slot, saved] : snapshot.speakers)
        if (const auto current = speakers_.find(slot); current != speakers_.end())
            current->second->apply(saved, keepingCurrentSpeakers);
    if (!keepingCurrentSpeakers)
        std::erase_if(speakers_, [&](const auto& entry) { return !snapshot.speakers.contains(entry.first); });
}

// Reads speakers_ without locking, so the caller must hold the lock. A given index is only
// range-checked and may be occupied; without one, the lowest free slot is taken: with 0, 1 and 3
// in use it is 2.
std::optional<std::int64_t> DiarizerTimeline::slotFor(std::optional<std::int64_t> index) const {
    if (index) {
        if (*index < 0 || *index >= config_.numSpeakers) return std::nullopt;
        return index;
    }
    for (std::int64_t slot = 0; slot < config_.numSpeakers; ++slot)
        if (!speakers_.contains(slot)) return slot;
    return std::nullopt;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::registerSpeaker(std::optional<std::string> name,
                                                                   std::optional<std::int64_t> index) {
    std::lock_guard lock(mutex_);
    const auto slot = slotFor(index);
    if (!slot) return nullptr;
    if (const auto existing = speakers_.find(*slot); existing != speakers_.end()) {
        // The name is replaced even by an empty optional, which removes it. The object and its
        // segments stay.
        existing->second->setName(std::move(name));
        return existing->second;
    }
    auto speaker = std::make_shared<DiarizerSpeaker>(foundation::UUID(), *slot, std::move(name));
    speakers_[*slot] = speaker;
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::insertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                                 std::optional<std::int64_t> index,
                                                                 bool carryOpenSegment) {
    if (!speaker) return nullptr;
    std::lock_guard lock(mutex_);
    const auto slot = slotFor(index);
    if (!slot) return nullptr;
    SegmentScratch& scratch = scratches_[static_cast<std::size_t>(*slot)];
    if (carryOpenSegment && scratch.speaking) {
        if (const auto previous = speakers_.find(*slot); previous != speakers_.end()) {
            // Copied out because the predicate runs under the old speaker's lock and needs only
            // this number. For a run starting at 120, a last segment from 120 on is taken over,
            // while one starting at 80 belongs to earlier speech and stays.
            const std::int64_t runStart = scratch.startFrame;
            const auto open = previous->second->popLastSegment(
                [runStart](const DiarizerSegment& segment) { return segment.startFrame >= runStart; });
            // The old speaker's lock is released by now, so only one speaker is locked at a time,
            // and passing the speaker already in the slot does not deadlock.
            if (open) speaker->append(*open);
        }
    }
    // With carryOpenSegment the scratch stays whether or not a run is open; without it, a run in
    // progress is forgotten and the new speaker starts from silence.
    if (!carryOpenSegment) scratch = SegmentScratch{};
    speakers_[*slot] = speaker;
    // Keeps the speaker's own index equal to its map key.
    speaker->setIndex(*slot);
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::removeSpeaker(std::int64_t index, bool resetScratch) {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= config_.numSpeakers) return nullptr;
    // Done before the lookup, so the slot's extraction state is cleared even when no speaker is
    // there and null is returned.
    if (resetScratch) scratches_[static_cast<std::size_t>(index)] = SegmentScratch{};
    const auto found = speakers_.find(index);
    if (found == speakers_.end()) return nullptr;
    // Copied before the erase, which invalidates the iterator.
    auto speaker = found->second;
    speakers_.erase(found);
    return speaker;
}

void DiarizerTimeline::trimStoredPredictions(Lock& held) {
    requireHeld(held);
    if (!config_.maxStoredFrames) return;
    // A limit in values, always a multiple of the slot count, so whole rows are cut. With 2 frames
    // and 4 slots it is 8: of 20 values the oldest 12 go. A negative setting counts as 0.
    const auto limit =
        static_cast<std::size_t>(std::max<std::int64_t>(*config_.maxStoredFrames, 0)) * static_cast<std::size_t>(config_.numSpeakers);
    if (finalizedPredictions_.size() > limit)
        finalizedPredictions_.erase(finalizedPredictions_.begin(),
                                    finalizedPredictions_.end() - static_cast<std::ptrdiff_t>(limit));
}

// Only the counts are checked, not the values. Empty arrays pass; 10 values over 4 slots leave a
// remainder of 2 and throw.
void DiarizerTimeline::validatePredictionCounts(std::span<const float> finalizedPredictions,
                                                std::span<const float> tentativePredictions, const Lock& held) const {
    requireHeld(held);
    const auto slots = static_cast<std::size_t>(config_.numSpeakers);
    if (finalizedPredictions.size() % slots != 0)
        throw DiarizerTimelineError::misalignedFinalizedPredictions(finalizedPredictions.size(), config_.numSpeakers);
    if (tentativePredictions.size() % slots != 0)
        throw DiarizerTimelineError::misalignedTentativePredictions(tentativePredictions.size(), config_.numSpeakers);
}

}  // namespace velomir
