#pragma once
// Sound out: short sounds played once (the start and stop sounds), and a player for reading
// aloud whose speed (rate) and pitch change without changing each other. The Linux backend will
// use PulseAudio playback streams, with a time-stretching stage of our own for rate and pitch.
#include <functional>
#include <memory>
#include <vector>

namespace avfoundation {

struct AudioBuffer {
    std::vector<float> samples;  // interleaved when channels > 1
    double sampleRate = 16000;
    int channels = 1;
    double duration() const { return channels > 0 && sampleRate > 0 ? double(samples.size()) / channels / sampleRate : 0; }
    bool operator==(const AudioBuffer&) const = default;
};

class TimePitchPlayer {
public:
    virtual ~TimePitchPlayer() = default;
    // Queues a buffer after those already queued; `completion` runs on the main loop when it
    // has played or was dropped by stop().
    virtual void schedule(AudioBuffer buffer, std::function<void()> completion = {}) = 0;
    virtual void setRate(float rate) = 0;    // 1 is normal speed
    virtual void setPitch(float cents) = 0;  // 0 is unchanged
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;  // drops what is queued
    virtual bool isPlaying() const = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void playSound(const AudioBuffer& sound, float volume) = 0;  // returns at once
    virtual std::unique_ptr<TimePitchPlayer> makePlayer() = 0;
};

}  // namespace avfoundation
