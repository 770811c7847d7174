/*
 * Public calls only post a closure to the serial queue and return. Each closure holds the shared
 * State, so queued work can finish after the SoundPlayback itself is gone. On the queue, State
 * finds or synthesizes the WAVE data, has the output make a fresh player for it and, for start and
 * stop sounds, posts a delayed check that may call play once more. The maps have no lock: running
 * on the one queue is what keeps access to them in order.
 */
#include "Sources/Quendra/Sounds/SoundPlayback.hpp"

#include "Platform/AVFoundation/Playback/AudioOutput.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <algorithm>
#include <map>

namespace quendra {

// Touched only on the queue.
struct SoundPlayback::State : std::enable_shared_from_this<State> {
    foundation::Clock& clock;
    avfoundation::AudioOutput& output;
    std::shared_ptr<foundation::Executor> queue;
    std::map<std::string, Wave> waves;
    // Entries are overwritten but not erased, so a finished player stays here until the next play
    // under its key.
    std::map<std::string, std::shared_ptr<avfoundation::WavePlayer>> players;

    State(foundation::Dispatcher& dispatcher, avfoundation::AudioOutput& audioOutput)
        : clock(dispatcher.clock()), output(audioOutput), queue(dispatcher.makeSerialQueue("Quendra.sounds")) {}

    // Runs `make` only when the name is new. The returned reference stays good because std::map
    // does not move its elements on insertion and nothing is erased. Cues and style sounds share
    // this map, so a cue name must not equal a style key such as "tap-true".
    const Wave& wave(const std::string& name, const std::function<Wave()>& make) {
        auto found = waves.find(name);
        if (found == waves.end()) found = waves.emplace(name, make()).first;
        return found->second;
    }

    // The old player under the key is stopped before the new one is made, so a refusal by the
    // output still silences the earlier sound. `retry` marks the second try.
    void play(SoundStyle style, bool start, bool muted, bool wake, bool retry) {
        const std::string name = key(style, start, wake);
        const Wave& data = wave(name, [&] { return Sounds::waveData(style, start, wake); });
        if (auto old = players.find(name); old != players.end()) old->second->stop();
        std::shared_ptr<avfoundation::WavePlayer> player = output.makeWavePlayer(data);
        if (!player) return;  // the output refused the sound: no sound, nothing to check
        players[name] = player;
        // Set before play so that nothing is heard. A muted sound still runs and is checked like a
        // loud one.
        if (muted) player->setVolume(0);
        player->play();
        // A weak pointer, so that a waiting check does not keep a replaced player alive.
        std::weak_ptr<avfoundation::WavePlayer> played = player;
        queue->postAfter(checkDelay(player->duration()), [self = shared_from_this(), name, played, start, retry, style,
                                                           muted, wake] {
            self->checkStarted(name, played.lock(), start, retry, style, muted, wake);
        });
    }

    void checkStarted(const std::string& name, const std::shared_ptr<avfoundation::WavePlayer>& player, bool start,
                      bool retry, SoundStyle style, bool muted, bool wake) {
        auto stored = players.find(name);
        if (!player || stored == players.end() || stored->second != player) return;  // a newer play replaced it
        const std::string label = start ? "start" : "stop";
        // A position above 0 is the proof that the sound began.
        if (player->currentTime() > 0) {
            if (retry) appLog("sound: " + label + " sound played on the second try");
            return;
        }
        if (retry) {
            appLog("sound: " + label + " sound did not play on the second try either");
            return;
        }
        appLog("sound: " + label + " sound did not start, playing it again");
        // With `retry` true the next check returns in either branch above, which ends the cycle.
        play(style, start, muted, wake, true);
    }
};

SoundPlayback::SoundPlayback(foundation::Dispatcher& dispatcher, avfoundation::AudioOutput& output)
    : state_(std::make_shared<State>(dispatcher, output)) {}

SoundPlayback::~SoundPlayback() = default;

foundation::Executor& SoundPlayback::queue() { return *state_->queue; }

// Muting is not part of the key, so a muted start replaces an audible one of the same style.
std::string SoundPlayback::key(SoundStyle style, bool start, bool wake) {
    return std::string(foundation::rawValue(style)) + (start ? "-true" : "-false") + (wake ? "-wake" : "");
}

// The check must come while the sound still runs: a 0.12 s sound is checked after 0.072 s, while
// 0.6 s would give 0.36 and is capped at 0.25.
double SoundPlayback::checkDelay(double duration) { return std::min(duration * 0.6, 0.25); }

void SoundPlayback::playStart(SoundStyle style, bool muted, bool wake) {
    state_->queue->post([state = state_, style, muted, wake] { state->play(style, true, muted, wake, false); });
}

void SoundPlayback::playStop(SoundStyle style) {
    state_->queue->post([state = state_, style] { state->play(style, false, false, false, false); });
}

void SoundPlayback::playCue(const std::string& name, const std::vector<Tone>& tones) {
    state_->queue->post([state = state_, name, tones] {
        const Wave& data = state->wave(name, [&] { return Sounds::cueWaveData(tones, Sounds::cueAmplitude); });
        std::shared_ptr<avfoundation::WavePlayer> player = state->output.makeWavePlayer(data);
        if (!player) return;
        state->players[name] = player;  // the previous one plays on
        player->play();
    });
}

void SoundPlayback::prewarm(SoundStyle style, std::function<void(double seconds)> completion) {
    state_->queue->post([state = state_, style, completion = std::move(completion)] {
        const double began = state->clock.monotonicSeconds();
        // Wake data is not made here, so a first wake start still synthesizes its own. The players
        // are dropped after preparing and never enter the map.
        for (bool start : {true, false}) {
            const Wave& data = state->wave(key(style, start, false), [&] { return Sounds::waveData(style, start, false); });
            if (auto player = state->output.makeWavePlayer(data)) player->prepareToPlay();
        }
        if (completion) completion(state->clock.monotonicSeconds() - began);
    });
}

std::shared_ptr<avfoundation::WavePlayer> SoundPlayback::startPlayer(SoundStyle style, bool wake) {
    auto found = state_->players.find(key(style, true, wake));
    return found == state_->players.end() ? nullptr : found->second;
}

}  // namespace quendra
