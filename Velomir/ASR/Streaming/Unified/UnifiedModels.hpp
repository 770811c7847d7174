#pragma once
// The Parakeet Unified model set of one recognizer, loaded from the repository's folder
// ("parakeet-unified-en-0.6b" in the model cache): the encoder of the recognizer's kind and
// precision, "parakeet_unified_decoder.mlmodelc", "parakeet_unified_joint_decision_single_step
// .mlmodelc" and "vocab.json". The prediction network and joint run on the CPU alone; an int8
// encoder asked for all compute units is loaded for CPU and Neural Engine instead (the GPU cannot
// run it), any other encoder with the configuration as given. A recognizer installs a set only
// once all of it has loaded.
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/UnifiedEncoderPrecision.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace coreml {
class MLModel;
}

namespace velomir {

class AppLogger;
class Tokenizer;
class UnifiedRnntDecoder;

struct UnifiedModels {
    std::shared_ptr<coreml::MLModel> encoder, decoder, jointDecision;
    std::shared_ptr<const Tokenizer> tokenizer;
    std::shared_ptr<UnifiedRnntDecoder> rnntDecoder;  // over decoder and jointDecision

    // Throws the first failure; a failed int8 encoder is first logged at error level with the
    // known cause of that failure on some chips.
    static UnifiedModels load(const std::filesystem::path& folder, const std::string& encoderFile,
                              UnifiedEncoderPrecision precision, const coreml::MLModelConfiguration& configuration,
                              const UnifiedConfig& config, const AppLogger& logger);

    // Makes sure `encoderFile` and the shared files are in "parakeet-unified-en-0.6b" below `to`
    // (the package's models folder when absent), downloading what is missing of the repository's
    // `variant`, and runs `load` on that folder under the model cache's load recovery. Throws the
    // download's, the load's and the recovery's errors.
    static void fetchAndLoad(const std::optional<std::filesystem::path>& to, std::optional<std::string> variant,
                             const std::string& encoderFile, DownloadProgressHandler progressHandler,
                             const std::function<void(const std::filesystem::path&)>& load);

    // The configuration the encoder of `precision` is loaded with.
    static coreml::MLModelConfiguration encoderConfiguration(UnifiedEncoderPrecision precision,
                                                             const coreml::MLModelConfiguration& configuration);
};

}  // namespace velomir
