#pragma once
// Sound out through the sound server's default output: each sound its own playback stream at
// the sound's rate and channels, with its volume; it is done when the server has played it
// (drained). Players (PulsePlayer) stream buffers through a `TimeStretcher`; wave players
// (PulseWavePlayer) are a stream each.
#include "Platform/AVFoundation/Playback/AudioOutput.hpp"

#include <memory>

namespace foundation {
class MainLoop;
}

namespace pulsedesktop {

class PulseConnection;

class PulseAudioOutput final : public avfoundation::AudioOutput {
public:
    // The output of the server the environment names, finishing on `mainLoop`; nullptr when no
    // server answers in `timeoutSeconds`.
    static std::unique_ptr<PulseAudioOutput> connect(foundation::MainLoop& mainLoop, double timeoutSeconds = 2);
    ~PulseAudioOutput() override;  // stops what plays

    using AudioOutput::playSound;
    void playSound(const avfoundation::AudioBuffer& sound, float volume, std::function<void(bool played)> finished) override;
    void stopSounds() override;
    std::unique_ptr<avfoundation::TimePitchPlayer> makePlayer() override;
    std::unique_ptr<avfoundation::WavePlayer> makeWavePlayer(std::span<const uint8_t> wave) override;

    struct Sounds;  // the streams playing now

private:
    PulseAudioOutput(foundation::MainLoop& mainLoop, std::shared_ptr<PulseConnection> connection);
    foundation::MainLoop& mainLoop_;
    std::shared_ptr<PulseConnection> connection_;
    std::unique_ptr<Sounds> sounds_;
};

}  // namespace pulsedesktop
