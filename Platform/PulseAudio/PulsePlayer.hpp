#pragma once
// The reading-aloud player on the sound server: one playback stream in the format of its first
// buffer, fed through a `TimeStretcher`, so rate and pitch changes are heard within the stream's
// short latency (about 0.1 s) while it plays. A buffer's completion runs on the main loop once
// the server has played its last sample (or at once when stop() drops it); a buffer of another
// format than the stream's is dropped the same way. With an interrupted handler set, a stream
// the server moves to another device, or loses, stops the player by itself: what was queued is
// dropped without completions, the stream is closed and the handler runs on the main loop.
#include "Platform/AVFoundation/Playback/AudioOutput.hpp"
#include "Platform/AVFoundation/Playback/TimeStretcher.hpp"
#include "Platform/PulseAudio/PulseConnection.hpp"

#include <deque>
#include <functional>
#include <memory>

namespace foundation {
class MainLoop;
}

namespace pulsedesktop {

class PulsePlayer final : public avfoundation::TimePitchPlayer {
public:
    static constexpr double latencySeconds = 0.1;
    static constexpr size_t feedFrames = 480;  // input frames given to the stretcher at a time

    PulsePlayer(foundation::MainLoop& mainLoop, std::shared_ptr<PulseConnection> connection);
    ~PulsePlayer() override;

    void schedule(avfoundation::AudioBuffer buffer, std::function<void()> completion) override;
    void setRate(float rate) override;
    void setPitch(float cents) override;
    void setVolume(float volume) override;
    void play() override;
    void start() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    bool isRunning() const override;
    void setInterrupted(std::function<void()> interrupted) override;

private:
    struct Queued {
        avfoundation::AudioBuffer buffer;
        size_t fed = 0;  // samples given to the stretcher
        std::function<void()> completion;
    };
    struct Ending {
        double outputFrame;  // the stream's frame after the buffer's last sample
        std::function<void()> completion;
    };
    // Under the connection's lock.
    bool openStream();
    void fill(size_t bytes);
    void finishPlayed();
    void finish(std::function<void()> completion);
    void startTicks();
    void closePlayerStream();
    void stoppedByItself();

    foundation::MainLoop& mainLoop_;
    std::shared_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    pa_time_event* tick_ = nullptr;
    double sampleRate_ = 0;
    int channels_ = 0;
    std::unique_ptr<avfoundation::TimeStretcher> stretcher_;
    std::deque<Queued> queue_;
    std::deque<Ending> endings_;
    double framesWritten_ = 0;
    bool flushed_ = true;  // nothing of the stretcher's waits for a flush
    float rate_ = 1, cents_ = 0, volume_ = 1;
    bool playing_ = false;
    bool streamLost_ = false;  // moved or failed: closed on the main loop, or before the next one opens
    std::function<void()> interrupted_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted work checks it
};

}  // namespace pulsedesktop
