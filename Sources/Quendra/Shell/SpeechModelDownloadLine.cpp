#include "Sources/Quendra/Shell/SpeechModelDownloadLine.hpp"

#include "Platform/Foundation/ByteCountFormatter.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"

#include <mutex>

namespace quendra {

using velomir::DownloadPhase;

struct SpeechModelDownloadLine::State {
    foundation::MainLoop& mainLoop;
    const foundation::Clock& clock;
    std::function<void()> changed;
    mutable std::mutex mutex;
    std::optional<velomir::DownloadProgress> latest;
    bool posted = false;  // a menu update waits on the main loop
    double toldAt = -1;
    bool alive = true;
};

namespace {

constexpr double kUpdateInterval = 1.0;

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
        if (!state->alive || state->posted || (!newPhase && now - state->toldAt < kUpdateInterval)) return;
        state->posted = true;
        state->toldAt = now;
        lock.unlock();
        state->mainLoop.post([state] {
            std::function<void()> changed;
            {
                std::lock_guard guard(state->mutex);
                state->posted = false;
                if (state->alive) changed = state->changed;
            }
            if (changed) changed();
        });
    };
}

std::optional<std::string> SpeechModelDownloadLine::line() const {
    std::lock_guard lock(state_->mutex);
    if (!state_->latest) return std::nullopt;
    const auto& progress = *state_->latest;
    // A set made on this machine from what was downloaded (the loads that follow report from 0.5).
    if (progress.phase.kind() == DownloadPhase::Kind::compiling && progress.fractionCompleted < 0.5)
        return "Setting up the speech model\u2026";
    if (progress.phase.kind() != DownloadPhase::Kind::downloading || progress.totalBytes <= 0) return std::nullopt;
    return "Downloading the speech model (" + foundation::formatByteCountBinary(std::uint64_t(progress.completedBytes)) +
           " of " + foundation::formatByteCountBinary(std::uint64_t(progress.totalBytes)) + ")\u2026";
}

}  // namespace quendra
