#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include "Platform/Foundation/Folders.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"

namespace velomir::TtsCacheDirectory {

std::filesystem::path ensure() {
    const auto folder = foundation::Folders::home() / ".cache" / "velomir";
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return folder;
    std::filesystem::create_directories(folder, error);
    ModelHub::throwIfFileError(error, "Cannot create the folder", folder);
    return folder;
}

}  // namespace velomir::TtsCacheDirectory
