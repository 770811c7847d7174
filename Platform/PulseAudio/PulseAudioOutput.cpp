/*
 * Plays sounds on playback streams of their own, driven by libpulse's callbacks. playSound puts an
 * entry in a list, hooks the callbacks to it and connects the stream; from then on writeMore hands
 * over samples as the server asks for them and starts a drain after the last one. The end of the
 * drain, a failed stream and stopSounds all lead to Sounds::end, which closes the stream, posts
 * the completion and removes the entry. The list is guarded by the connection's lock, which the
 * callbacks already hold when they run.
 */
#include "Platform/PulseAudio/PulseAudioOutput.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/PulseAudio/PulseConnection.hpp"
#include "Platform/PulseAudio/PulsePlayer.hpp"
#include "Platform/PulseAudio/PulseStreams.hpp"
#include "Platform/PulseAudio/PulseWavePlayer.hpp"
#include "Platform/AVFoundation/Playback/WaveBytes.hpp"

#include <algorithm>
#include <cmath>
#include <list>

namespace pulsedesktop {

namespace {

// The callbacks get this entry's address as userdata, so it must not move: a std::list keeps it in
// place while other sounds come and go.
struct PlayingSound {
    PulseAudioOutput::Sounds* owner = nullptr;
    pa_stream* stream = nullptr;
    // Set while a drain runs; writeMore reads it so as not to start a second one.
    pa_operation* drain = nullptr;
    std::vector<float> samples;
    size_t written = 0;  // samples
    std::function<void(bool)> finished;
};

}  // namespace

// Touched only under the connection's lock.
struct PulseAudioOutput::Sounds {
    foundation::MainLoop* mainLoop = nullptr;
    std::list<PlayingSound> playing;

    // After this call `sound` points at a destroyed entry, so callers touch it no more.
    void end(PlayingSound* sound, bool played) {
        // A drain cancelled here no longer calls back into the entry that is about to go.
        if (sound->drain) {
            pa_operation_cancel(sound->drain);
            pa_operation_unref(sound->drain);
        }
        closeStream(sound->stream);
        if (auto finished = std::move(sound->finished)) mainLoop->post([finished, played] { finished(played); });
        playing.remove_if([sound](const PlayingSound& entry) { return &entry == sound; });
    }
};

namespace {

void writeMore(pa_stream* stream, size_t bytes, void* userdata) {
    auto* sound = static_cast<PlayingSound*>(userdata);
    const size_t left = (sound->samples.size() - sound->written) * sizeof(float);
    const size_t now = std::min(bytes, left);
    // Without a free callback libpulse copies the samples. `written` moves on success alone: a
    // request for 35280 bytes of a 22050-sample sound takes 8820 samples and leaves 13230.
    if (now > 0 && pa_stream_write(stream, sound->samples.data() + sound->written, now, nullptr, 0, PA_SEEK_RELATIVE) == 0)
        sound->written += now / sizeof(float);
    if (sound->written < sound->samples.size() || sound->drain) return;
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    sound->drain = pa_stream_drain(
        stream,
        [](pa_stream*, int success, void* userdata) {
            auto* sound = static_cast<PlayingSound*>(userdata);
            // Cleared first, or end() would cancel and release the same operation again.
            pa_operation_unref(sound->drain);
            sound->drain = nullptr;
            sound->owner->end(sound, success != 0);
        },
        sound);
}

}  // namespace

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::connect(foundation::MainLoop& mainLoop, double timeoutSeconds) {
    std::shared_ptr<PulseConnection> connection = PulseConnection::connect("Quendra", timeoutSeconds);
    if (!connection) return nullptr;
    return std::unique_ptr<PulseAudioOutput>(new PulseAudioOutput(mainLoop, std::move(connection)));
}

PulseAudioOutput::PulseAudioOutput(foundation::MainLoop& mainLoop, std::shared_ptr<PulseConnection> connection)
    : mainLoop_(mainLoop), connection_(std::move(connection)), sounds_(std::make_unique<Sounds>()) {
    sounds_->mainLoop = &mainLoop_;
}

PulseAudioOutput::~PulseAudioOutput() { stopSounds(); }

void PulseAudioOutput::playSound(const avfoundation::AudioBuffer& sound, float volume,
                                 std::function<void(bool played)> finished) {
    PulseConnection::Lock lock(*connection_);
    auto& entry = sounds_->playing.emplace_back();
    entry.owner = sounds_.get();
    entry.finished = std::move(finished);
    const size_t frames = sound.channels > 0 ? sound.samples.size() / size_t(sound.channels) : 0;
    // Cuts a last incomplete frame: 5 samples in 2 channels are 2 frames, so 4 samples are kept.
    entry.samples.assign(sound.samples.begin(), sound.samples.begin() + std::ptrdiff_t(frames * size_t(std::max(0, sound.channels))));
    // Goes through end() so the caller still hears `false`, also for an empty sound or zero
    // channels.
    if (frames == 0 || !connection_->isReady()) return sounds_->end(&entry, false);
    entry.stream = newStream(*connection_, "Sound", sound.sampleRate, sound.channels);
    if (!entry.stream) return sounds_->end(&entry, false);
    pa_stream_set_state_callback(
        entry.stream,
        [](pa_stream* stream, void* userdata) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
                auto* sound = static_cast<PlayingSound*>(userdata);
                sound->owner->end(sound, false);
            }
        },
        &entry);
    pa_stream_set_write_callback(entry.stream, writeMore, &entry);
    if (!connectPlayback(entry.stream, volume, nullptr, PA_STREAM_NOFLAGS)) sounds_->end(&entry, false);
}

void PulseAudioOutput::stopSounds() {
    PulseConnection::Lock lock(*connection_);
    while (!sounds_->playing.empty()) sounds_->end(&sounds_->playing.front(), false);
}

std::unique_ptr<avfoundation::TimePitchPlayer> PulseAudioOutput::makePlayer() {
    return std::make_unique<PulsePlayer>(mainLoop_, connection_);
}

std::unique_ptr<avfoundation::WavePlayer> PulseAudioOutput::makeWavePlayer(std::span<const uint8_t> wave) {
    auto sound = avfoundation::decodeWaveBytes(wave);
    if (!sound || sound->samples.empty()) return nullptr;
    return makePulseWavePlayer(connection_, std::move(*sound));
}

}  // namespace pulsedesktop
