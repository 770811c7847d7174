/*
 * Turns one model folder into a ready StreamingNemotronModels value. Control runs in a fixed
 * order: the geometry is read and validated first, because the mel front end is sized from it,
 * then the required models, the optional fused one and the tokenizer follow. The result is built
 * in a local object, so a throw at any step releases what was already loaded.
 */
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronModels.hpp"

#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

#include <string>

namespace velomir {
namespace fs = std::filesystem;
namespace names = ModelNames::NemotronStreaming;

// Built on the first call and shared afterwards, so the returned reference stays valid. The
// metadata and the fused model are left out because load copes without them.
const ModelNames::NameSet& StreamingNemotronModels::requiredFiles() {
    static const ModelNames::NameSet files{std::string(names::encoderInt8File), std::string(names::decoderFile),
                                           std::string(names::jointFile), std::string(names::tokenizerFile)};
    return files;
}

StreamingNemotronModels StreamingNemotronModels::load(const fs::path& folder, NemotronStreamingConfig config,
                                                      const coreml::MLModelConfiguration& configuration,
                                                      const AppLogger& logger) {
    StreamingNemotronModels models;
    std::error_code error;
    // The error_code overload answers false instead of throwing, so a path that cannot be examined
    // counts as absent and the caller's geometry stays.
    if (fs::exists(folder / names::metadataFile, error)) {
        config = NemotronStreamingConfig::load(folder / names::metadataFile);
        logger.info("Loaded config: " + config.describe());
    }
    // Nothing is sized from the geometry before it has been checked.
    config.validate();
    models.config = config;
    models.melExtractor.emplace(int(config.melFeatures));
    models.encoder = coreml::MLModel::load(folder / names::encoderInt8File, configuration);
    models.decoder = coreml::MLModel::load(folder / names::decoderFile, configuration);
    models.joint = coreml::MLModel::load(folder / names::jointFile, configuration);
    // The separate decoder and joint are loaded above even when this one is present; a null
    // decoderJoint is how a user of the set tells the cases apart.
    if (fs::exists(folder / names::decoderJointFile, error)) {
        models.decoderJoint = coreml::MLModel::load(folder / names::decoderJointFile, configuration);
        logger.info("Loaded fused decoder_joint (B1) \u2014 merged inner-loop path enabled");
    }
    models.tokenizer = std::make_shared<const Tokenizer>(folder / names::tokenizerFile);
    return models;
}

}  // namespace velomir
