#pragma once
// Where the package keeps downloaded models by default, and the standard model configuration.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <optional>

namespace velomir::MLModelConfigurationUtils {

// velomirDataFolder()/Models, then the repository's folder when one is given. Only computes the
// location: nothing is created or checked. Throws DataFolderError when there is no data folder.
std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo = std::nullopt);

// Low-precision GPU accumulation allowed, the caller's compute units.
coreml::MLModelConfiguration defaultConfiguration(coreml::MLComputeUnits computeUnits);

}  // namespace velomir::MLModelConfigurationUtils
