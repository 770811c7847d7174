#pragma once
// Where the running program keeps the data files it ships with. An installed Linux program has
// them in <prefix>/share/<program name>, beside its executable in <prefix>/bin.
#include "Platform/Foundation/ProcessInfo.hpp"

#include <filesystem>
#include <optional>

namespace foundation {

// Where the main program's resources folder belongs, whether or not it is there; an empty path
// when the program's own path is unknown.
std::filesystem::path mainBundlePath(const ProcessInfo& process = SystemProcessInfo::shared());
// The main program's resources folder; nothing when there is no such folder.
std::optional<std::filesystem::path> mainBundleResources(
    const ProcessInfo& process = SystemProcessInfo::shared());

}  // namespace foundation
