#pragma once
// Which microphones exist, which is the default input, whether a device is still there and
// whether the lid is closed: free functions over the audio hardware, each answering from the
// system at the moment it is called (nothing is cached). A device without a unique identifier
// is never listed, since everything else names devices by it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace coreaudio {
class AudioHardware;
}

namespace quendra {

// One input device as the router sees it.
struct MicInput {
    std::string uid;
    std::string name;        // "?" when it cannot be read
    uint32_t transport = 0;  // four-character transport code; 0 when it cannot be read
    bool operator==(const MicInput&) const = default;
};

// One input microphone as the pickers show it.
struct Microphone {
    std::string id;  // the device's unique identifier
    std::string name;
    bool operator==(const Microphone&) const = default;
};

// Every device with at least one input channel, in device-list order.
std::vector<MicInput> inputDevices(const coreaudio::AudioHardware& hardware);
// As inputDevices, leaving out devices whose name cannot be read.
std::vector<Microphone> listMicrophones(const coreaudio::AudioHardware& hardware);
std::optional<std::string> defaultInputUID(const coreaudio::AudioHardware& hardware);
// The identifier an input is opened by (its unique identifier) when a device with input
// channels has that identifier; absent when none has.
std::optional<std::string> inputDeviceID(const coreaudio::AudioHardware& hardware, const std::string& uid);
// The default input's name; "unknown" when there is no default input or its name cannot be read.
std::string defaultInputName(const coreaudio::AudioHardware& hardware);
bool isLidClosed(const coreaudio::AudioHardware& hardware);
// Bluetooth or Bluetooth LE transport.
bool isBluetoothTransport(uint32_t transport);

}  // namespace quendra
