#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include "Platform/Foundation/Folders.hpp"

namespace velomir::MLModelConfigurationUtils {

std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo) {
    const auto support = foundation::Folders::applicationSupport();
    auto folder = (support.empty() ? foundation::Folders::temporary() : support) / "Velomir" / "Models";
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
