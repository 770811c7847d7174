/*
 * Binds the Canary file names and hub repository to the shared OfflineModelSet helpers, which
 * check, fetch and load the files. The precision picks the encoder and decoder names and their
 * compute units, while the preprocessor, projection and vocabulary names stay the same.
 * downloadAndLoad chains the two halves: download yields a folder and load turns it into a
 * CanaryModels. load makes no presence check of its own, so a folder passed to it directly must
 * already hold the files.
 */
#include "Velomir/ASR/Offline/Canary/CanaryModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace Names = ModelNames::Canary;

const AppLogger& canaryModelsLogger() {
    static const AppLogger instance("CanaryModels");
    return instance;
}

}  // namespace

fs::path CanaryModels::defaultCacheDirectory() { return MLModelConfigurationUtils::defaultModelsDirectory(); }

// The list is built for the given precision, and download passes this same test to the helper, so
// both agree on what a full folder is.
bool CanaryModels::modelsExist(const fs::path& folder, CanaryPrecision precision) {
    return OfflineModelSet::allPresent(folder, Names::requiredModels(precision));
}

fs::path CanaryModels::download(CanaryPrecision precision, bool force, DownloadProgressHandler progressHandler,
                                const RepoDownloader& downloader) {
    const std::string variant(rawValue(precision));
    return OfflineModelSet::download(
        {.family = "Canary", .repo = Repo::canary1bV2, .variant = variant,
         .downloadingLine = "Downloading Canary models (" + variant + ") from HuggingFace...",
         .finishedLine = "Successfully downloaded Canary models"},
        force, [precision](const fs::path& folder) { return modelsExist(folder, precision); },
        std::move(progressHandler), canaryModelsLogger(), downloader);
}

std::shared_ptr<coreml::MLModel> CanaryModels::loadModel(const std::string& name, const fs::path& folder,
                                                         const coreml::MLModelConfiguration& configuration) {
    return OfflineModelSet::loadModel("Canary", name, folder, configuration);
}

CanaryModels CanaryModels::load(const fs::path& folder, CanaryPrecision precision) {
    const auto cpuOnly = OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuOnly);
    const auto encoderDecoder = OfflineModelSet::runningOn(encoderDecoderComputeUnits(precision));
    const auto cpuAndNeuralEngine = OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuAndNeuralEngine);
    CanaryModels models;
    // Nothing is caught here: if the decoder fails to load, the preprocessor and encoder held by
    // the local struct are released on unwinding, and the caller never gets a half-filled set.
    models.preprocessor = loadModel(std::string(Names::preprocessor), folder, cpuOnly);
    models.encoder = loadModel(std::string(Names::encoderName(precision)), folder, encoderDecoder);
    models.decoder = loadModel(std::string(Names::decoderName(precision)), folder, encoderDecoder);
    models.projection = loadModel(std::string(Names::projection), folder, cpuAndNeuralEngine);
    models.tokenizer = std::make_shared<const Tokenizer>(folder / Names::vocabularyFile);
    canaryModelsLogger().info("Loaded Canary (encoder/decoder: " + std::string(rawValue(precision)) + ")");
    return models;
}

CanaryModels CanaryModels::downloadAndLoad(CanaryPrecision precision, DownloadProgressHandler progressHandler,
                                           const RepoDownloader& downloader) {
    // download is an argument, so it finishes before load starts. Both need the same precision, or
    // load would look for an encoder and decoder that were not asked for.
    return load(download(precision, false, std::move(progressHandler), downloader), precision);
}

}  // namespace velomir
