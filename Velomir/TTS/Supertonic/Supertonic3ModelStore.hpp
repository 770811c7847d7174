#pragma once
// The Supertonic-3 models of one initialized manager: makes the repository present, reads its
// tts.json, loads the text encoder, duration predictor and vocoder (and the single vector
// estimator of the dynamic options), and loads each Neural Engine bucket's vector estimator on
// its first use. Its public calls take its lock for their whole length; the predictions run
// outside it, on the models it hands out.
//
//   option            vector estimator                                          compute units
//   dynamic(q)        VectorEstimatorVariants/VectorEstimator_<q>.mlmodelc       CPU only, else CPU and GPU
//   aneBucketed(q)    VectorEstimatorVariants/VectorEstimator_L<b>_<q>.mlmodelc  CPU only, else CPU and NE
//   fp16Dynamic       VectorEstimator.mlmodelc                                   the store's own
// with the buckets b = 128, 256, 512 (the smallest that holds the latent).
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Config.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Options.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace coreml {
class MLModel;
}

namespace velomir {

class Supertonic3ModelStore {
public:
    using Model = std::shared_ptr<coreml::MLModel>;

    // The vector estimator to run and the latent length it takes (≥ the one asked for).
    struct VectorEstimatorChoice {
        Model model;
        std::int64_t latentLength = 0;
    };

    Supertonic3ModelStore(std::optional<std::filesystem::path> directory, coreml::MLComputeUnits computeUnits,
                          Supertonic3VectorEstimator vectorEstimator);

    // Downloads what is missing, reads tts.json (a file that does not decode leaves the
    // defaults, with a warning) and loads the models; nothing when already loaded. Throws the
    // downloader's errors and Supertonic3Error.modelFileNotFound / corruptedModel.
    void loadIfNeeded();

    // The loaded models; Supertonic3Error.notInitialized when absent.
    Model textEncoder() const;
    Model durationPredictor() const;
    Model vocoder() const;
    // For the dynamic options their one model and `latentLength`; for the buckets the smallest
    // bucket's model (loaded now when it is the first use), or inferenceFailed past 512.
    VectorEstimatorChoice vectorEstimator(std::int64_t latentLength);

    std::filesystem::path repositoryDirectory() const;
    std::filesystem::path unicodeIndexerURL() const;
    std::optional<std::filesystem::path> repoDirectory() const;
    Supertonic3Config config() const;
    coreml::MLComputeUnits computeUnits() const noexcept { return computeUnits_; }
    const Supertonic3VectorEstimator& vectorEstimatorOption() const noexcept { return option_; }
    const AppLogger& logger() const noexcept { return logger_; }

    // Releases every model; the repository folder and the configuration stay.
    void unload();

    // Loads folder/name; modelFileNotFound when nothing is there, corruptedModel when Core ML
    // cannot load it. Logs "Loaded <name>".
    Model loadModel(const std::filesystem::path& folder, const std::string& name,
                    const coreml::MLModelConfiguration& configuration) const;

private:
    // The units of the vector estimator of the option: CPU only stays CPU only.
    coreml::MLComputeUnits vectorEstimatorUnits() const;

    AppLogger logger_{"Supertonic3ModelStore"};
    std::optional<std::filesystem::path> directory_;
    coreml::MLComputeUnits computeUnits_;
    Supertonic3VectorEstimator option_;
    mutable std::mutex lock_;
    std::optional<std::filesystem::path> repoDirectory_;
    Model textEncoderModel_, durationPredictorModel_, vocoderModel_, vectorEstimatorModel_;
    std::map<std::int64_t, Model> bucketModels_;
    Supertonic3Config config_;
};

}  // namespace velomir
