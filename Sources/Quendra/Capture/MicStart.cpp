/*
 * Looks a microphone up by its UID among the inputs, taking Bluetooth from the transport rather
 * than from the name.
 */
#include "Sources/Quendra/Capture/MicStart.hpp"

namespace quendra::MicStart {

Description describe(const std::optional<std::string>& uid, const std::vector<MicInput>& inputs) {
    if (!uid) return {"system default", false};
    for (const auto& input : inputs)
        if (input.uid == *uid) return {input.name, isBluetoothTransport(input.transport)};
    return {"?", false};
}

}  // namespace quendra::MicStart
