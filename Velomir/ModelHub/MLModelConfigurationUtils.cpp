/*
 * Works out the default models path and a preset model configuration; neither function here keeps
 * state, so a caller may change the returned value without affecting later calls.
 */
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include "Velomir/Foundation/DataFolder.hpp"

namespace velomir::MLModelConfigurationUtils {

std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo) {
    auto folder = velomirDataFolder() / "Models";
    if (repo) folder /= folderName(*repo);
    return folder;
}

coreml::MLModelConfiguration defaultConfiguration(coreml::MLComputeUnits computeUnits) {
    coreml::MLModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits = computeUnits;
    return configuration;
}

}  // namespace velomir::MLModelConfigurationUtils
