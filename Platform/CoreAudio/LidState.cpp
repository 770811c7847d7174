/*
 * Reads the lid state from the first source that knows it.
 */
#include "Platform/CoreAudio/LidState.hpp"

#include <fstream>
#include <string>

namespace coreaudio {

std::optional<bool> acpiLidClosed(const std::filesystem::path& buttons) {
    // With the error code a missing folder gives an empty walk instead of an exception.
    std::error_code error;
    for (const auto& lid : std::filesystem::directory_iterator(buttons, error)) {
        std::ifstream file(lid.path() / "state");
        std::string line;
        // An unreadable or unfamiliar file is skipped, so a later button may still answer.
        if (!std::getline(file, line) || line.rfind("state:", 0) != 0) continue;
        if (line.find("closed") != std::string::npos) return true;
        if (line.find("open") != std::string::npos) return false;
    }
    return std::nullopt;
}

bool lidClosed(const std::function<std::optional<bool>()>& logind, const std::filesystem::path& buttons) {
    if (logind)
        if (auto closed = logind()) return *closed;
    return acpiLidClosed(buttons).value_or(false);
}

}  // namespace coreaudio
