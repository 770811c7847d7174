#pragma once
// Microphones: the device list (unique id, name, transport, input channels), the default input
// and its changes, an input queue on a chosen device delivering 16 kHz mono float buffers to a
// callback on a serial queue, microphone permission, the lid state and connected Bluetooth
// headsets. Every call answers from the system at that moment. The Linux backend is
// Platform/PulseAudio (sources, the default source, record streams, the server's change
// events), with the lid state from logind or ACPI; Linux asks no microphone permission, so
// access there means a capture that works.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"

namespace foundation {
class Executor;
}

namespace coreaudio {

// Four-character transport codes, as stored in settings and logs.
constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}
namespace Transport {
inline constexpr uint32_t builtIn = fourCharCode("bltn");
inline constexpr uint32_t usb = fourCharCode("usb ");
inline constexpr uint32_t bluetooth = fourCharCode("blue");
inline constexpr uint32_t bluetoothLE = fourCharCode("blea");
inline constexpr uint32_t hdmi = fourCharCode("hdmi");
inline constexpr uint32_t displayPort = fourCharCode("dprt");
inline constexpr uint32_t continuityWired = fourCharCode("ccwd");
inline constexpr uint32_t continuityWireless = fourCharCode("ccwl");
inline constexpr uint32_t virtualDevice = fourCharCode("virt");
inline constexpr uint32_t aggregate = fourCharCode("grup");
inline constexpr uint32_t automaticAggregate = fourCharCode("fgrp");
inline constexpr uint32_t airPlay = fourCharCode("airp");
}  // namespace Transport

struct AudioDevice {
    std::string uid;
    std::optional<std::string> name;  // absent when it cannot be read
    uint32_t transport = 0;           // 0 when it cannot be read
    int inputChannels = 0;
    bool operator==(const AudioDevice&) const = default;
};

enum class AuthorizationStatus { notDetermined, restricted, denied, authorized };

enum class HardwareChange { devices, defaultInput, lid };

// What an input queue records: always 16 kHz mono 32-bit float, in buffers of this many frames.
struct InputFormat {
    double sampleRate = 16000;
    int channels = 1;
    int framesPerBuffer = 800;  // 50 ms
};

class AudioInputQueue {
public:
    // The longest `finish` waits for what the device recorded and has not sent.
    static constexpr double finishSeconds = 0.25;

    virtual ~AudioInputQueue() = default;  // stops and closes
    virtual int32_t start() = 0;           // 0 on success, else a status code
    // At once, dropping what is on its way (a cancel, a lost device, a listener that moves on):
    // no buffer is delivered after it returns.
    virtual void stop() = 0;
    // Ends the capture at this moment and keeps what was recorded before it: the buffers the
    // callback queue has not run yet, and what the device or sound server recorded but had not
    // yet sent (waited for at most `finishSeconds`), go to the callback before this returns, on
    // the calling thread for those not yet run (in order, never beside a callback running on the
    // queue); the last may be short. Nothing recorded after the call is delivered, and no buffer
    // after it returns. Stopped, or never started: nothing.
    virtual void finish() = 0;
};

// The status of opening a device that is not there.
inline constexpr int32_t deviceNotFoundStatus = -66680;

struct OpenedInput {
    int32_t status = 0;  // 0 on success
    std::unique_ptr<AudioInputQueue> queue;
};

class AudioHardware {
public:
    virtual ~AudioHardware() = default;
    virtual std::vector<AudioDevice> devices() const = 0;  // input and output devices
    virtual std::optional<std::string> defaultInputUID() const = 0;
    virtual bool isLidClosed() const = 0;
    // Names of the Bluetooth headsets that are connected but offer no input (in music mode).
    virtual std::vector<std::string> connectedBluetoothHeadsets() const = 0;
    virtual AuthorizationStatus microphoneAuthorization() const = 0;
    // Asks the user when not yet determined; the answer comes on the main loop.
    virtual void requestMicrophoneAccess(std::function<void(bool granted)> completion) = 0;
    // Called (on the main loop) after the device list, the default input or the lid changed.
    [[nodiscard]] virtual foundation::ObserverToken addChangeListener(std::function<void(HardwareChange)> listener) = 0;
    // Opens an input on the device (none: the default input); buffers go to `onBuffer` on
    // `callbackQueue`, which must outlive the queue.
    virtual OpenedInput openInput(const std::optional<std::string>& deviceUID, const InputFormat& format,
                                  foundation::Executor& callbackQueue,
                                  std::function<void(std::span<const float>)> onBuffer) = 0;
};

// The process's audio hardware on the main run loop: the sound server's (PulseAudio or
// PipeWire's PulseAudio service) when one answers at the first call, else an in-memory hardware
// with no devices and microphone access denied, so every query answers "no microphone".
AudioHardware& systemAudioHardware();

}  // namespace coreaudio
