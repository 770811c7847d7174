/*
 * Locates the package's data folder from the loaded binary that holds this code, then resolves
 * single files in it.
 */
#include "Velomir/Foundation/PackageResources.hpp"

#include "Platform/Foundation/BundleResources.hpp"

#include <string>

namespace velomir {

std::optional<std::filesystem::path> packageResources() {
    return foundation::libraryBundleResources(
        foundation::loadedFilePath(reinterpret_cast<const void*>(&packageResources)), "velomir");
}

std::optional<std::filesystem::path> packageResource(std::string_view name, std::string_view extension) {
    const auto folder = packageResources();
    if (!folder) return std::nullopt;
    auto file = *folder / (std::string(name) + "." + std::string(extension));
    // With an error_code, a failed lookup ends as nothing, like a missing file, where the other
    // overload would throw.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

}  // namespace velomir
