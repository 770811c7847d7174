/*
 * Loads the four models and the vocabulary of one precision from a folder, and names the files
 * that precision needs. The preprocessor is kept on the CPU, while the other three may also use
 * the Neural Engine.
 */
#include "Velomir/ASR/Offline/Paraformer/ParaformerModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace Names = ModelNames::ParaformerZh;

}  // namespace

ModelNames::NameSet ParaformerModels::requiredModels(ParaformerPrecision precision) {
    return Names::requiredModels(precision);
}

ParaformerModels ParaformerModels::load(const fs::path& folder, ParaformerPrecision precision) {
    const auto cpuOnly = OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuOnly);
    const auto cpuAndNeuralEngine = OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuAndNeuralEngine);
    // Filled locally and returned only when complete, so a throw leaves the caller no half-loaded
    // set. The order below also decides which of several absent models is reported.
    ParaformerModels models;
    models.preprocessor = loadModel(std::string(Names::preprocessor), folder, cpuOnly);
    models.encoder = loadModel(std::string(Names::encoderName(precision)), folder, cpuAndNeuralEngine);
    models.cifAlphas = loadModel(std::string(Names::cifAlphas), folder, cpuAndNeuralEngine);
    models.decoder = loadModel(std::string(Names::decoderName(precision)), folder, cpuAndNeuralEngine);
    models.vocabulary = loadVocabulary(folder);
    logger().info("Loaded Paraformer (encoder/decoder: " + std::string(rawValue(precision)) +
                  ", vocab: " + std::to_string(models.vocabulary.size()) + ")");
    return models;
}

}  // namespace velomir
