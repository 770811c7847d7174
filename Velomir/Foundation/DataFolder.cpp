/*
 * Appends "Velomir" to the platform's data folder, or throws when that path is empty; nothing here
 * creates the resulting folder.
 */
#include "Velomir/Foundation/DataFolder.hpp"

#include "Platform/Foundation/Folders.hpp"

namespace velomir {

DataFolderError::DataFolderError() : std::runtime_error("Application Support directory not found") {}

std::filesystem::path velomirDataFolder() {
    const auto support = foundation::Folders::applicationSupport();
    if (support.empty()) throw DataFolderError();
    return support / "Velomir";
}

}  // namespace velomir
