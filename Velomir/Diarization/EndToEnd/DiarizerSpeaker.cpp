/*
 * Stores one speaker's name, index and two segment lists, finalized and tentative, and guards them
 * with one mutex. Reads hand out copies made under the lock, so a caller's list does not follow
 * later changes. New segments go to the back of a list and the pop methods take from the back, so
 * "last" means last added, not latest in time. The helpers at the top take no lock; the methods
 * that call them hold it.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerSpeaker.hpp"

namespace velomir {
namespace {

using Segments = DiarizerSpeaker::Segments;

float secondsOf(const Segments& segments) {
    float total = 0;
    // Each segment brings its own frame duration, so a list may mix them. Overlapping segments are
    // counted in full each.
    for (const auto& segment : segments) total += segment.frameDurationSeconds() * static_cast<float>(segment.frameCount());
    return total;
}

std::int64_t framesOf(const Segments& segments) {
    std::int64_t total = 0;
    for (const auto& segment : segments) total += segment.frameCount();
    return total;
}

std::optional<DiarizerSegment> popBack(Segments& segments) {
    if (segments.empty()) return std::nullopt;
    // The segment is moved out before pop_back destroys its slot in the list.
    auto last = std::move(segments.back());
    segments.pop_back();
    return last;
}

}  // namespace

DiarizerSpeaker::DiarizerSpeaker(foundation::UUID id, std::int64_t index, std::optional<std::string> name)
    : id_(id), name_(std::move(name)), index_(index) {}

// The snapshot has no id, so the new speaker gets one of its own.
DiarizerSpeaker::DiarizerSpeaker(const Snapshot& snapshot)
    : id_(), name_(snapshot.name), index_(snapshot.index), finalized_(snapshot.finalizedSegments),
      tentative_(snapshot.tentativeSegments) {}

std::optional<std::string> DiarizerSpeaker::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void DiarizerSpeaker::setName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::int64_t DiarizerSpeaker::index() const {
    std::lock_guard lock(mutex_);
    return index_;
}

void DiarizerSpeaker::setIndex(std::int64_t index) {
    std::lock_guard lock(mutex_);
    index_ = index;
}

Segments DiarizerSpeaker::finalizedSegments() const {
    std::lock_guard lock(mutex_);
    return finalized_;
}

void DiarizerSpeaker::setFinalizedSegments(Segments segments) {
    std::lock_guard lock(mutex_);
    // The list is stored as given: it is not sorted, and isFinalized is not checked against it.
    finalized_ = std::move(segments);
}

void DiarizerSpeaker::modifyFinalizedSegments(const std::function<void(Segments&)>& change) {
    // The change works on a copy and runs without the lock. If it throws, the stored list stays as
    // it was, because the copy is written back only afterwards.
    Segments copy = finalizedSegments();
    change(copy);
    setFinalizedSegments(std::move(copy));
}

Segments DiarizerSpeaker::tentativeSegments() const {
    std::lock_guard lock(mutex_);
    return tentative_;
}

void DiarizerSpeaker::setTentativeSegments(Segments segments) {
    std::lock_guard lock(mutex_);
    tentative_ = std::move(segments);
}

void DiarizerSpeaker::modifyTentativeSegments(const std::function<void(Segments&)>& change) {
    Segments copy = tentativeSegments();
    change(copy);
    setTentativeSegments(std::move(copy));
}

std::string DiarizerSpeaker::displayName() const {
    std::lock_guard lock(mutex_);
    // An empty name still counts as a name; only an absent one falls back to the index, as in
    // "Speaker 2".
    return name_ ? *name_ : "Speaker " + std::to_string(index_);
}

bool DiarizerSpeaker::hasSegments() const {
    std::lock_guard lock(mutex_);
    return !finalized_.empty() || !tentative_.empty();
}

std::size_t DiarizerSpeaker::segmentCount() const {
    std::lock_guard lock(mutex_);
    return finalized_.size() + tentative_.size();
}

std::size_t DiarizerSpeaker::finalizedSegmentCount() const {
    std::lock_guard lock(mutex_);
    return finalized_.size();
}

std::size_t DiarizerSpeaker::tentativeSegmentCount() const {
    std::lock_guard lock(mutex_);
    return tentative_.size();
}

std::optional<DiarizerSegment> DiarizerSpeaker::lastSegment() const {
    std::lock_guard lock(mutex_);
    // Any tentative segment wins, even if a finalized one ends later.
    if (!tentative_.empty()) return tentative_.back();
    if (!finalized_.empty()) return finalized_.back();
    return std::nullopt;
}

float DiarizerSpeaker::speechDuration() const {
    std::lock_guard lock(mutex_);
    // Both sums are taken under one lock, so a segment that finalizeTentativeSegments moves is
    // counted once, before or after the move.
    return secondsOf(finalized_) + secondsOf(tentative_);
}

float DiarizerSpeaker::finalizedSpeechDuration() const {
    std::lock_guard lock(mutex_);
    return secondsOf(finalized_);
}

float DiarizerSpeaker::tentativeSpeechDuration() const {
    std::lock_guard lock(mutex_);
    return secondsOf(tentative_);
}

std::int64_t DiarizerSpeaker::speechFrameCount() const {
    std::lock_guard lock(mutex_);
    return framesOf(finalized_) + framesOf(tentative_);
}

std::int64_t DiarizerSpeaker::finalizedSpeechFrameCount() const {
    std::lock_guard lock(mutex_);
    return framesOf(finalized_);
}

std::int64_t DiarizerSpeaker::tentativeSpeechFrameCount() const {
    std::lock_guard lock(mutex_);
    return framesOf(tentative_);
}

void DiarizerSpeaker::finalizeTentativeSegments() {
    std::lock_guard lock(mutex_);
    // The tentative segments follow the finalized ones in their own order. Their isFinalized flags
    // are copied unchanged, so membership of the list and the flag can differ afterwards.
    finalized_.insert(finalized_.end(), tentative_.begin(), tentative_.end());
    tentative_.clear();
}

void DiarizerSpeaker::clearSegments() {
    std::lock_guard lock(mutex_);
    finalized_.clear();
    tentative_.clear();
}

void DiarizerSpeaker::apply(const Snapshot& snapshot, bool keepName) {
    // One lock covers all the fields, so another thread sees either the old state or the new one.
    // The id is not touched.
    std::lock_guard lock(mutex_);
    if (!keepName) name_ = snapshot.name;
    index_ = snapshot.index;
    finalized_ = snapshot.finalizedSegments;
    tentative_ = snapshot.tentativeSegments;
}

DiarizerSpeaker::Snapshot DiarizerSpeaker::snapshot() const {
    std::lock_guard lock(mutex_);
    // The fields are copied together under the lock and so belong to the same moment.
    return {name_, index_, finalized_, tentative_};
}

void DiarizerSpeaker::clearTentativeSegments(bool keepCapacity) {
    std::lock_guard lock(mutex_);
    // clear() keeps the allocated memory for the next tentative segments; swapping with an empty
    // temporary gives it back when the temporary dies.
    if (keepCapacity)
        tentative_.clear();
    else
        Segments().swap(tentative_);
}

void DiarizerSpeaker::appendTentative(DiarizerSegment segment) {
    std::lock_guard lock(mutex_);
    tentative_.push_back(std::move(segment));
}

void DiarizerSpeaker::appendFinalized(DiarizerSegment segment) {
    std::lock_guard lock(mutex_);
    finalized_.push_back(std::move(segment));
}

// The segment's own flag picks the list, whereas appendTentative and appendFinalized ignore it.
void DiarizerSpeaker::append(DiarizerSegment segment) {
    std::lock_guard lock(mutex_);
    (segment.isFinalized ? finalized_ : tentative_).push_back(std::move(segment));
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastTentative() {
    std::lock_guard lock(mutex_);
    return popBack(tentative_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastFinalized() {
    std::lock_guard lock(mutex_);
    return popBack(finalized_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLast(bool finalized) {
    std::lock_guard lock(mutex_);
    return popBack(finalized ? finalized_ : tentative_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastSegment() {
    std::lock_guard lock(mutex_);
    // Falls back to the finalized list only when no tentative segment is left.
    return popBack(tentative_.empty() ? finalized_ : tentative_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastSegment(
    const std::function<bool(const DiarizerSegment&)>& accept) {
    std::lock_guard lock(mutex_);
    Segments& list = tentative_.empty() ? finalized_ : tentative_;
    // The predicate sees just the last segment of the chosen list and runs while the lock is held.
    // It is asked before anything is removed, so a refusal or an exception leaves the list whole;
    // an empty list returns nothing without asking.
    if (list.empty() || !accept(list.back())) return std::nullopt;
    return popBack(list);
}

}  // namespace velomir
