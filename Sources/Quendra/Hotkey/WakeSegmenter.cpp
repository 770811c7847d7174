/*
 * Cuts a stream of audio chunks into speech segments and says after each chunk what should be
 * checked for the wake phrase. Each call of feed numbers its chunk, opens a segment from the
 * pre-roll when speech starts, measures levels to find pauses, and answers with an early check, a
 * final check or the audio after a pause. Chunks must be fed in order and also outside speech,
 * because positions are computed from the running number and the pre-roll is filled from them. The
 * flags woke and ignoredThrough silence the checks while the bookkeeping goes on.
 */
#include "Sources/Quendra/Hotkey/WakeSegmenter.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

constexpr int kBlock = 256;           // samples per level
constexpr size_t kPrerollChunks = 7;  // chunks kept from before speech
constexpr size_t kOpeningChunks = 4;  // pre-roll chunks that open a segment
constexpr size_t kRecentKeep = 40000; // about 2.5 s of recent speech
constexpr size_t kEarlyFrom = 12000;  // 0.75 s of segment before an early check
constexpr int kEarlyChunks = 12;      // early checks end this many chunks after the start
constexpr long long kShortestWords = 3072;
constexpr long long kLongestWords = 32000;
constexpr long long kPauseLead = 1024;  // words start a little before the loud block
// Twelve blocks are 3072 samples, or 192 ms at 16 kHz.
constexpr int kPauseBlocks = 12;
constexpr double kPauseDepthDB = 15;
constexpr double kSilentDB = -60;

void append(std::vector<float>& to, const std::vector<float>& samples) {
    to.insert(to.end(), samples.begin(), samples.end());
}

}  // namespace

std::string_view WakeSegmenter::checkName(Check check) {
    return check == Check::early ? "early" : "final";
}

std::optional<WakeSegmenter::Check> WakeSegmenter::checkNamed(std::string_view name) {
    if (name == "early") return Check::early;
    if (name == "final") return Check::final;
    return std::nullopt;
}

WakeSegmenter::Step WakeSegmenter::feed(const std::vector<float>& chunk, bool started,
                                        bool ended) {
    const int n = ++index_;
    Step step;
    if (started && !inSpeech_) openSegment(n);
    if (inSpeech_) {
        // The cap is tested before the append, so the segment can end up to almost one chunk above
        // it. The recent audio goes on growing for the pause checks.
        if (segment_.size() < kSegmentCap) append(segment_, chunk);
        append(recent_, chunk);
        recentEnd_ = (long long)n * kChunk;
        addLevels(chunk);
        // Runs after the levels are added, so that samples and levels lose the same blocks.
        trimRecent();
        // Called for each chunk of speech, even if no check follows, because it also moves the
        // pause end that later chunks rely on.
        std::optional<AfterPause> closed = closedStretchAtPause(kChunk / kBlock);
        if (ended) {
            inSpeech_ = false;
            if (woke) {
                step.notChecked = "it already woke";
            } else if (ignoredThrough >= firstChunk_) {
                step.notChecked = "began before the dictation or reading ended";
            } else {
                step.check = Check::final;
                // A segment this long is past the early checks, so the words after its last pause
                // are offered beside the whole segment.
                if (n - speechStarted_ >= kEarlyChunks) step.afterPause = afterPauseAudio(true);
            }
            step.ended = true;
            // Copied before closeSegment empties both buffers.
            step.segment = segment_;
            step.before = before_;
            closeSegment();
        } else if (woke || ignoredThrough >= firstChunk_) {
            // nothing to check in a stretch that woke or that is ignored
        } else if (segment_.size() >= kEarlyFrom && n - speechStarted_ < kEarlyChunks) {
            step.check = Check::early;
        } else if (closed) {
            step.afterPause = std::move(closed);
            // Holds back the next check of a still growing stretch until two chunks later.
            lastAfterPause_ = n;
        } else if ((step.afterPause = afterPauseAudio(false))) {
            lastAfterPause_ = n;
            // Keeps closedStretchAtPause from offering the same words again when the next pause
            // ends them.
            pauseChecked_ = true;
        }
    }
    // The current chunk joins the pre-roll only now: openSegment would otherwise take it from
    // there and feed would append it a second time.
    if (preroll_.size() >= kPrerollChunks) preroll_.erase(preroll_.begin());
    preroll_.push_back({n, chunk});
    if (!step.ended) step.segment = segment_;
    step.speechStarted = speechStarted_;
    step.firstChunk = firstChunk_;
    return step;
}

void WakeSegmenter::openSegment(int chunk) {
    inSpeech_ = true;
    woke = false;
    speechStarted_ = chunk;
    std::vector<const PrerollChunk*> usable;
    for (const auto& entry : preroll_)
        if (entry.index > ignoredThrough) usable.push_back(&entry);
    const size_t opening = std::min(usable.size(), kOpeningChunks);
    const size_t older = usable.size() - opening;
    // With chunks 13 to 19 usable and speech starting at 20, chunks 16 to 19 open the segment, 13
    // to 15 go to the audio before it, and the first chunk is 16. Without usable pre-roll the
    // segment begins at the current chunk.
    firstChunk_ = opening ? usable[older]->index : chunk;
    segment_.clear();
    before_.clear();
    for (size_t i = 0; i < usable.size(); ++i) append(i < older ? before_ : segment_, usable[i]->samples);
    // The pre-roll is not copied here, so pauses are looked for only from the chunk where speech
    // started.
    recent_.clear();
    levels_.clear();
    pauseEnd_.reset();
}

void WakeSegmenter::addLevels(const std::vector<float>& chunk) {
    for (size_t start = 0; start + kBlock <= chunk.size(); start += kBlock) {
        double squares = 0;
        for (size_t i = start; i < start + kBlock; ++i) squares += double(chunk[i]) * chunk[i];
        levels_.push_back(float(10 * std::log10(std::max(squares / kBlock, 1e-14))));
    }
}

void WakeSegmenter::trimRecent() {
    if (recent_.size() <= kChunk + kRecentKeep) return;
    // Whole blocks are cut so that each level still matches its 256 samples: 45056 samples lose 19
    // blocks, or 4864 samples, and keep 40192.
    const size_t blocks = (recent_.size() - kRecentKeep) / kBlock;
    recent_.erase(recent_.begin(), recent_.begin() + long(blocks * kBlock));
    levels_.erase(levels_.begin(), levels_.begin() + long(std::min(blocks, levels_.size())));
}

// Moves the pause end to a pause the newest chunk ended; answers the words between the previous
// pause and this one when they were never checked and are of a checkable length.
std::optional<WakeSegmenter::AfterPause> WakeSegmenter::closedStretchAtPause(int newLevels) {
    const std::optional<long long> pause = findPause(newLevels);
    if (!pause) return std::nullopt;
    const long long first = recentEnd_ - (long long)recent_.size();
    // The lead must not reach back before the oldest sample still held.
    const long long start = std::max(first, *pause - kPauseLead);
    std::optional<AfterPause> closed;
    // The first pause of a segment only marks a start, as no earlier pause bounds the words. With
    // pause ends at 50000 and 62000 the stretch is 12000 samples, within the limits of 3072 and
    // 32000.
    if (pauseEnd_ && !pauseChecked_) {
        const long long words = start - *pauseEnd_;
        if (words >= kShortestWords && words <= kLongestWords)
            closed = AfterPause{recentFrom(*pauseEnd_, start), int(*pauseEnd_ / kChunk) + 1,
                                secondsIntoSpeech(*pauseEnd_), true, false};
    }
    pauseEnd_ = start;
    // The words after the new pause have not been checked yet.
    pauseChecked_ = false;
    return closed;
}

// Where the loud block after at least 12 quiet blocks begins, when that block lies in the newest
// chunk; quiet is 15 dB below the loudest block of the recent speech.
std::optional<long long> WakeSegmenter::findPause(int newLevels) const {
    if (levels_.empty()) return std::nullopt;
    const float peak = *std::max_element(levels_.begin(), levels_.end());
    if (!(peak > kSilentDB)) return std::nullopt;
    const int count = int(levels_.size());
    std::optional<int> found;
    int quiet = 0;
    for (int i = 0; i < count; ++i) {
        if (levels_[size_t(i)] <= peak - kPauseDepthDB) {
            ++quiet;
            continue;
        }
        // The quiet run may lie in older chunks, but the loud block must be new, so a pause is
        // reported once. If a chunk holds two, the later one wins.
        if (quiet >= kPauseBlocks && i >= count - newLevels) found = i;
        quiet = 0;
    }
    if (!found) return std::nullopt;
    // With 40 levels and the loud block at index 30, the position lies 10 blocks, or 2560 samples,
    // before the end.
    return recentEnd_ - (long long)(count - *found) * kBlock;
}

std::optional<WakeSegmenter::AfterPause> WakeSegmenter::afterPauseAudio(bool final) const {
    if (!pauseEnd_) return std::nullopt;
    const long long words = recentEnd_ - *pauseEnd_;
    // One chunk of slack lets a stretch that crossed the limit within the newest chunk still be
    // checked.
    if (words > kChunk + kLongestWords) return std::nullopt;
    // At the end of speech 3072 samples are enough, as no more will come. Before that the stretch
    // needs 12000 samples and a gap of two chunks since the last such check.
    if (final ? words < kShortestWords
              : words < (long long)kEarlyFrom || index_ - lastAfterPause_ < 2)
        return std::nullopt;
    return AfterPause{recentFrom(*pauseEnd_, recentEnd_), int(*pauseEnd_ / kChunk) + 1,
                      secondsIntoSpeech(*pauseEnd_), final, final};
}

// The samples of `recent` between two absolute positions (clipped to what it still holds).
std::vector<float> WakeSegmenter::recentFrom(long long position, long long until) const {
    const long long first = recentEnd_ - (long long)recent_.size();
    const long long from = std::clamp(position - first, 0LL, (long long)recent_.size());
    // Using from as the lower bound gives an empty result, not a reversed range, when until lies
    // before the start.
    const long long to = std::clamp(until - first, from, (long long)recent_.size());
    return {recent_.begin() + from, recent_.begin() + to};
}

double WakeSegmenter::secondsIntoSpeech(long long position) const {
    // Chunks are numbered from 1, so the starting chunk begins at the end of the one before it; a
    // position 8192 samples after that gives 0.512 s.
    return double(position - (long long)kChunk * (speechStarted_ - 1)) / 16000.0;
}

// Leaves the numbers of the first chunk and the speech start alone, because feed still reports
// them in the step that ends the segment.
void WakeSegmenter::closeSegment() {
    segment_.clear();
    before_.clear();
    recent_.clear();
    levels_.clear();
    pauseEnd_.reset();
}

}  // namespace quendra
