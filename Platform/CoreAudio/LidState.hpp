#pragma once
// Whether the laptop's lid is closed: logind's LidClosed when logind answers, else the ACPI
// button's state file (/proc/acpi/button/lid/*/state, "state:      closed"); open when neither
// knows, as on a desktop machine.
#include <filesystem>
#include <functional>
#include <optional>

namespace coreaudio {

std::optional<bool> acpiLidClosed(const std::filesystem::path& buttons = "/proc/acpi/button/lid");
// `logind` asks logind (none: it did not answer).
bool lidClosed(const std::function<std::optional<bool>()>& logind,
               const std::filesystem::path& buttons = "/proc/acpi/button/lid");

}  // namespace coreaudio
