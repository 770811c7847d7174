#pragma once
// One chunk of text to Supertonic-3 audio with four models the store holds:
//   duration predictor  "text_ids" i32 [1, 128], "text_mask" [1, 1, 128], "style_dp" -> "duration"
//   text encoder        "text_ids", "text_mask", "style_ttl" -> "text_emb"
//   vector estimator    "noisy_latent" [1, C, L], "text_emb", "style_ttl", "latent_mask" [1, 1, L],
//                       "text_mask", "current_step" [1], "total_step" [1] -> "denoised_latent"
//                       [1, C, L], run once per denoising step on its own output
//   vocoder             "latent" [1, C, T] -> "wav"
// The durations are divided by the speed (at least 0.05) and floored at 0.05 s; the latent is
// drawn for them (Supertonic3NoisyLatent), widened to the bucket length L and cropped back to T
// around the loop; the audio is cut to duration × sample rate. A plain value: copies share the
// store and the random source.
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3NoisyLatent.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3UnicodeProcessor.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3VoiceStyle.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLFeatureProvider;
class MLFeatureValue;
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class Supertonic3ModelStore;

struct Supertonic3ChunkAudio {
    std::vector<float> samples;
    float duration = 0;  // seconds
};

class Supertonic3Synthesizer {
public:
    Supertonic3Synthesizer(AppLogger logger, std::shared_ptr<Supertonic3ModelStore> store,
                           Supertonic3UnicodeProcessor processor, Supertonic3RandomBits random);

    // Throws Supertonic3Error: emptyText, unsupportedLanguage, notInitialized, invalidTensorShape
    // (stage "tensor" for inputs, "vector_estimator" for a denoised latent of the wrong size) and
    // inferenceFailed naming the stage (a failed prediction, a missing output, a negative step
    // count, non-finite durations, sizes past the 32-bit range).
    Supertonic3ChunkAudio synthesizeChunk(const std::string& text, const std::string& language,
                                          const Supertonic3VoiceStyle& style, int steps, float speed) const;

    // One input tensor; invalidTensorShape stage "tensor", expected the shape, got "len=<n> (...)"
    // when the values do not fill it.
    static std::shared_ptr<coreml::MLMultiArray> makeTensor(std::span<const float> values,
                                                            const std::vector<std::int64_t>& shape);
    static std::shared_ptr<coreml::MLMultiArray> makeTensor(std::span<const std::int32_t> values,
                                                            const std::vector<std::int64_t>& shape);
    // One prediction; inferenceFailed with the stage when it fails.
    static std::shared_ptr<coreml::MLFeatureProvider> predict(
        const std::string& stage, const coreml::MLModel& model,
        const std::map<std::string, std::shared_ptr<coreml::MLMultiArray>>& inputs);
    // The output as a float32 array of `shape`: itself when it already is one, else its values
    // rewritten; invalidTensorShape stage "vector_estimator", got "count=<n>", when the element
    // counts differ.
    static std::shared_ptr<coreml::MLMultiArray> ensureShape(const std::shared_ptr<coreml::MLMultiArray>& output,
                                                             const std::vector<std::int64_t>& shape);

    const AppLogger& logger() const noexcept { return logger_; }
    const std::shared_ptr<Supertonic3ModelStore>& store() const noexcept { return store_; }
    const Supertonic3UnicodeProcessor& processor() const noexcept { return processor_; }

private:
    AppLogger logger_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    Supertonic3UnicodeProcessor processor_;
    Supertonic3RandomBits random_;
};

}  // namespace velomir
