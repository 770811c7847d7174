#pragma once
// Microphones played from sample buffers under a main loop's clock (use a ManualRunLoop for
// deterministic tests). Each device has a feed: silence until `firstSoundDelay`, then its
// samples; its first buffer is recorded `firstBufferDelay` after the queue starts, the next ones
// every buffer length, and each is sent to the callback queue `sendDelay` after it was recorded
// (as a sound server holds what it has recorded). A finish takes what was recorded before it,
// sent or not; a stop drops what has not run. Opening a device that is not there, or one set to fail, fails as a real
// queue would, with a status code; the default input without a default device opens a queue
// that never delivers, as the sound server's default route does with nothing behind it.
// Connected Bluetooth headsets are the Bluetooth devices without input channels (a headset
// playing music offers no microphone).
#include <map>
#include <mutex>

#include "Platform/CoreAudio/AudioHardware.hpp"

namespace foundation {
class MainLoop;
}

namespace coreaudio {

struct MicrophoneFeed {
    std::vector<float> samples;  // 16 kHz mono, played once, then silence
    double firstBufferDelay = 0.0;
    double firstSoundDelay = 0.0;
    double sendDelay = 0.0;
    int32_t openStatus = 0;  // non-zero: opening fails with it
    // When set, the input goes quiet after this many frames (its last buffer is short), as a
    // device that stops delivering does.
    std::optional<size_t> totalFrames = std::nullopt;
};

class MemoryAudioHardware final : public AudioHardware {
public:
    static constexpr int32_t deviceNotFoundStatus = coreaudio::deviceNotFoundStatus;

    explicit MemoryAudioHardware(foundation::MainLoop& loop);
    ~MemoryAudioHardware() override;

    // Scripting (each change is announced to the listeners on the loop).
    void addDevice(AudioDevice device, MicrophoneFeed feed = {});
    void removeDevice(const std::string& uid);
    void setDefaultInput(std::optional<std::string> uid);
    void setLidClosed(bool closed);
    void setAuthorization(AuthorizationStatus status, bool grantsWhenAsked = true);
    // While off, scripted changes take effect without being announced, as on a system that
    // lists a device before (or without) telling its listeners.
    void setAnnouncesChanges(bool announces) { announces_ = announces; }
    int openInputCount() const;  // queues open now

    std::vector<AudioDevice> devices() const override;
    std::optional<std::string> defaultInputUID() const override;
    bool isLidClosed() const override;
    std::vector<std::string> connectedBluetoothHeadsets() const override;
    AuthorizationStatus microphoneAuthorization() const override;
    void requestMicrophoneAccess(std::function<void(bool granted)> completion) override;
    [[nodiscard]] foundation::ObserverToken addChangeListener(std::function<void(HardwareChange)> listener) override;
    OpenedInput openInput(const std::optional<std::string>& deviceUID, const InputFormat& format,
                          foundation::Executor& callbackQueue,
                          std::function<void(std::span<const float>)> onBuffer) override;

    struct State;  // shared with the open queues

private:
    void announce(HardwareChange change);
    foundation::MainLoop& loop_;
    std::shared_ptr<State> state_;
    foundation::NotificationCenter changes_;
    bool announces_ = true;
};

}  // namespace coreaudio
