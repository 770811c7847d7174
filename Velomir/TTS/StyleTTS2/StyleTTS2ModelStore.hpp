#pragma once
// The StyleTTS2 model files and loaded models. The resource downloader makes the repository's
// files present (<models root>/styletts2: the eight default bundles, and on first need the BERT
// and diffusion-sampler bundles of the 64, 128 or 256 token bucket); the store loads them and
// hands them to the synthesizer. Each model runs on the compute units the table below gives it
// unless the caller chose cpuOnly, which keeps every model, buckets too, on the CPU:
//
//   text_encoder, duration_predictor, fused_f0n_har_source, decoder_upsample   cpuOnly
//   bert, fused_diffusion_sampler (and their buckets)                          all
//   ref_encoder                                                                cpuAndGPU
//   decoder_pre                                                                cpuAndNeuralEngine
//
// Calls are serialized on one mutex; downloads run outside it. Every call blocks.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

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

namespace StyleTTS2ResourceDownloader {

// <root>/styletts2 (root: `directory` or the default models root) once the eight default bundles
// are there, downloaded unless all are present. A failed download throws
// StyleTTS2Error::downloadFailed with its description.
std::filesystem::path ensureDefaultModels(const std::optional<std::filesystem::path>& directory,
                                          const DownloadProgressHandler& progress = {});
// The bucket's two bundles in `repoDirectory`, downloaded (variant "t<bucket>") when one is
// missing. noBucketAvailable for a size other than 64, 128 or 256; downloadFailed
// "bucket T=<bucket> — <why>".
void ensureBucketModels(int tokenBucket, const std::filesystem::path& repoDirectory);

}  // namespace StyleTTS2ResourceDownloader

class StyleTTS2ModelStore {
public:
    using ModelRef = std::shared_ptr<coreml::MLModel>;

    StyleTTS2ModelStore(std::optional<std::filesystem::path> directory, coreml::MLComputeUnits computeUnits);
    ~StyleTTS2ModelStore();

    // Downloads what is missing and loads the eight default models, unless the text encoder is
    // loaded. Throws the downloader's errors, modelFileNotFound and corruptedModel (models loaded
    // before a failure stay).
    void loadIfNeeded();

    // The default models; notInitialized when not loaded.
    ModelRef textEncoder();
    ModelRef bert();
    ModelRef refEncoder();
    ModelRef fusedDiffusionSampler();
    ModelRef durationPredictor();
    ModelRef fusedF0nHarSource();
    ModelRef decoderPre();
    ModelRef decoderUpsample();

    // Up to 57 tokens the default model; otherwise the first bucket of 64, 128, 256 that holds
    // the count, fetched and loaded on first need and kept. noBucketAvailable above 256;
    // notInitialized before loadIfNeeded set the repository folder.
    ModelRef bert(int tokenCount);
    ModelRef fusedDiffusionSampler(int tokenCount);
    // The bucket that holds the count; noBucketAvailable when none does.
    static int bucket(int tokenCount);
    void validateBucket(int tokenCount) const { bucket(tokenCount); }

    std::filesystem::path requireRepoDirectory();
    // Drops every model; the repository folder is kept.
    void unload();

    // The compute units a model file gets under the caller's choice.
    static coreml::MLComputeUnits computeUnits(const std::string& fileName, coreml::MLComputeUnits chosen);

private:
    ModelRef bucketModel(int tokenCount, bool sampler);
    ModelRef loadLocked(const std::filesystem::path& repository, const std::string& name) const;

    const AppLogger logger_{"StyleTTS2ModelStore"};
    const std::optional<std::filesystem::path> directory_;
    const coreml::MLComputeUnits computeUnits_;
    std::mutex mutex_;
    std::map<std::string, ModelRef> defaultModels_;  // by file name
    std::map<int, ModelRef> bucketBertModels_, bucketSamplerModels_;
    std::optional<std::filesystem::path> repoDirectory_;
};

}  // namespace velomir
