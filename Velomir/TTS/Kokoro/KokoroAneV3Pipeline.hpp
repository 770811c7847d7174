#pragma once
// The ANE-v3 Kokoro model set: token ids, a 256-value style (timbre 0 to 127, prosody 128 to 255)
// and a speed to 24 kHz audio, 600 samples per acoustic frame. The text encoder and the decoder's
// front part come as fixed-size buckets: an utterance is padded (with masks) into the smallest
// that fits and the outputs trimmed back; one longer than every bucket takes the flexible base
// encoder, and past every decoder bucket the noise, vocoder and tail stages. On the fast path the
// harmonic source is computed on the CPU (KokoroAneV3NativeSource) and a source generator turns
// the decoder's features into audio. Every prediction is timed under its model key
// ("Albert_32", "PostAlbert", "Decoder_120", "SourceGenerator", ...), the CPU source as
// "NativeSource".
//
// Loading takes three folders (base: the seven stage models; fast: native-source.json, the text
// encoder buckets "KokoroAlbert_<n>" and the source generator; decoder: "KokoroDecoderPre_<n>"),
// discovers the buckets from the names, and loads each model from its compiled bundle, or
// compiles its package once and installs the bundle beside it by one move of a complete staging
// copy (<name>.mlmodelc.<UUID>), removing the staging copy and the compiler's folder afterwards.
// The fields never change after construction; synthesize runs one call at a time (a lock) and
// checks the caller's cancellation before every prediction.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3NativeSource.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace coreml {
class MLModel;
class MLFeatureProvider;
}  // namespace coreml

namespace velomir {

class KokoroAneV3Pipeline {
public:
    using Models = std::map<std::string, std::shared_ptr<coreml::MLModel>>;
    using Tensor = std::shared_ptr<coreml::MLMultiArray>;
    using Timings = std::map<std::string, double>;  // milliseconds by stage

    struct Result {
        std::vector<float> samples;  // 600 per frame, all finite
        long long acousticFrames = 0;
        std::vector<std::int32_t> predictedDurations;  // one per token, each at least 1
        Timings timings;
        bool usedFastVocoder = false;
    };

    static constexpr int samplesPerFrame = 600;
    static constexpr int maximumFrames = 2000;

    // Loads the set (see above). Errors: the native source's, the listing's,
    // KokoroAneV3Error::missingModel("Static buckets") when either kind has none, missingModel
    // with the file name of a model in neither form, and the compiler's, the file system's and
    // the loader's unchanged.
    KokoroAneV3Pipeline(const std::filesystem::path& baseDirectory, const std::filesystem::path& fastDirectory,
                        const std::filesystem::path& decoderDirectory);
    // A pipeline of models already loaded (keys as above), with its buckets in ascending order.
    KokoroAneV3Pipeline(Models models, std::vector<int> albertBuckets, std::vector<int> decoderBuckets,
                        KokoroAneV3NativeSource source);
    ~KokoroAneV3Pipeline();

    const std::vector<int>& albertBuckets() const noexcept { return albertBuckets_; }
    const std::vector<int>& decoderBuckets() const noexcept { return decoderBuckets_; }

    // 2 to 512 ids of 0 to 177, 256 finite style values and a speed from 2^-24 to 65504, else
    // invalidInput("Expected 2...512 valid tokens, finite 256-value style and positive speed")
    // before anything runs. Other failures: invalidInput ("Invalid predicted durations", "Audio
    // exceeds 2000-frame limit", "Invalid audio output", "Invalid model output: <name>" for an
    // output of another size than the run needs, "Invalid resize shape"), missingOutput(<name>),
    // missingModel(<key>), the cancellation error and Core ML's errors.
    Result synthesize(std::span<const std::int32_t> inputIds, std::span<const float> style, float speed);

    // The ascending sizes of the bundles or packages "<prefix><n>" in `folder`, each once; other
    // names are skipped. Throws the file system's error when the folder cannot be listed.
    static std::vector<int> scanBuckets(const std::filesystem::path& folder, std::string_view prefix);
    static std::shared_ptr<coreml::MLModel> loadModel(const std::filesystem::path& folder, const std::string& name,
                                                      coreml::MLComputeUnits computeUnits,
                                                      bool allowLowPrecisionAccumulationOnGPU);
    // A float16 [1, L] or [1, C, L] array cut or zero-padded along its last axis to n ≥ 1;
    // invalidInput("Invalid resize shape") for anything else.
    static Tensor resizeLastAxis(const coreml::MLMultiArray& array, std::int64_t length);

private:
    struct LoadedSet;
    explicit KokoroAneV3Pipeline(LoadedSet set);
    std::shared_ptr<coreml::MLFeatureProvider> predict(const std::string& key, std::map<std::string, Tensor> inputs,
                                                       Timings& timings) const;
    Result run(std::span<const std::int32_t> inputIds, std::span<const float> style, float speed) const;

    Models models_;
    std::vector<int> albertBuckets_;
    std::vector<int> decoderBuckets_;
    KokoroAneV3NativeSource source_;
    mutable std::mutex lock_;
};

}  // namespace velomir
