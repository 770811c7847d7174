#pragma once
// How ready the dictation microphone was when a recording started, and its name for the
// "mic start: " line.
#include "Sources/Quendra/Capture/InputDevices.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::MicStart {

enum class Warmth { openForPower, keptOpen, coldBluetooth, cold };

struct Description {
    std::string name;
    bool bluetooth = false;
    bool operator==(const Description&) const = default;
};

// The first input with `uid` gives its name and whether it is Bluetooth; no UID gives "system
// default", a UID no input has gives "?", both not Bluetooth.
Description describe(const std::optional<std::string>& uid, const std::vector<MicInput>& inputs);

}  // namespace quendra::MicStart
