/*
 * Passes samples to one player and filters its callbacks by a shared generation number. Stopping,
 * a device change and destruction raise the number, so completions scheduled earlier no longer
 * match and are dropped.
 */
#include "Sources/Quendra/ReadAloud/EngineOutput.hpp"

#include "Platform/AVFoundation/Playback/AudioOutput.hpp"

#include <cstdlib>
#include <cstring>

namespace quendra {

EngineOutput::EngineOutput(avfoundation::AudioOutput& audio) : player_(audio.makePlayer()) {
    if (const char* silent = std::getenv("QUENDRA_SILENT"); silent && std::strcmp(silent, "1") == 0)
        player_->setVolume(0);
    // The weak pointer lets a late callback find the output gone before it touches this. The
    // number rises before the handler runs, so buffers the handler schedules are current.
    player_->setInterrupted([this, generation = std::weak_ptr<long long>(generation_)] {
        const auto alive = generation.lock();
        if (!alive) return;
        ++*alive;
        if (interrupted) interrupted();
    });
}

EngineOutput::~EngineOutput() {
    ++*generation_;
    player_->setInterrupted({});
    player_->stop();
}

bool EngineOutput::isRunning() const { return player_->isRunning(); }

void EngineOutput::start() { player_->start(); }

void EngineOutput::stop() {
    ++*generation_;
    player_->stop();
}

void EngineOutput::schedule(std::vector<float> samples, std::function<void()> done) {
    // Empty input returns without calling done, so callers must not wait for it.
    if (samples.empty()) return;
    avfoundation::AudioBuffer buffer{std::move(samples), sampleRate, 1};
    player_->schedule(std::move(buffer), [generation = std::weak_ptr<long long>(generation_), scheduledIn = *generation_,
                                          done = std::move(done)] {
        const auto current = generation.lock();
        if (current && *current == scheduledIn && done) done();
    });
}

void EngineOutput::prepare(double rate) {
    if (isRunning()) return;
    // A rate of 1 resets the player only if a stage was in use.
    if (rate != 1) {
        stretch_ = rate;
        player_->setRate(static_cast<float>(rate));
    } else if (stretch_) {
        stretch_.reset();
        player_->setRate(1);
    }
}

void EngineOutput::setRate(double rate) {
    if (!stretch_) return;
    stretch_ = rate;
    player_->setRate(static_cast<float>(rate));
}

}  // namespace quendra
