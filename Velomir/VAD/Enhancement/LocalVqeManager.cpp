/*
 * Turns a configuration into a loaded model and runs recordings through it. The variant and chunk
 * give the file name, which either goes to a loader with a download request or is looked up in a
 * folder; both ways end with the model stored in a new manager. Processing a recording creates a
 * stream, feeds it everything and then finishes it, and the file and microphone-only forms prepare
 * a reference before going down that same path.
 */
#include "Velomir/VAD/Enhancement/LocalVqeManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Foundation/DataFolder.hpp"
#include "Velomir/Foundation/SystemInfoReporter.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeError.hpp"

#include <chrono>

namespace velomir {

LocalVqeManager::LocalVqeManager(LocalVqeConfig config) : config_(config) {}

LocalVqeManager::LocalVqeManager(std::shared_ptr<coreml::MLModel> model, LocalVqeConfig config)
    : config_(config), model_(std::move(model)) {}

std::filesystem::path LocalVqeManager::supportDirectory() {
    return velomirDataFolder();
}

std::string LocalVqeManager::modelFileName(const LocalVqeConfig& config) {
    return ModelNames::LocalVQE::modelFileName(config.variant, config.chunk);
}

LocalVqeManager LocalVqeManager::fetch(LocalVqeConfig config, DownloadProgressHandler progressHandler,
                                       const ModelSetLoader& loader) {
    const auto start = std::chrono::steady_clock::now();
    LocalVqeManager manager(config);
    const std::string file = modelFileName(config);
    logSystemInfoOnce(manager.logger_);
    ModelHub::LoadRequest request;
    request.repo = Repo::localVqe;
    // Without a usable data folder this throws DataFolderError, before the loader is asked for
    // anything.
    request.directory = supportDirectory() / "Models";
    request.variant = ModelNames::LocalVQE::variantKey(config.variant, config.chunk);
    request.progressHandler = std::move(progressHandler);
    const ModelHub::LoadedModels models = loader(request, {file}, config.computeUnits);
    auto found = models.find(file);
    // A null model under the right name counts as missing too, so a manager returned from here has
    // a model.
    if (found == models.end() || !found->second)
        throw LocalVqeError::modelLoadingFailed(file + " missing after download");
    manager.model_ = found->second;

    const std::string seconds =
        foundation::fixedDecimal(foundation::secondsSince(start), 2);
    manager.logger_.info("LocalVQE " + std::string(rawValue(config.variant)) + "/" +
                         std::string(rawValue(config.chunk)) + " loaded in " + seconds + "s");
    return manager;
}

LocalVqeManager LocalVqeManager::fromDirectory(LocalVqeConfig config,
                                               const std::filesystem::path& directory) {
    LocalVqeManager manager(config);
    const auto location = directory / modelFileName(config);
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = config.computeUnits;
    try {
        manager.model_ = coreml::MLModel::load(location, configuration);
    } catch (const std::exception& error) {
        // The path goes in front of the loader's own text, so the message tells which file failed.
        throw LocalVqeError::modelLoadingFailed(location.string() + ": " + error.what());
    }
    return manager;
}

std::unique_ptr<LocalVqeStream> LocalVqeManager::makeStream() const {
    // Has to come first, as the stream's constructor reads the model's description through this
    // pointer.
    if (!model_) throw LocalVqeError::notInitialized();
    return std::make_unique<LocalVqeStream>(model_, samplesPerCall(config_.chunk));
}

std::vector<float> LocalVqeManager::process(std::span<const float> microphone,
                                            std::span<const float> reference) const {
    // With 4096 samples per call, 1000 samples make no whole chunk: process() returns nothing and
    // finish() supplies all 1000.
    auto stream = makeStream();
    std::vector<float> out = stream->process(microphone, reference);
    const std::vector<float> rest = stream->finish();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::vector<float> LocalVqeManager::process(std::span<const float> microphone) const {
    const std::vector<float> silence(microphone.size(), 0.0f);
    return process(microphone, silence);
}

std::vector<float> LocalVqeManager::processFiles(
    const std::filesystem::path& microphone,
    const std::optional<std::filesystem::path>& reference) const {
    // The files are read before makeStream() looks for a model, so an unreadable file is reported
    // ahead of notInitialized.
    const std::vector<float> mic = audioConverter_.resampleAudioFile(microphone);
    std::vector<float> ref = reference ? audioConverter_.resampleAudioFile(*reference) : std::vector<float>{};
    // For 5000 microphone samples, a 3000-sample reference gains 2000 zeros and a 7000-sample one
    // loses its last 2000. Unequal lengths would make the stream throw lengthMismatch.
    ref.resize(mic.size(), 0.0f);
    return process(mic, ref);
}

}  // namespace velomir
