/*
 * Names the files a precision needs and loads them into one set, using the loading, logging and
 * vocabulary helpers of its base.
 */
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

namespace velomir {
namespace {

namespace fs = std::filesystem;

}  // namespace

ModelNames::NameSet SenseVoiceModels::requiredModels(SenseVoiceEncoderPrecision precision) {
    return ModelNames::SenseVoice::requiredModels(precision);
}

SenseVoiceModels SenseVoiceModels::load(const fs::path& folder, SenseVoiceEncoderPrecision precision) {
    // The set is a local until the end, so an exception from a later step also releases the models
    // loaded before it.
    SenseVoiceModels models;
    models.preprocessor = loadModel(std::string(ModelNames::SenseVoice::preprocessor), folder,
                                    OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuOnly));
    models.encoder = loadModel(std::string(ModelNames::SenseVoice::encoderName(precision)), folder,
                               OfflineModelSet::runningOn(encoderComputeUnits(precision)));
    models.vocabulary = loadVocabulary(folder);
    // Logged last, so the line stands only for a load in which all three parts succeeded.
    logger().info("Loaded SenseVoice (encoder: " + std::string(rawValue(precision)) +
                  ", vocab: " + std::to_string(models.vocabulary.size()) + ")");
    return models;
}

}  // namespace velomir
