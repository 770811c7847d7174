/*
 * Buffers wait in pending_ under rising ids until the output reports them played; bufferPlayed()
 * then moves them to history_, from which a restart can take a cut sentence back. Each completion
 * carries the run and epoch it was handed out in, so reports from an ended read or from before a
 * restart with replay are dropped. begin() has to come before schedule(), and the read ends in
 * finishIfDone() once allScheduled is set and pending_ is empty. The watchdog and the output's own
 * interruption notice share the restart code.
 */
#include "Sources/Quendra/ReadAloud/VoicePlayer.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/ReadAloud/VoiceOutput.hpp"

#include <algorithm>
#include <exception>

namespace quendra {
namespace {

using foundation::fixedDecimal;

// Seconds of silence allowed beyond the length of the first waiting buffer; the shorter one holds
// from a restart until a buffer plays.
constexpr double kStallGrace = 5, kStallGraceAfterRestart = 1.5;
constexpr double kReplayWindow = 1.5, kRecentRestart = 5;
constexpr double kRateFloor = 0.3, kRateFull = 1.0;

}  // namespace

VoicePlayer::VoicePlayer(VoiceOutput& output, foundation::MainLoop& mainLoop, const foundation::Clock& clock, Log log)
    : output_(output), mainLoop_(mainLoop), clock_(clock), log_(log ? std::move(log) : Log(appLog)) {
    lastProgress_ = now();
    output_.interrupted = [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) outputInterrupted();
    };
}

VoicePlayer::~VoicePlayer() {
    cancelWatchdog();
    output_.interrupted = {};
}

double VoicePlayer::now() const { return clock_.monotonicSeconds(); }

void VoicePlayer::cancelWatchdog() {
    watchdog_.invalidate();
    watchdog_ = {};
}

void VoicePlayer::begin(std::function<void()> onDone) {
    // Ends a read that is still going without running its onDone.
    stop();
    ++run_;
    pending_.clear();
    history_.clear();
    // Reset here, so the caller has to set it after begin().
    allScheduled = false;
    firstScheduled_.reset();
    restartedAt_.reset();
    lastRestart_.reset();
    waitingSeconds_ = 0;
    piece_ = 0;
    lastProgress_ = now();
    onDone_ = std::move(onDone);
    output_.prepare(speed);
    applyRate();
    try {
        output_.start();
    } catch (...) {
        // With onDone_ empty, reading() is false and the failed read can't finish later.
        onDone_ = {};
        throw;
    }
    watchdog_ = mainLoop_.scheduleRepeating(watchdogSeconds, [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) checkProgress();
    });
}

void VoicePlayer::schedule(std::vector<float> samples, std::function<void()> played, bool startsSentence) {
    if (samples.empty()) return;
    if (!firstScheduled_) firstScheduled_ = now();
    if (pending_.empty()) lastProgress_ = now();  // waiting for the voice is no stall
    const int id = nextID_++;
    // Raised before the entry is made, so the marked buffer already carries the new sentence's
    // number; unmarked buffers join the current one.
    if (startsSentence) ++piece_;
    const double seconds = static_cast<double>(samples.size()) / sampleRate;
    // The samples stay in the entry after they are handed over, because a restart hands them out
    // again.
    auto& entry = pending_[id] = Pending{std::move(samples), seconds, std::move(played), piece_};
    waitingSeconds_ += seconds;
    applyRate();
    hand(id, entry.samples);
}

void VoicePlayer::hand(int id, const std::vector<float>& samples) {
    // The completion only posts to the loop, so the player's state changes there whichever thread
    // the output calls from.
    output_.schedule(samples, [this, &loop = mainLoop_, alive = std::weak_ptr<int>(alive_), id, run = run_, epoch = epoch_] {
        loop.post([this, alive, id, run, epoch] {
            if (alive.lock()) bufferPlayed(id, run, epoch);
        });
    });
}

void VoicePlayer::bufferPlayed(int id, long long run, long long epoch) {
    // A replayed buffer keeps its id, so the epoch is what tells its completion from the one of
    // the first hand-over.
    if (run != run_ || epoch != epoch_) return;
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    Pending entry = std::move(found->second);
    pending_.erase(found);
    const int sentence = entry.piece;
    auto played = entry.played;
    const double seconds = entry.seconds;
    history_.push_back({id, std::move(entry), now()});
    // When a buffer of sentence 5 finishes, those of sentence 3 and before go; sentence 4 stays
    // because its end may still need a replay.
    std::erase_if(history_, [sentence](const Played& old) { return old.buffer.piece < sentence - 1; });
    lastProgress_ = now();
    restartedAt_.reset();
    waitingSeconds_ -= seconds;
    applyRate();
    // Runs after the queue and the rate are up to date. If it calls stop(), finishIfDone() finds
    // no onDone_ and does nothing.
    if (played) played();
    finishIfDone();
}

void VoicePlayer::applyRate() {
    if (!(speed > 1)) return;
    double rate = speed;
    // While more audio may come, the rate climbs in a straight line with the seconds waiting, so a
    // short queue is used up more slowly: speed 1.5 with 0.65 s waiting gives 1 + 0.5 * 0.35 / 0.7
    // = 1.25. After the last buffer there is nothing to wait for and the full speed applies.
    if (!allScheduled) {
        const double waiting = waitingSeconds_;
        if (waiting <= kRateFloor)
            rate = 1;
        else if (waiting < kRateFull)
            rate = 1 + (speed - 1) * (waiting - kRateFloor) / (kRateFull - kRateFloor);
    }
    output_.setRate(rate);
}

void VoicePlayer::finishIfDone() {
    if (!allScheduled || !pending_.empty() || !onDone_) return;
    // Moved out and cleared before it runs, so the callback can begin a new read and a second call
    // here finds nothing to end.
    auto done = std::move(onDone_);
    onDone_ = {};
    cancelWatchdog();
    output_.stop();
    done();
}

void VoicePlayer::stop() {
    // Completions still on their way now carry an old run number and are ignored.
    ++run_;
    onDone_ = {};
    pending_.clear();
    history_.clear();
    waitingSeconds_ = 0;
    cancelWatchdog();
    output_.stop();
}

void VoicePlayer::checkProgress() {
    // An empty queue means the voice is still making audio, which is no stall.
    if (!onDone_ || pending_.empty()) return;
    const Pending& first = pending_.begin()->second;
    // While restartedAt_ is set no buffer has played since the last restart; the silence test
    // below then decides, so a dead output is not restarted on every tick.
    if (!output_.isRunning() && !restartedAt_) {
        log_("read aloud voice: the audio output is stopped with " + std::to_string(pending_.size()) +
             " buffers waiting; starting it again");
        restartWithReplay();
        return;
    }
    const double silence = now() - lastProgress_;
    const double grace = restartedAt_ ? kStallGraceAfterRestart : kStallGrace;
    // With a first buffer of 0.08 s, the limit is 5.08 s, or 1.58 s after a restart.
    if (!(silence > first.seconds + grace)) return;
    double waiting = 0;
    for (const auto& [id, entry] : pending_) waiting += entry.seconds;
    log_("read aloud voice: playback stalled: nothing played for " + fixedDecimal(silence, 1) + "s, " +
         std::to_string(pending_.size()) + " buffers (" + fixedDecimal(waiting, 1) + "s) waiting, output " +
         (output_.isRunning() ? "running" : "stopped") + "; skipping them and restarting the output");
    // Skipped buffers still get their callbacks. A late completion for one of them finds no entry
    // in pending_ and is ignored.
    auto skipped = std::move(pending_);
    pending_.clear();
    waitingSeconds_ = 0;
    for (auto& [id, entry] : skipped)
        if (entry.played) entry.played();
    output_.stop();
    restartOutput();
    finishIfDone();
}

void VoicePlayer::restartOutput() {
    // Silence from before the restart must not count against the new start.
    lastProgress_ = now();
    restartedAt_ = now();
    try {
        output_.start();
    } catch (const std::exception& error) {
        log_(std::string("read aloud voice: the audio output didn't start again (") + error.what() +
             "); the watchdog skips what can't play");
    }
}

void VoicePlayer::restartWithReplay() {
    output_.stop();
    // The new epoch has to be set before the buffers are handed out again. Replayed ones return to
    // pending_ first, where their lower ids put them ahead of the waiting ones.
    ++epoch_;
    replayCutSentence();
    restartOutput();
    for (const auto& [id, entry] : pending_) hand(id, entry.samples);
}

void VoicePlayer::outputInterrupted() {
    if (!onDone_) return;
    log_("read aloud voice: the audio output stopped by itself (the device changed); starting it again with the " +
         std::to_string(pending_.size()) + " buffers waiting");
    restartWithReplay();
}

void VoicePlayer::replayCutSentence() {
    const double at = now();
    double cutoff = at - kReplayWindow;
    // When restarts come close together, what played before the earlier one may have gone unheard
    // too. Restarts at 10 s and 12 s give a cutoff of 8.5 s instead of 10.5 s.
    if (lastRestart_ && at - *lastRestart_ < kRecentRestart) cutoff = std::min(cutoff, *lastRestart_ - kReplayWindow);
    lastRestart_ = at;
    std::optional<int> start;
    // Oldest first, so the first match gives the earliest sentence to go back to.
    for (const auto& played : history_)
        if (played.at >= cutoff) {
            start = played.buffer.piece;
            break;
        }
    // If the first waiting buffer belongs to a sentence that has partly played, that sentence's
    // finished buffers go back as well, however long ago they played.
    if (!pending_.empty()) {
        const int waiting = pending_.begin()->second.piece;
        start = start ? std::min(*start, waiting) : waiting;
    }
    if (!start) return;
    double seconds = 0;
    bool any = false;
    std::vector<Played> kept;
    for (auto& played : history_) {
        if (played.buffer.piece < *start) {
            kept.push_back(std::move(played));
            continue;
        }
        any = true;
        seconds += played.buffer.seconds;
        waitingSeconds_ += played.buffer.seconds;
        // No callback this time, since it ran when the buffer first played.
        pending_[played.id] = Pending{std::move(played.buffer.samples), played.buffer.seconds, {}, played.buffer.piece};
    }
    history_ = std::move(kept);
    if (!any) return;
    log_("read aloud voice: going back to the start of the sentence that was cut (" + fixedDecimal(seconds, 1) +
         "s of audio played again)");
}

}  // namespace quendra
