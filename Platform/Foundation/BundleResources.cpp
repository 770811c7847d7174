#include "Platform/Foundation/BundleResources.hpp"

namespace foundation {

std::optional<std::filesystem::path> mainBundleResources(const ProcessInfo& process) {
    const std::filesystem::path executable = process.executablePath();
    if (executable.empty()) return std::nullopt;
    const auto folder = executable.parent_path().parent_path() / "share" / executable.filename();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
}

}  // namespace foundation
