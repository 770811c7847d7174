#pragma once
// Where the running program keeps the data files it ships with. An installed Linux program has
// them in <prefix>/share/<program name>, beside its executable in <prefix>/bin; a shared library
// has them in <prefix>/share/<name>, beside itself in <prefix>/lib or <prefix>/lib/<triplet>.
#include "Platform/Foundation/ProcessInfo.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace foundation {

// Where the main program's resources folder belongs, whether or not it is there; an empty path
// when the program's own path is unknown.
std::filesystem::path mainBundlePath(const ProcessInfo& process = SystemProcessInfo::shared());
// The main program's resources folder; nothing when there is no such folder.
std::optional<std::filesystem::path> mainBundleResources(
    const ProcessInfo& process = SystemProcessInfo::shared());

// The file of the loaded shared library (or program) that holds `address`; an empty path when the
// loader knows none.
std::filesystem::path loadedFilePath(const void* address);
// The resources folder `share/<name>` of a library file: the first that exists above the
// library's folder, one level up then two (so <prefix>/lib and <prefix>/lib/<triplet> both lead
// to <prefix>/share); nothing when neither is a folder.
std::optional<std::filesystem::path> libraryBundleResources(const std::filesystem::path& library,
                                                            std::string_view name);

}  // namespace foundation
