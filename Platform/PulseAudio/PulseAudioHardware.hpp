#pragma once
// The audio hardware of a PulseAudio server (or PipeWire's PulseAudio service): its sources
// are the microphones, named by the source name as unique id, without the monitors of outputs;
// its sinks are the outputs. The default input, hot-plug and default changes come from the
// server's events; an input queue records one source at the asked rate as mono 32-bit float.
// Microphone access is what this run's captures found (PulseSession). Asking for access makes a
// short test capture of the default input; reading the status never captures.
#include "Platform/CoreAudio/AudioHardware.hpp"

#include <functional>
#include <memory>
#include <string>

namespace foundation {
class MainLoop;
}

namespace pulsedesktop {

class PulseSession;

class PulseAudioHardware final : public coreaudio::AudioHardware {
public:
    // Seconds a test capture may wait for its first buffer.
    static constexpr double accessTestSeconds = 2;

    // The hardware of the server the environment names (PULSE_SERVER, else the user's runtime
    // folder), with its changes announced on `mainLoop`; nullptr when no server answers in
    // `timeoutSeconds`. `lidClosed` answers isLidClosed.
    static std::unique_ptr<PulseAudioHardware> connect(foundation::MainLoop& mainLoop, std::function<bool()> lidClosed,
                                                       double timeoutSeconds = 2);
    ~PulseAudioHardware() override;

    std::vector<coreaudio::AudioDevice> devices() const override;
    std::optional<std::string> defaultInputUID() const override;
    bool isLidClosed() const override;
    // What answers isLidClosed learned a change: the change listeners hear HardwareChange::lid.
    void lidChanged();
    // The Bluetooth outputs whose device offers no microphone now (a headset playing music).
    std::vector<std::string> connectedBluetoothHeadsets() const override;
    coreaudio::AuthorizationStatus microphoneAuthorization() const override;
    void requestMicrophoneAccess(std::function<void(bool granted)> completion) override;
    [[nodiscard]] foundation::ObserverToken addChangeListener(std::function<void(coreaudio::HardwareChange)> listener) override;
    coreaudio::OpenedInput openInput(const std::optional<std::string>& deviceUID, const coreaudio::InputFormat& format,
                                     foundation::Executor& callbackQueue,
                                     std::function<void(std::span<const float>)> onBuffer) override;

private:
    struct AccessTests;
    PulseAudioHardware(std::shared_ptr<PulseSession> session, std::function<bool()> lidClosed);
    std::shared_ptr<PulseSession> session_;
    std::function<bool()> lidClosed_;
    std::unique_ptr<AccessTests> accessTests_;
};

}  // namespace pulsedesktop
