/*
 * Maps a chunk size to its model repository and reads a complete model set from a folder. The
 * encoder, decoder, joint and vocabulary are loaded each time; the fused model is an extra that
 * needs both the environment switch and its file. Everything is gathered in a local set and
 * returned as a whole, so the caller never receives a partly loaded one.
 */
#include "Velomir/ASR/Streaming/StreamingEouModels.hpp"

#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

#include <cstdlib>
#include <string>

namespace velomir {
namespace fs = std::filesystem;

Repo StreamingEouModels::repo(StreamingChunkSize size) {
    switch (size) {
    case StreamingChunkSize::ms160: return Repo::parakeetEou160;
    case StreamingChunkSize::ms320: return Repo::parakeetEou320;
    case StreamingChunkSize::ms1280: return Repo::parakeetEou1280;
    }
    // Reached only by a value outside the three enumerators, which gets the ms160 repository.
    return Repo::parakeetEou160;
}

fs::path StreamingEouModels::defaultBaseFolder() {
    return MLModelConfigurationUtils::defaultModelsDirectory() / "parakeet-eou-streaming";
}

StreamingEouModels StreamingEouModels::load(const fs::path& folder, const coreml::MLModelConfiguration& configuration,
                                            const AppLogger& logger) {
    namespace names = ModelNames::ParakeetEOU;
    StreamingEouModels models;
    models.streamingEncoder = coreml::MLModel::load(folder / names::streamingEncoderFile, configuration);
    models.decoder = coreml::MLModel::load(folder / names::decoderFile, configuration);
    models.joint = coreml::MLModel::load(folder / names::jointDecisionFile, configuration);
    models.tokenizer = std::make_shared<const Tokenizer>(folder / names::vocabularyFile);

    // The temporary string lives until getenv returns, which is long enough because the pointer
    // kept is getenv's result, not the string's.
    const char* fusedOn = std::getenv(std::string(fusedSwitch).c_str());
    // The text is compared as a whole, so "01" or "true" leaves the fused model empty and logs
    // nothing.
    if (fusedOn && std::string_view(fusedOn) == "1") {
        std::error_code error;
        // With an error code, a lookup that fails counts as "not found" instead of throwing, so it
        // ends in the warning and the separate models are used.
        if (fs::exists(folder / fusedFile, error)) {
            models.fused = coreml::MLModel::load(folder / fusedFile, configuration);
            logger.info("ORVEL_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)");
        } else {
            logger.warning("ORVEL_EOU_FUSED=1 set but " + std::string(fusedFile) + " not found in " + folder.string() +
                           "; using reference decoder+joint path");
        }
    }
    return models;
}

}  // namespace velomir
