// The file names, cache folders and configurations of every model version.
#include "Velomir/ASR/Parakeet/AsrModels.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"

#include <cstdlib>

namespace velomir {

namespace ASRNames = ModelNames::ASR;

// The logger is built on the first call, which C++ makes thread-safe, and later calls return the
// same object.
const AppLogger& AsrModels::logger() {
    static const AppLogger log("AsrModels");
    return log;
}

// The precision changes the names for v3 alone; other versions ignore it.
AsrModels::FileNames AsrModels::fileNames(AsrModelVersion version,
                                          ParakeetEncoderPrecision precision) {
    const std::string encoder(ASRNames::encoderFile), decoder(ASRNames::decoderFile),
        vocabulary(ASRNames::vocabularyFile);
    switch (version) {
    // The encoder name is filled in for tdtCtc110m too, although its encoder is fused, so a
    // non-empty name does not mean that a separate encoder gets loaded.
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        return {encoder, decoder, std::string(ASRNames::jointDecisionFile), vocabulary};
    case AsrModelVersion::v3: {
        return {std::string(encoderFileName(precision)), std::string(decoderFileName(precision)),
                std::string(jointDecisionV3FileName(precision)), vocabulary};
    }
    // These take the encoder and decoder names of v2 but the joint name of the v3 family, without
    // a precision choice.
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
    case AsrModelVersion::tavishe2:
        return {encoder, decoder, std::string(ASRNames::jointDecisionV3File), vocabulary};
    case AsrModelVersion::tdtJa:
        return {std::string(ModelNames::TDTJa::encoderFile),
                std::string(ModelNames::TDTJa::decoderFile),
                std::string(ModelNames::TDTJa::jointFile),
                std::string(ModelNames::TDTJa::vocabularyFile)};
    }
    // Reached by a value outside the listed cases, and gives four empty names. A new version needs
    // its own case above.
    return {};
}

std::optional<std::string> AsrModels::variant(AsrModelVersion version,
                                              ParakeetEncoderPrecision precision) {
    if (version != AsrModelVersion::v3) return std::nullopt;
    return std::string(rawValue(precision));
}

// For versions other than v3 the variant is empty, so both precisions yield the same set.
ModelNames::NameSet AsrModels::requiredModels(AsrModelVersion version,
                                              ParakeetEncoderPrecision precision) {
    return ModelNames::requiredModels(repo(version), variant(version, precision));
}

const ModelNames::NameSet& AsrModels::requiredModelNames() { return ASRNames::requiredModelsV2(); }

void AsrModels::checkPlatformSupport(AsrModelVersion) {}

coreml::MLModelConfiguration AsrModels::defaultConfiguration(bool allowLowPrecisionAccumulationOnGPU) {
    coreml::MLModelConfiguration configuration;
    // Only the variable's presence counts: CI=false also selects the CPU.
    configuration.computeUnits = std::getenv("CI") ? coreml::MLComputeUnits::cpuOnly
                                                   : coreml::MLComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = allowLowPrecisionAccumulationOnGPU;
    return configuration;
}

// Unlike defaultConfiguration, this does not look at the environment, so the Neural Engine stays
// allowed even where CI is set.
coreml::MLModelConfiguration AsrModels::fallbackConfiguration() {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

std::filesystem::path AsrModels::defaultCacheDirectory(AsrModelVersion version) {
    return MLModelConfigurationUtils::defaultModelsDirectory(repo(version));
}

std::filesystem::path AsrModels::repositoryFolder(const std::filesystem::path& directory,
                                                  AsrModelVersion version) {
    // A trailing separator names the same folder; its parent is the models folder.
    std::filesystem::path folder = directory;
    // For "models/x/" the file name is empty and parent_path gives "models/x". Without this step
    // the parent taken below would be "models/x" itself, and the version's folder would land
    // inside x instead of beside it.
    if (!folder.has_filename()) folder = folder.parent_path();
    // A bare relative name such as "x" has an empty parent, so the result is the version's folder
    // name alone, relative to the working directory.
    return folder.parent_path() / folderName(repo(version));
}

}  // namespace velomir
