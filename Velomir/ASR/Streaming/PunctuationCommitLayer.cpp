/*
 * Splits live text into a committed part and a ghost tail and hands out a snapshot after each
 * change. An update looks for its last punctuation mark and either commits through it or keeps
 * everything as ghost and starts the debounce timer; the timer and the explicit requests move the
 * ghost over through one shared helper. The texts, the timer handle, its generation and the
 * callback are guarded by one mutex, and helpers ending in Locked rely on the caller holding it.
 * Snapshot and callback are copied under the lock, and the callback runs after it is released.
 */
#include "Velomir/ASR/Streaming/PunctuationCommitLayer.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cmath>
#include <stdexcept>

namespace velomir {
namespace {

// The platform's whitespace test of a character: its first code point has White_Space (so a
// CR LF pair counts).
bool isWhitespaceCharacter(std::string_view character) {
    const auto points = unicode::codePoints(character);
    return !points.empty() && unicode::isWhitespace(points.front());
}

// Looks at the last grapheme cluster, not the last byte, so text ending in CR LF or in a
// multi-byte space counts. Callers test for empty text themselves, so the false returned for it
// never leads to a leading space.
bool endsInWhitespace(const std::string& text) {
    if (text.empty()) return false;
    const auto characters = unicode::graphemeClusters(text);
    return isWhitespaceCharacter(characters.back());
}

std::string totalText(const std::string& committed, const std::string& ghost) {
    if (ghost.empty()) return committed;
    if (committed.empty()) return ghost;
    return committed + ghost;
}

// isMark looks up the NFC form of a character, so the stored marks must be in that form too; two
// spellings of one mark become one entry. An empty string and ".." both throw, having zero and two
// characters.
std::set<std::string> normalizedMarks(const std::set<std::string>& marks) {
    std::set<std::string> normalized;
    for (const auto& mark : marks) {
        auto characters = unicode::characters(mark);
        if (characters.size() != 1)
            throw std::invalid_argument("a punctuation mark is one character, not \"" + mark + "\"");
        normalized.insert(std::move(characters.front()));
    }
    return normalized;
}

}  // namespace

std::shared_ptr<PunctuationCommitLayer> PunctuationCommitLayer::make(const std::set<std::string>& punctuationMarks,
                                                                     bool commitOnTimeout, double debounceTimeout,
                                                                     foundation::Executor& timers,
                                                                     const foundation::Clock& clock) {
    // The isfinite test is needed for NaN, which compares false with 0 and would pass the second
    // test. Zero is accepted.
    if (!std::isfinite(debounceTimeout) || debounceTimeout < 0)
        throw std::invalid_argument("the debounce time-out must be a finite number of seconds, not negative");
    // The layer has to be owned by a shared_ptr: the timer takes weak_from_this(), which is empty
    // for an object owned otherwise, and the time-out would then commit nothing.
    return std::make_shared<PunctuationCommitLayer>(MadeHere{}, normalizedMarks(punctuationMarks), commitOnTimeout,
                                                    debounceTimeout, timers, clock);
}

PunctuationCommitLayer::PunctuationCommitLayer(MadeHere, std::set<std::string> marks, bool commitOnTimeout,
                                               double debounceTimeout, foundation::Executor& timers,
                                               const foundation::Clock& clock)
    : debounceTimeout_(debounceTimeout),
      punctuationMarks_(std::move(marks)),
      commitOnTimeout_(commitOnTimeout),
      timers_(timers),
      clock_(clock),
      lastUpdateTime_(clock.now()) {}

// No lock is needed, since the last owner is gone. A timer that still fires cannot lock its weak
// pointer.
PunctuationCommitLayer::~PunctuationCommitLayer() { debounceTask_.invalidate(); }

CommitLayerUpdate PunctuationCommitLayer::update(std::string_view text) {
    std::unique_lock lock(mutex_);
    // Done for an update with a mark as well, which therefore leaves no timer waiting.
    cancelDebounceLocked();
    lastUpdateTime_ = clock_.now();
    const auto characters = unicode::graphemeClusters(text);
    std::optional<size_t> markAt;
    // Searches backwards, so "One. Two. Three" stops at the period after Two. The index is tested
    // before it is decreased, so it never wraps below zero and empty text skips the loop.
    for (size_t i = characters.size(); i-- > 0;)
        if (isMark(characters[i])) {
            markAt = i;
            break;
        }
    std::optional<CommitReason> reason;
    if (markAt) {
        // Offsets into `text`: the clusters are views of it.
        const auto& mark = characters[*markAt];
        // Byte offsets, not character counts: in "Wait.   next" the mark is at 4, throughMark is 5
        // and the three spaces bring afterWhitespace to 8.
        const size_t throughMark = size_t(mark.data() - text.data()) + mark.size();
        size_t afterWhitespace = throughMark;
        for (size_t i = *markAt + 1; i < characters.size() && isWhitespaceCharacter(characters[i]); ++i)
            afterWhitespace += characters[i].size();
        // After a commit that ended without whitespace (a quiet spell's, a requested one) the
        // next words are set apart by one space, as a ghost commit sets them apart.
        if (!committedText_.empty() && !endsInWhitespace(committedText_) && !isWhitespaceCharacter(characters.front()))
            committedText_ += ' ';
        committedText_ += text.substr(0, afterWhitespace);
        // Equal offsets mean that no whitespace follows the mark: "Done." is committed as "Done.
        // ", and "Hi.there" commits "Hi. " and leaves "there". A punctuation commit thus always
        // ends in whitespace.
        if (afterWhitespace == throughMark) committedText_ += ' ';
        ghostText_ = std::string(text.substr(afterWhitespace));
        reason = CommitReason::punctuation(unicode::normalizedNFC(mark));
    } else {
        // The ghost is replaced, not extended, because each update brings all the text not yet
        // committed. Empty text comes here too.
        ghostText_ = std::string(text);
        scheduleDebounceLocked();
    }
    const auto made = snapshotLocked(std::move(reason));
    // Copied under the lock, so setUpdateCallback may replace the original meanwhile. The mutex is
    // not recursive: calling the callback before unlocking would deadlock once it called the
    // layer.
    const auto callback = updateCallback_;
    lock.unlock();
    publish(made, callback);
    return made;
}

CommitLayerUpdate PunctuationCommitLayer::commitEndOfUtterance() { return commitRequested(CommitReason::endOfUtterance()); }

CommitLayerUpdate PunctuationCommitLayer::commitManually() { return commitRequested(CommitReason::manualCommit()); }

CommitLayerUpdate PunctuationCommitLayer::commitRequested(const CommitReason& reason) {
    std::unique_lock lock(mutex_);
    cancelDebounceLocked();
    lastUpdateTime_ = clock_.now();
    // The result is ignored on purpose of the contract: a request publishes its reason even when
    // there was no ghost.
    commitGhostLocked();
    const auto made = snapshotLocked(reason);
    const auto callback = updateCallback_;
    lock.unlock();
    publish(made, callback);
    return made;
}

// Neither stops a waiting timer nor changes lastUpdateTime_. Such a timer finds the ghost empty
// and does nothing, as only update can fill it and update cancels the timer first.
void PunctuationCommitLayer::commitPending(const CommitReason& reason) {
    std::unique_lock lock(mutex_);
    commitPendingLocked(reason, lock);
}

void PunctuationCommitLayer::commitPendingLocked(const CommitReason& reason, std::unique_lock<std::mutex>& lock) {
    // On this return the lock is still held, and the caller's unique_lock releases it.
    if (!commitGhostLocked()) return;
    const auto made = snapshotLocked(reason);
    const auto callback = updateCallback_;
    lock.unlock();
    publish(made, callback);
}

void PunctuationCommitLayer::reset() {
    std::unique_lock lock(mutex_);
    // The generation goes on rising through a reset; starting it again from 0 could let an old
    // timer match.
    cancelDebounceLocked();
    committedText_.clear();
    ghostText_.clear();
    lastUpdateTime_ = clock_.now();
    const auto made = snapshotLocked(std::nullopt);
    const auto callback = updateCallback_;
    lock.unlock();
    publish(made, callback);
}

// A call that has already copied the old callback may still run it after this returns.
void PunctuationCommitLayer::setUpdateCallback(UpdateCallback callback) {
    std::lock_guard lock(mutex_);
    updateCallback_ = std::move(callback);
}

void PunctuationCommitLayer::cancelDebounce() {
    std::lock_guard lock(mutex_);
    cancelDebounceLocked();
}

void PunctuationCommitLayer::scheduleDebounce() {
    std::lock_guard lock(mutex_);
    scheduleDebounceLocked();
}

// The getters lock separately, so two of them in a row may straddle a change; an update holds both
// texts of one moment.
std::string PunctuationCommitLayer::committedText() const {
    std::lock_guard lock(mutex_);
    return committedText_;
}

std::string PunctuationCommitLayer::ghostText() const {
    std::lock_guard lock(mutex_);
    return ghostText_;
}

std::chrono::system_clock::time_point PunctuationCommitLayer::lastUpdateTime() const {
    std::lock_guard lock(mutex_);
    return lastUpdateTime_;
}

std::uint64_t PunctuationCommitLayer::debounceGeneration() const {
    std::lock_guard lock(mutex_);
    return debounceGeneration_;
}

// Invalidating the handle cannot stop a timer callback that is already waiting for the mutex; the
// new generation makes that one return without committing.
void PunctuationCommitLayer::cancelDebounceLocked() {
    debounceTask_.invalidate();
    debounceTask_ = {};
    ++debounceGeneration_;
}

void PunctuationCommitLayer::scheduleDebounceLocked() {
    cancelDebounceLocked();
    // Read after the cancellation, which has just raised it; a value taken earlier would make the
    // new timer stale from the start.
    const auto generation = debounceGeneration_;
    debounceTask_ = timers_.postAfter(debounceTimeout_, [weak = weak_from_this(), generation] {
        if (auto layer = weak.lock()) layer->timerFired(generation);
    });
}

void PunctuationCommitLayer::timerFired(std::uint64_t generation) {
    // The flag is const, so it needs no lock. With it off the timer still runs, but the ghost
    // stays.
    if (!commitOnTimeout_) return;
    std::unique_lock lock(mutex_);
    if (generation != debounceGeneration_) return;  // an update, commit or reset came since
    debounceTask_ = {};
    commitPendingLocked(CommitReason::debounceTimeout(), lock);
}

bool PunctuationCommitLayer::commitGhostLocked() {
    if (ghostText_.empty()) return false;
    if (!committedText_.empty() && !endsInWhitespace(committedText_)) committedText_ += ' ';
    committedText_ += ghostText_;
    ghostText_.clear();
    return true;
}

// Reads the clock anew, so the timestamp is the snapshot's and can be later than lastUpdateTime_.
CommitLayerUpdate PunctuationCommitLayer::snapshotLocked(std::optional<CommitReason> reason) const {
    return {committedText_, ghostText_, totalText(committedText_, ghostText_), std::move(reason), clock_.now()};
}

bool PunctuationCommitLayer::isMark(std::string_view character) const {
    return punctuationMarks_.contains(unicode::normalizedNFC(character));
}

void PunctuationCommitLayer::publish(const CommitLayerUpdate& update, const UpdateCallback& callback) const {
    // Calling an empty std::function would throw. An exception from the callback itself reaches
    // the caller with the texts already changed.
    if (callback) callback(update);
}

}  // namespace velomir
