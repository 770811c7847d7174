#pragma once
// For tests: microphones on an in-memory desktop under a manual clock, a settings object over a
// memory store, and the application log's messages read back without their dates.
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Settings/MicKind.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace quendra::testing {

namespace devices {
using coreaudio::AudioDevice;
namespace T = coreaudio::Transport;
inline const AudioDevice airPods{"airpods-uid", "AirPods Pro", T::bluetooth, 1};
inline const AudioDevice builtIn{"builtin-uid", "MacBook Pro Microphone", T::builtIn, 1};
inline const AudioDevice external{"external-uid", "External Microphone", T::builtIn, 1};
inline const AudioDevice usb{"usb-uid", "Blue Yeti", T::usb, 2};
inline const AudioDevice usb2{"usb2-uid", "Podcast Mic", T::usb, 1};
inline const AudioDevice webcam{"webcam-uid", "HD Webcam", T::usb, 1};
inline const AudioDevice aggregate{"aggregate-uid", "AirpodsMic", coreaudio::fourCharCode("grup"), 1};
inline const AudioDevice virtualMic{"virtual-uid", "Loopback Audio", T::virtualDevice, 2};
inline const AudioDevice speakers{"speakers-uid", "MacBook Pro Speakers", T::builtIn, 0};
inline const AudioDevice airPodsInMusicMode{"airpods-out-uid", "Anna's AirPods", T::bluetooth, 0};

// The order of microphone kinds the route prefers unless the user set another.
inline const std::vector<MicKind> defaultOrder{MicKind::headphones, MicKind::usb, MicKind::display, MicKind::builtIn};

inline MicInput input(const AudioDevice& device) { return {device.uid, device.name.value_or("?"), device.transport}; }
}  // namespace devices

class CaptureFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        make();
    }
    coreaudio::MemoryAudioHardware& hardware() { return desktop.audioHardware(); }
    void add(const coreaudio::AudioDevice& device, coreaudio::MicrophoneFeed feed = {}) {
        hardware().addDevice(device, std::move(feed));
    }
    // The log's messages since the last call, dates removed.
    std::vector<std::string> newLogLines() {
        std::vector<std::string> lines;
        std::istringstream stream(logText());
        size_t index = 0;
        for (std::string line; std::getline(stream, line); ++index) {
            if (index < seenLines_) continue;
            auto close = line.find("] ");
            lines.push_back(line[0] == '[' && close != std::string::npos ? line.substr(close + 2) : line);
        }
        seenLines_ = index;
        return lines;
    }

    desktop::MemoryDesktop desktop;

private:
    size_t seenLines_ = 0;
};

}  // namespace quendra::testing
