/*
 * Turns a folder of model files into one ready set for a recognizer. fetchAndLoad names the files
 * that have to be present, hands the load to ModelHub and runs the caller's callback on the
 * repository folder; that callback is where a recognizer calls load. load then builds the set in
 * dependency order, with the token decoder last because it works over two of the models loaded
 * before it. A failure at any step leaves as an exception, so no partly filled set is returned.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedModels.hpp"

#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

namespace velomir {

namespace {

// Logged before the load's own error when the int8 encoder cannot be loaded: downloading it again
// does not help where its program cannot run, the half-precision encoder of the same set does.
constexpr const char* kInt8EncoderFailure =
    "int8 unified encoder failed to load, and a fresh download of it cannot help where it cannot run: "
    "load the half-precision encoder instead (UnifiedEncoderPrecision::fp16; velomir-dev stream --fp16). "
    "Underlying error: ";

}  // namespace

coreml::MLModelConfiguration UnifiedModels::encoderConfiguration(UnifiedEncoderPrecision precision,
                                                                 const coreml::MLModelConfiguration& configuration) {
    // Both conditions must hold for the switch. int8 with all units becomes CPU and Neural Engine,
    // while int8 with cpuOnly, or fp16 with all, goes through unchanged.
    if (precision == UnifiedEncoderPrecision::int8 && configuration.computeUnits == coreml::MLComputeUnits::all) {
        coreml::MLModelConfiguration neuralEngine;
        neuralEngine.computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;
        return neuralEngine;
    }
    return configuration;
}

void UnifiedModels::fetchAndLoad(const std::optional<std::filesystem::path>& to, std::optional<std::string> variant,
                                 const std::string& encoderFile, DownloadProgressHandler progressHandler,
                                 const std::function<void(const std::filesystem::path&)>& load) {
    namespace names = ModelNames::ParakeetUnified;
    ModelHub::LoadRequest request;
    request.repo = Repo::parakeetUnified;
    request.directory = to ? *to : MLModelConfigurationUtils::defaultModelsDirectory();
    request.variant = std::move(variant);
    request.config = DownloadConfig::defaults();
    request.progressHandler = std::move(progressHandler);
    // The encoder's name varies with kind and precision; the other three files are the same for
    // each caller.
    const ModelNames::NameSet required{encoderFile, std::string(names::decoderFile), std::string(names::jointDecisionFile),
                                       std::string(names::vocabularyFile)};
    // The callback gets the repository's own folder below the models directory, the same folder
    // that load joins its file names to.
    const auto folder = request.directory / folderName(request.repo);
    ModelHub::loadWithRecoveryRunning(request, required, [&] { load(folder); });
}

UnifiedModels UnifiedModels::load(const std::filesystem::path& folder, const std::string& encoderFile,
                                  UnifiedEncoderPrecision precision, const coreml::MLModelConfiguration& configuration,
                                  const UnifiedConfig& config, const AppLogger& logger) {
    namespace names = ModelNames::ParakeetUnified;
    coreml::MLModelConfiguration cpuOnly;
    cpuOnly.computeUnits = coreml::MLComputeUnits::cpuOnly;
    UnifiedModels models;
    // The try block covers the encoder alone, so a decoder, joint or vocabulary failure passes
    // through without the int8 hint.
    try {
        models.encoder = coreml::MLModel::load(folder / encoderFile, encoderConfiguration(precision, configuration));
    } catch (const std::exception& error) {
        if (precision == UnifiedEncoderPrecision::int8) logger.error(kInt8EncoderFailure + std::string(error.what()));
        // Rethrows the caught exception itself, so the caller still sees its original type and
        // message.
        throw;
    }
    models.decoder = coreml::MLModel::load(folder / names::decoderFile, cpuOnly);
    models.jointDecision = coreml::MLModel::load(folder / names::jointDecisionFile, cpuOnly);
    models.tokenizer = std::make_shared<const Tokenizer>(folder / names::vocabularyFile);
    // Shares the two model pointers with the set rather than loading second copies, so both must
    // be loaded by now.
    models.rnntDecoder = std::make_shared<UnifiedRnntDecoder>(models.decoder, models.jointDecision, config);
    return models;
}

}  // namespace velomir
