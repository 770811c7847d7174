/*
 * Answers questions about microphones by walking the hardware's device list afresh on each call
 * and copying out what callers need. The two lists and the lookup by identifier share one test of
 * what counts as an input, so they agree on which devices exist.
 */
#include "Sources/Quendra/Capture/InputDevices.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"

namespace quendra {
namespace {

bool hasInput(const coreaudio::AudioDevice& device) { return device.inputChannels >= 1 && !device.uid.empty(); }

}  // namespace

std::vector<MicInput> inputDevices(const coreaudio::AudioHardware& hardware) {
    std::vector<MicInput> inputs;
    for (const auto& device : hardware.devices())
        if (hasInput(device)) inputs.push_back({device.uid, device.name.value_or("?"), device.transport});
    return inputs;
}

std::vector<Microphone> listMicrophones(const coreaudio::AudioHardware& hardware) {
    std::vector<Microphone> microphones;
    for (const auto& device : hardware.devices())
        if (hasInput(device) && device.name) microphones.push_back({device.uid, *device.name});
    return microphones;
}

// An empty identifier is turned into no default, so callers need to test only for absence.
std::optional<std::string> defaultInputUID(const coreaudio::AudioHardware& hardware) {
    auto uid = hardware.defaultInputUID();
    if (uid && uid->empty()) return std::nullopt;
    return uid;
}

// An output-only device is not found even if its uid matches, and an empty uid matches nothing
// because hasInput rejects it.
std::optional<std::string> inputDeviceID(const coreaudio::AudioHardware& hardware, const std::string& uid) {
    for (const auto& device : hardware.devices())
        if (hasInput(device) && device.uid == uid) return device.uid;
    return std::nullopt;
}

std::string defaultInputName(const coreaudio::AudioHardware& hardware) {
    auto uid = defaultInputUID(hardware);
    if (!uid) return "unknown";
    // Matches by uid alone, without asking for input channels as the lookup above does.
    for (const auto& device : hardware.devices())
        if (device.uid == *uid) return device.name.value_or("unknown");
    return "unknown";
}

bool isLidClosed(const coreaudio::AudioHardware& hardware) { return hardware.isLidClosed(); }

bool isBluetoothTransport(uint32_t transport) {
    return transport == coreaudio::Transport::bluetooth || transport == coreaudio::Transport::bluetoothLE;
}

}  // namespace quendra
