#pragma once
// Between a streaming recognizer and a display of live text: the text is split into a committed
// part, which only grows (until a reset), and a ghost part, the tentative tail the next result
// may rewrite. An update commits through its last punctuation mark (with the whitespace after
// it, or one space when there is none; one space also goes before it when the committed text
// ends without whitespace and the update begins without it); without a mark all of it is ghost
// and a debounce timer starts, which commits the ghost once no update, commit or reset came for
// the time-out (when commit-on-timeout is on). A commit request and the end of an utterance commit the ghost at
// once, with one space at the junction when the committed text does not end in whitespace.
// Every change is published to the update callback and most are also returned.
//
// Marks are whole characters (grapheme clusters, compared canonically); the whitespace after a
// mark is every character whose first code point has the White_Space property. The layer
// serializes its calls: each holds its lock for its whole length and calls the callback after
// letting it go, so the callback may call the layer again and may run on any thread. The timer
// is a delayed post on the executor given at creation; it holds the layer weakly and checks the
// debounce generation, which every cancellation increases, so a stale timer does nothing.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Velomir/ASR/Streaming/CommitLayerUpdate.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace foundation {
class Clock;
class Executor;
}  // namespace foundation

namespace velomir {

class PunctuationCommitLayer : public std::enable_shared_from_this<PunctuationCommitLayer> {
public:
    using UpdateCallback = std::function<void(const CommitLayerUpdate&)>;

    // `timers` runs the debounce timer and `clock` dates the updates; both must outlive the
    // layer. Each mark must be one character and the time-out finite and not negative: anything
    // else throws std::invalid_argument.
    static std::shared_ptr<PunctuationCommitLayer> make(const std::set<std::string>& punctuationMarks,
                                                        bool commitOnTimeout, double debounceTimeout,
                                                        foundation::Executor& timers, const foundation::Clock& clock);
    ~PunctuationCommitLayer();
    PunctuationCommitLayer(const PunctuationCommitLayer&) = delete;
    PunctuationCommitLayer& operator=(const PunctuationCommitLayer&) = delete;

    // `text` is what is not committed yet (the recognizer's text after the committed part).
    CommitLayerUpdate update(std::string_view text);
    CommitLayerUpdate commitEndOfUtterance();
    CommitLayerUpdate commitManually();
    void reset();
    void setUpdateCallback(UpdateCallback callback);
    void cancelDebounce();
    // (Re)starts the debounce timer.
    void scheduleDebounce();
    // Commits the ghost text with `reason` and publishes it; nothing at all when it is empty.
    void commitPending(const CommitReason& reason);

    double debounceTimeout() const { return debounceTimeout_; }
    bool commitOnTimeout() const { return commitOnTimeout_; }
    std::string committedText() const;
    std::string ghostText() const;
    std::chrono::system_clock::time_point lastUpdateTime() const;
    std::uint64_t debounceGeneration() const;

private:
    struct MadeHere {};

public:
    PunctuationCommitLayer(MadeHere, std::set<std::string> marks, bool commitOnTimeout, double debounceTimeout,
                           foundation::Executor& timers, const foundation::Clock& clock);

private:
    // The calls below expect the lock held.
    void cancelDebounceLocked();
    void scheduleDebounceLocked();
    // Moves the ghost text to the committed text; false when there was none.
    bool commitGhostLocked();
    CommitLayerUpdate snapshotLocked(std::optional<CommitReason> reason) const;
    CommitLayerUpdate commitRequested(const CommitReason& reason);
    // Commits and publishes the ghost text, if any, letting the lock go before the callback.
    void commitPendingLocked(const CommitReason& reason, std::unique_lock<std::mutex>& lock);
    void timerFired(std::uint64_t generation);
    bool isMark(std::string_view character) const;
    // Calls the callback of the moment, if any, with no lock held.
    void publish(const CommitLayerUpdate& update, const UpdateCallback& callback) const;

    const double debounceTimeout_;
    const std::set<std::string> punctuationMarks_;  // each one character, in NFC
    const bool commitOnTimeout_;
    foundation::Executor& timers_;
    const foundation::Clock& clock_;

    mutable std::mutex mutex_;
    std::string committedText_;
    std::string ghostText_;
    std::chrono::system_clock::time_point lastUpdateTime_;
    foundation::TimerHandle debounceTask_;  // none (an empty handle) while no timer waits
    std::uint64_t debounceGeneration_ = 0;
    UpdateCallback updateCallback_;
};

}  // namespace velomir
