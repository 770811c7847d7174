#pragma once
// Sound out: short sounds played once, players of sounds given as WAVE file bytes (the start and
// stop sounds), and a player for reading aloud whose speed (rate) and pitch change without
// changing each other, also while it plays.
// The Linux backend (Platform/PulseAudio) plays through the sound server's streams, with
// `TimeStretcher` for rate and pitch.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace avfoundation {

struct AudioBuffer {
    std::vector<float> samples;  // interleaved when channels > 1
    double sampleRate = 16000;
    int channels = 1;
    double duration() const { return channels > 0 && sampleRate > 0 ? double(samples.size()) / channels / sampleRate : 0; }
    bool operator==(const AudioBuffer&) const = default;
};

// Why an output cannot play (no sound server, a stream the server refused).
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TimePitchPlayer {
public:
    virtual ~TimePitchPlayer() = default;
    // Queues a buffer after those already queued; `completion` runs on the main loop when it
    // has played or was dropped by stop().
    virtual void schedule(AudioBuffer buffer, std::function<void()> completion = {}) = 0;
    virtual void setRate(float rate) = 0;    // 1 is normal speed
    virtual void setPitch(float cents) = 0;  // 0 is unchanged
    virtual void setVolume(float volume) = 0;  // 0 to 1; buffers still play and complete at 0
    virtual void play() = 0;
    // play(), or OutputError when the output cannot play; nothing runs then.
    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;  // drops what is queued
    virtual bool isPlaying() const = 0;  // running with something queued
    // From play() or start() until pause(), stop() or the output stopping by itself.
    virtual bool isRunning() const = 0;
    // Set: when the output stops by itself (its device changed or went away), `interrupted`
    // runs on the main loop and what was queued is dropped without its completions. Unset, a
    // device change goes unnoticed and playing goes on where the server plays now.
    virtual void setInterrupted(std::function<void()> interrupted) = 0;
};

// One sound made from WAVE file bytes, played from its start. One thread at a time may use it;
// any thread will do.
class WavePlayer {
public:
    virtual ~WavePlayer() = default;
    // Readies the output so that play() starts at once.
    virtual void prepareToPlay() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void setVolume(float volume) = 0;  // 0 to 1
    virtual double duration() const = 0;       // seconds
    // Seconds of the sound the output has played so far: 0 until it really starts.
    virtual double currentTime() const = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Plays `sound` once at `volume` (0 to 1) and returns at once; `finished` runs on the main
    // loop: true when the sound has played, false when it was stopped or could not play.
    virtual void playSound(const AudioBuffer& sound, float volume, std::function<void(bool played)> finished) = 0;
    void playSound(const AudioBuffer& sound, float volume) { playSound(sound, volume, {}); }
    // Stops every sound of playSound that still plays.
    virtual void stopSounds() = 0;
    virtual std::unique_ptr<TimePitchPlayer> makePlayer() = 0;
    // Nothing when the bytes are no WAVE file of 16-bit PCM, or when no output can play it.
    virtual std::unique_ptr<WavePlayer> makeWavePlayer(std::span<const uint8_t> wave) = 0;
};

}  // namespace avfoundation
