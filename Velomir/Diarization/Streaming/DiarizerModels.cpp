/*
 * Builds the diarizer's model pair from one of two sources: a loader passed in by the caller, by
 * default the model hub's, or two bundles on disk. Both paths settle the compute configuration,
 * fill both model pointers and record the time taken on a steady clock, which changes to the
 * system time cannot disturb. Errors leave by exception, so no half-filled pair is returned. The
 * environment is read anew whenever the default configuration is built.
 */
#include "Velomir/Diarization/Streaming/DiarizerModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DiarizationModelNames.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace velomir {
namespace {

using Clock = std::chrono::steady_clock;

// Built on first use, so code running during another file's static initialization cannot find it
// unbuilt.
const AppLogger& modelsLogger() {
    static const AppLogger logger("DiarizerModels");
    return logger;
}

// An absent name and a null model count alike as a failed download.
std::shared_ptr<const coreml::MLModel> requiredModel(const ModelHub::LoadedModels& models, std::string_view name) {
    const auto it = models.find(std::string(name));
    if (it == models.end() || !it->second) throw DiarizerError::modelDownloadFailed();
    return it->second;
}

}  // namespace

const ModelNames::NameSet& DiarizerModels::requiredModels() { return ModelNames::Diarizer::requiredModels(); }

std::filesystem::path DiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(Repo::diarizer);
}

coreml::MLModelConfiguration DiarizerModels::defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(std::getenv("CI") != nullptr
                                                               ? coreml::MLComputeUnits::cpuAndNeuralEngine
                                                               : coreml::MLComputeUnits::all);
}

DiarizerModels DiarizerModels::downloadAndLoad(const std::optional<std::filesystem::path>& folder,
                                               const std::optional<coreml::MLModelConfiguration>& configuration,
                                               DownloadProgressHandler progressHandler, const ModelSetLoader& loader) {
    modelsLogger().info("Checking for diarizer models...");
    const auto started = Clock::now();
    ModelHub::LoadRequest request;
    request.repo = Repo::diarizer;
    // The last name of the path is dropped: models/mine hands models to the loader. A trailing
    // slash counts as an empty last name, so models/mine/ would hand on models/mine.
    request.directory = (folder ? *folder : defaultModelsDirectory()).parent_path();
    request.progressHandler = std::move(progressHandler);
    // Only the compute units go on to the loader, whereas load() below passes the whole
    // configuration. value_or builds the default even when a configuration is given.
    const auto units = configuration.value_or(defaultConfiguration()).computeUnits;
    const std::vector<std::string> names(requiredModels().begin(), requiredModels().end());
    const auto models = loader(request, names, units);
    DiarizerModels result;
    result.segmentationModel = requiredModel(models, ModelNames::Diarizer::segmentationFile);
    result.embeddingModel = requiredModel(models, ModelNames::Diarizer::embeddingFile);
    result.compilationDuration = foundation::secondsSince(started);
    return result;
}

DiarizerModels DiarizerModels::load(const std::filesystem::path& segmentationPath,
                                    const std::filesystem::path& embeddingPath,
                                    const std::optional<coreml::MLModelConfiguration>& configuration) {
    modelsLogger().info("Loading predownloaded models");
    const auto resolved = configuration.value_or(defaultConfiguration());
    const auto started = Clock::now();
    DiarizerModels result;
    // If this throws, the embedding bundle is not opened.
    result.segmentationModel = coreml::MLModel::load(segmentationPath, resolved);
    result.embeddingModel = coreml::MLModel::load(embeddingPath, resolved);
    result.compilationDuration = foundation::secondsSince(started);
    return result;
}

}  // namespace velomir
