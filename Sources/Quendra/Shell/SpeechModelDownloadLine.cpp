/*
 * Takes download reports from loading threads and turns them into a progress value, a rate and a
 * line of text for the main loop. Observers, posted updates and the object share one State under
 * one mutex, so a late report still finds valid memory after the object has gone. Each report is
 * stored, but only some post an update; the update then reads whatever is newest.
 */
#include "Sources/Quendra/Shell/SpeechModelDownloadLine.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"

#include "Sources/Quendra/Transcription/ModelDownloadText.hpp"

#include <deque>
#include <mutex>

namespace quendra {

using velomir::DownloadPhase;

struct SpeechModelDownloadLine::State {
    foundation::MainLoop& mainLoop;
    // Read on each report, even after the object has gone, so the clock must outlive every
    // observer handed out.
    const foundation::Clock& clock;
    std::function<void()> changed;
    mutable std::mutex mutex;
    std::optional<velomir::DownloadProgress> latest;
    std::deque<std::pair<double, std::int64_t>> recent;  // (seconds, bytes) of the last reports
    bool posted = false;  // a menu update waits on the main loop
    // The first report counts as a new phase, so this starting value is never weighed against the
    // interval.
    double toldAt = -1;
    bool alive = true;
};

namespace {

constexpr double kUpdateInterval = 1.0;
// The oldest sample goes only once the next one is itself this old. With samples at seconds 0 to
// 7, those at 0 and 1 are dropped and the rate spans 2 to 7. Two samples are kept however far
// apart they are.
constexpr double kRateWindow = 5.0;  // seconds of reports the rate is taken over
constexpr double kShortestRateSpan = 1.0;
constexpr double kSampleSpacing = 0.1;

}  // namespace

SpeechModelDownloadLine::SpeechModelDownloadLine(foundation::MainLoop& mainLoop, const foundation::Clock& clock,
                                                 std::function<void()> changed)
    : state_(std::make_shared<State>(mainLoop, clock, std::move(changed))) {}

SpeechModelDownloadLine::~SpeechModelDownloadLine() {
    std::lock_guard lock(state_->mutex);
    state_->alive = false;
}

ModelDownloadObserver SpeechModelDownloadLine::observer() const {
    return [state = state_](const std::string&, const velomir::DownloadProgress& progress) {
        std::unique_lock lock(state->mutex);
        const bool newPhase = !state->latest || state->latest->phase.kind() != progress.phase.kind();
        state->latest = progress;
        const double now = state->clock.monotonicSeconds();
        auto& recent = state->recent;
        // A new phase, or fewer bytes than before (another source's download), starts the rate afresh.
        if (newPhase || (!recent.empty() && progress.completedBytes < recent.back().second)) recent.clear();
        // A report within a tenth of a second of the sample before the last replaces the last.
        if (progress.phase.kind() == DownloadPhase::Kind::downloading) {
            // Keeps a burst of reports from growing the queue. Reports at 0, 0.05 and 0.08 s leave
            // samples at 0 and 0.08; one at 0.12 is then added beside them.
            if (recent.size() >= 2 && now - recent[recent.size() - 2].first < kSampleSpacing) recent.pop_back();
            recent.emplace_back(now, progress.completedBytes);
        }
        while (recent.size() > 2 && now - recent[1].first >= kRateWindow) recent.pop_front();
        // An update already waiting will read this report, so no second one is posted. A new phase
        // skips the one-second interval but not this check.
        if (!state->alive || state->posted || (!newPhase && now - state->toldAt < kUpdateInterval)) return;
        state->posted = true;
        state->toldAt = now;
        // The posted block takes the same mutex, so it is released before the loop is called.
        lock.unlock();
        state->mainLoop.post([state] {
            std::function<void()> changed;
            {
                std::lock_guard guard(state->mutex);
                // Cleared before the callback runs, so a report arriving meanwhile can post a
                // fresh update.
                state->posted = false;
                if (state->alive) changed = state->changed;
            }
            // Called without the lock because the callback may read download() or line(), which
            // take it.
            if (changed) changed();
        });
    };
}

std::optional<ModelDownload> SpeechModelDownloadLine::download() const {
    std::lock_guard lock(state_->mutex);
    if (!state_->latest) return std::nullopt;
    const auto& progress = *state_->latest;
    // A set made on this machine from what was downloaded; the loads that follow report from 0.5.
    if (progress.phase.kind() == DownloadPhase::Kind::compiling)
        return ModelDownload::at(progress.fractionCompleted < 0.5 ? ModelDownload::Stage::making
                                                                  : ModelDownload::Stage::loading);
    if (progress.phase.kind() != DownloadPhase::Kind::downloading || progress.totalBytes <= 0) return std::nullopt;
    ModelDownload download = ModelDownload::bytes(progress.completedBytes, progress.totalBytes);
    const auto& recent = state_->recent;
    // A span under a second gives no rate, which also rules out dividing by zero. For example,
    // 805306368 bytes over 1.1 s give about 732 MB/s.
    if (recent.size() >= 2 && recent.back().first - recent.front().first >= kShortestRateSpan)
        download.bytesPerSecond = double(recent.back().second - recent.front().second) /
                                  (recent.back().first - recent.front().first);
    return download;
}

std::optional<std::string> SpeechModelDownloadLine::line() const {
    // download() takes the lock itself; holding it here as well would deadlock.
    const auto current = download();
    if (!current) return std::nullopt;
    return modelDownloadText(*current);
}

}  // namespace quendra
