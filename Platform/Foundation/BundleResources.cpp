#include "Platform/Foundation/BundleResources.hpp"

namespace foundation {

std::filesystem::path mainBundlePath(const ProcessInfo& process) {
    const std::filesystem::path executable = process.executablePath();
    if (executable.empty()) return {};
    return executable.parent_path().parent_path() / "share" / executable.filename();
}

std::optional<std::filesystem::path> mainBundleResources(const ProcessInfo& process) {
    const auto folder = mainBundlePath(process);
    if (folder.empty()) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
}

}  // namespace foundation
