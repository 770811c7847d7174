/*
 * Creates the root and its models folder on demand through one shared rule.
 */
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include "Platform/Foundation/Folders.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"

namespace velomir::TtsCacheDirectory {
namespace {

std::filesystem::path ensureFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // symlink_status does not follow links, so a link counts as standing there even when its
    // target is missing. A status error falls through to the creation, which reports its own.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return folder;
    std::filesystem::create_directories(folder, error);
    ModelHub::throwIfFileError(error, "Cannot create the folder", folder);
    return folder;
}

}  // namespace

std::filesystem::path ensure() { return ensureFolder(foundation::Folders::home() / ".cache" / "velomir"); }

std::filesystem::path ensureModelsFolder() { return ensureFolder(modelsFolder()); }

}  // namespace velomir::TtsCacheDirectory
