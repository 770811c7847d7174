// The wake listener's worker loop, the listen test over a file and the summary line.
#include "Sources/Quendra/Hotkey/Listener.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/ListenerInput.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {

using foundation::fixedDecimal;

namespace {
constexpr double kFirstSummarySeconds = 20;
constexpr double kSummaryEverySeconds = 900;
// Eight chunks of 0.256 s are 2.048 s of quiet, so speech that runs to the very end of a file is
// followed by chunks in which the detector can report its end.
constexpr int kSilentChunksAfterFile = 8;

}  // namespace

void Listener::resetStats() {
    stats_ = {};
    // CPU use is later reported as the growth since this reading; without the hook the summary
    // shows 0%.
    if (cpuSeconds) stats_.cpuAtStart = cpuSeconds();
}

// The peak is measured before any gain, so peakDB describes the sound as recorded. The 1e-6 floor
// keeps the logarithm finite: silence or an empty stretch gives -120 dB.
Listener::Levelled Listener::levelForRecognition(const std::vector<float>& samples) {
    float peak = 0;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    Levelled out{samples, 20 * std::log10(std::max(double(peak), 1e-6))};
    // The gain aims at a peak of 0.5 and stops at 20-fold: 0.1 is raised 5-fold to 0.5, but 0.01
    // goes to 0.2 rather than 50-fold. Peaks of 0.0005 or less stay as they are, so near-silence
    // isn't amplified.
    if (peak > 0.0005f && peak < 0.4f) {
        const float gain = std::min(0.5f / peak, 20.0f);
        for (float& sample : out.samples) sample *= gain;
    }
    return out;
}

// Runs until chunks.next() yields nothing. A chunk passes through the detector, then the
// segmenter, then at most two recognition checks, whose result goes back to the segmenter through
// woke.
void Listener::runWorker(Chunks& chunks, const std::string& phrase, const DetectorLoader& loadDetector) {
    Detector detector;
    try {
        std::string source;
        detector = loadDetector(source);
        appLog("listen test: voice detector ready (" + source + ")");
    } catch (...) {
        auto error = std::current_exception();
        appLog("listen test: voice detector failed to load, so the wake word can't work: " + describeError(error));
        // Without a detector nothing is ever checked: the microphone closes too.
        onOwner([this, error] {
            closeInput();
            if (onLoadFailed) onLoadFailed(error);
        });
        return;
    }
    WakeSegmenter segmenter;
    const auto started = std::chrono::steady_clock::now();
    auto lastSummary = started;
    bool firstSummaryDone = false;
    bool detectorFailed = false;
    bool speaking = false;
    // Lives across chunks and is handed to both kinds of check, so a match held at one check can
    // still be known at a later one.
    std::optional<int> heldAt;
    while (auto chunk = chunks.next()) {
        ++stats_.chunks;
        for (float sample : *chunk) stats_.peak = std::max(stats_.peak, std::fabs(sample));
        DetectorStep found;
        try {
            found = detector(*chunk);
        } catch (const std::exception& error) {
            // A detector that keeps throwing is logged once per run. The chunk still counts in the
            // stats but doesn't reach the segmenter.
            if (!detectorFailed) appLog(std::string("listen test: voice detector error: ") + error.what());
            detectorFailed = true;
            continue;
        }
        stats_.topProbability = std::max(stats_.topProbability, found.probability);
        // Here speaking still holds the state before this chunk, so the chunk that ends speech is
        // counted too. Its end time is the current time less the audio lag, because the sound was
        // made before it got here.
        if (found.started || found.ended || speaking) {
            const auto end = (input_ ? input_->now() : std::chrono::system_clock::now()) -
                             std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::duration<double>(audioLag().value_or(0)));
            std::lock_guard guard(lock_);
            speech_.add(end, double(WakeSegmenter::kChunk) / WakeSegmenter::kSampleRate);
        }
        if (found.started) speaking = true;
        // Applied after started, so a step that reports both leaves speaking false.
        if (found.ended) speaking = false;
        // Summaries are considered only as chunks arrive. This one doesn't move lastSummary, so
        // the next still falls due 900 s after the start.
        if (!firstSummaryDone && foundation::secondsSince(started) > kFirstSummarySeconds) {
            logSummary(false);
            firstSummaryDone = true;
        }
        // Taking the maximum lets the ignored range grow but not shrink when the input reports an
        // earlier position.
        if (input_) segmenter.ignoredThrough = std::max(segmenter.ignoredThrough, input_->ignoreThrough());
        auto step = segmenter.feed(*chunk, found.started, found.ended);
        stretchFirstChunk_ = step.firstChunk;
        stretchBefore_ = step.before;
        if (step.ended) {
            const double seconds = double(step.segment.size()) / WakeSegmenter::kSampleRate;
            if (step.notChecked)
                appLog("listen test: speech not checked (" + *step.notChecked + ", " + fixedDecimal(seconds, 1) + "s)");
            ++stats_.segments;
            stats_.speechSeconds += seconds;
            if (step.segment.size() >= WakeSegmenter::kSegmentCap) ++stats_.tooLong;
        }
        bool woke = false;
        // The after-pause stretch is tried before the segment's own check, and a wake here skips
        // that one, so a single chunk can't wake twice.
        if (step.afterPause) {
            checked_.reset();
            afterPause_ = step.afterPause;
            // The stretch position points at the after-pause audio just for this check and is put
            // back right after it.
            stretchFirstChunk_ = step.afterPause->firstChunk;
            woke = check(step.afterPause->samples, phrase, step.afterPause->firstChunk, step.afterPause->final, heldAt);
            afterPause_.reset();
            stretchFirstChunk_ = step.firstChunk;
            if (woke) {
                segmenter.woke = true;
                ++stats_.afterPauseWakes;
            }
        }
        if (!woke && step.check) {
            checked_.reset();
            if (check(step.segment, phrase, step.speechStarted, step.check == WakeSegmenter::Check::final, heldAt))
                segmenter.woke = true;
        }
        if (foundation::secondsSince(lastSummary) > kSummaryEverySeconds) {
            lastSummary = std::chrono::steady_clock::now();
            logSummary(false);
        }
    }
}

// Queues the whole file and finishes the queue before the worker runs on the calling thread, so
// nothing waits for real time and the worker's loop has an end to reach.
void Listener::listenFile(const std::vector<float>& samples, const std::string& phrase,
                          const DetectorLoader& loadDetector) {
    Chunks chunks;
    resetStats();
    // A tail shorter than a chunk is dropped: 10000 samples give two chunks of 4096 and leave out
    // 1808.
    for (size_t at = 0; at + WakeSegmenter::kChunk <= samples.size(); at += WakeSegmenter::kChunk)
        chunks.send(std::vector<float>(samples.begin() + long(at), samples.begin() + long(at + WakeSegmenter::kChunk)));
    for (int i = 0; i < kSilentChunksAfterFile; ++i) chunks.send(std::vector<float>(WakeSegmenter::kChunk, 0.0f));
    chunks.finish();
    runWorker(chunks, phrase, loadDetector);
    logSummary(true);
}

std::optional<std::string> Listener::summaryLine(bool final) const {
    const double minutes = foundation::secondsSince(stats_.since) / 60;
    // Runs of 6 s or less give no line, which also keeps the elapsed time divided by below away
    // from zero.
    if (!(minutes > 0.1)) return std::nullopt;
    // Percent of one core: 9 CPU seconds in 15 minutes are 9 / 900 * 100 = 1%.
    const double cpu = cpuSeconds ? (cpuSeconds() - stats_.cpuAtStart) / (minutes * 60) * 100 : 0;
    // Integer division drops the fraction of a millisecond; with nothing transcribed the average
    // is 0.
    const long long averageMs = stats_.transcribed ? stats_.asrMs / stats_.transcribed : 0;
    return std::string("listen test") + (final ? " (stopped)" : "") + ": " + fixedDecimal(minutes, 1) +
           " min, sound " + std::to_string(stats_.chunks) + "\u00d7256ms peak " +
           fixedDecimal(20 * std::log10(std::max(double(stats_.peak), 1e-6)), 0) + " dB, speech score up to " +
           fixedDecimal(stats_.topProbability, 2) + ", speech " + std::to_string(stats_.segments) + " times (" +
           fixedDecimal(stats_.speechSeconds, 0) + "s), transcribed " + std::to_string(stats_.transcribed) +
           " (avg " + std::to_string(averageMs) + " ms), wakes " + std::to_string(stats_.wakes) + ", ignored " +
           std::to_string(stats_.ignored) + " (dictating/reading), over 10s " + std::to_string(stats_.tooLong) +
           ", after-pause checks " + std::to_string(stats_.afterPause) + " (wakes " +
           std::to_string(stats_.afterPauseWakes) + "), app CPU " + fixedDecimal(cpu, 1) + "% of one core";
}

void Listener::logSummary(bool final) const {
    if (auto line = summaryLine(final)) appLog(*line);
}

}  // namespace quendra
