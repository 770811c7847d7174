#pragma once
// One StyleTTS2 utterance: token ids (pad id first) and a reference mel in, 24 kHz mono samples
// out, through eight model stages. The text encoder and BERT read the tokens (BERT and the
// diffusion sampler at a fixed length of 57 tokens or a bucket of 64, 128 or 256, filled with
// zero ids and mask entries); the reference encoder turns the mel into a style; the diffusion
// sampler predicts a style from seeded noise (256 values of "noise_init", then 4 x 256 of
// "noises_aux", one source per call, so a seed always gives the same noise); the two styles are
// mixed (alpha for the acoustic half, beta for the prosodic half); the duration predictor gives
// each token a whole number of frames; prosody and text features are spread over the frames and
// shifted one frame; F0, noise and harmonic source, the decoder front and the upsampling decoder
// follow, and the last 50 samples are cut. Multi-output stages take their outputs in ascending
// name order. Outputs are read through their strides and their sizes checked against each
// stage's contract, so a model that breaks one ends the call with inferenceFailed rather than a
// read past an array. Keeps no state between calls; every call blocks.
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLFeatureProvider;
class MLModel;
}  // namespace coreml

namespace velomir {

class StyleTTS2ModelStore;

class StyleTTS2Synthesizer {
public:
    explicit StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store);

    // Throws StyleTTS2Error: noBucketAvailable (more than 256 tokens, before any model runs),
    // inferenceFailed (a prediction's failure, a missing output, an output count or size off the
    // stage's contract), invalidTensorShape ("bert.d_en", "duration_logits"), the store's errors;
    // std::invalid_argument for no tokens or a mel that is not 80 x refFrames.
    std::vector<float> synthesize(std::span<const std::int32_t> tokens, std::span<const float> refMel, int refFrames,
                                  std::uint64_t seed, float alpha, float beta) const;

    // One prediction with the stage's name on every failure.
    static std::shared_ptr<coreml::MLFeatureProvider> predict(
        const coreml::MLModel& model, const std::vector<std::pair<std::string, std::shared_ptr<coreml::MLMultiArray>>>& inputs,
        const std::string& stage);
    // The multi-arrays of a stage's outputs in ascending name order; exactly `count` of them.
    static std::vector<std::shared_ptr<coreml::MLMultiArray>> sortedOutputs(const coreml::MLModel& model,
                                                                            const coreml::MLFeatureProvider& result,
                                                                            std::size_t count, const std::string& stage);

private:
    const AppLogger logger_{"StyleTTS2Synthesizer"};
    std::shared_ptr<StyleTTS2ModelStore> store_;
};

}  // namespace velomir
