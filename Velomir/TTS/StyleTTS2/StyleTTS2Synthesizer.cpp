#include "Velomir/TTS/StyleTTS2/StyleTTS2Synthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Diffusion.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2GlueOps.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2ModelStore.hpp"

#include <map>
#include <stdexcept>

namespace velomir {

namespace C = StyleTTS2Constants;
namespace Glue = StyleTTS2GlueOps;
namespace Arrays = StyleTTS2MultiArray;
using ArrayRef = std::shared_ptr<coreml::MLMultiArray>;
using Inputs = std::vector<std::pair<std::string, ArrayRef>>;

namespace {

ArrayRef floats(std::span<const float> values, const coreml::MLShape& shape) { return Arrays::makeFloat32(values, shape); }

ArrayRef ints(std::span<const std::int32_t> values, const coreml::MLShape& shape) {
    return Arrays::makeInt32(values, shape);
}

std::int64_t size(std::size_t value) { return std::int64_t(value); }

// The whole number of rows an output's elements make at `columns` a row.
std::size_t rowsOf(const std::vector<float>& values, std::size_t columns, const std::string& stage) {
    if (columns == 0 || values.empty() || values.size() % columns != 0)
        throw StyleTTS2Error::inferenceFailed(stage, std::to_string(values.size()) + " values are no whole multiple of " +
                                                         std::to_string(columns));
    return values.size() / columns;
}

void requireCount(const std::vector<float>& values, std::size_t expected, const std::string& stage,
                  const std::string& what) {
    if (values.size() != expected)
        throw StyleTTS2Error::inferenceFailed(stage, what + " holds " + std::to_string(values.size()) +
                                                         " values, expected " + std::to_string(expected));
}

// The first listed output of a one-output stage.
std::vector<float> singleOutput(const coreml::MLModel& model, const coreml::MLFeatureProvider& result,
                                const std::string& stage) {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    if (outputs.empty()) throw StyleTTS2Error::inferenceFailed(stage, "no output value");
    const auto value = result.featureValue(outputs.begin()->first);
    if (!value || !value->multiArrayValue()) throw StyleTTS2Error::inferenceFailed(stage, "no output value");
    return Arrays::toFloats(*value->multiArrayValue());
}

}  // namespace

StyleTTS2Synthesizer::StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store) : store_(std::move(store)) {}

std::shared_ptr<coreml::MLFeatureProvider> StyleTTS2Synthesizer::predict(const coreml::MLModel& model,
                                                                         const Inputs& inputs, const std::string& stage) {
    std::map<std::string, coreml::MLFeatureValue> features;
    for (const auto& [name, array] : inputs) features.emplace(name, coreml::MLFeatureValue(array));
    const coreml::MLDictionaryFeatureProvider provider(std::move(features));
    try {
        return model.prediction(provider);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::inferenceFailed(stage, error.what());
    }
}

std::vector<ArrayRef> StyleTTS2Synthesizer::sortedOutputs(const coreml::MLModel& model,
                                                          const coreml::MLFeatureProvider& result, std::size_t count,
                                                          const std::string& stage) {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;  // ordered by name
    if (outputs.size() != count)
        throw StyleTTS2Error::inferenceFailed(stage, "expected " + std::to_string(count) + " outputs, got " +
                                                         std::to_string(outputs.size()));
    std::vector<ArrayRef> arrays;
    for (const auto& [name, description] : outputs) {
        const auto value = result.featureValue(name);
        if (!value || !value->multiArrayValue()) throw StyleTTS2Error::inferenceFailed(stage, "missing output value(s)");
        arrays.push_back(value->multiArrayValue());
    }
    return arrays;
}

std::vector<float> StyleTTS2Synthesizer::synthesize(std::span<const std::int32_t> tokens, std::span<const float> refMel,
                                                    int refFrames, std::uint64_t seed, float alpha, float beta) const {
    const std::size_t n = tokens.size();
    if (n == 0) throw std::invalid_argument("StyleTTS2 synthesis needs at least one token id");
    if (refFrames <= 0 || refMel.size() != std::size_t(C::nMels) * std::size_t(refFrames))
        throw std::invalid_argument("StyleTTS2 reference mel must hold 80 x refFrames values");
    const std::size_t bucket = std::size_t(StyleTTS2ModelStore::bucket(int(n)));
    const std::int64_t tokenAxis = size(n);

    // 1. Text encoder: t_en [C_t, n].
    const std::vector<float> textMask(n, 0.0f);
    const std::int32_t length = std::int32_t(n);
    const auto textEncoder = store_->textEncoder();
    const auto encoded = predict(*textEncoder,
                                 {{"tokens", ints(tokens, {1, tokenAxis})},
                                  {"input_lengths", ints(std::span(&length, 1), {1})},
                                  {"text_mask", floats(textMask, {1, tokenAxis})}},
                                 "text_encoder");
    const auto tEn = singleOutput(*textEncoder, *encoded, "text_encoder");
    const std::size_t textChannels = rowsOf(tEn, n, "text_encoder");

    // 2. BERT at the bucket's length: hidden states [B, D] and d_en cut to [C, n].
    std::vector<std::int32_t> paddedTokens(tokens.begin(), tokens.end());
    paddedTokens.resize(bucket, 0);
    std::vector<std::int32_t> attention(bucket, 0);
    std::fill_n(attention.begin(), n, 1);
    const auto bert = store_->bert(int(n));
    const auto bertResult = predict(*bert,
                                    {{"tokens", ints(paddedTokens, {1, size(bucket)})},
                                     {"attention_mask", ints(attention, {1, size(bucket)})}},
                                    "bert");
    const auto bertOutputs = sortedOutputs(*bert, *bertResult, 2, "bert");
    const auto hidden = Arrays::toFloats(*bertOutputs[0]);
    const std::size_t hiddenSize = rowsOf(hidden, bucket, "bert");
    const auto dEnShape = Arrays::shape(*bertOutputs[1]);
    if (dEnShape.size() != 3 || dEnShape[2] != size(bucket))
        throw StyleTTS2Error::invalidTensorShape("bert.d_en", "[1, C, " + std::to_string(bucket) + "]",
                                                 coreml::shapeText(dEnShape));
    const auto dEnFull = Arrays::toFloats(*bertOutputs[1]);
    const std::size_t channels = rowsOf(dEnFull, bucket, "bert");
    std::vector<float> dEn(channels * n);
    for (std::size_t c = 0; c < channels; ++c)
        std::copy_n(dEnFull.begin() + std::ptrdiff_t(c * bucket), n, dEn.begin() + std::ptrdiff_t(c * n));

    // 3. Reference style.
    const auto refEncoder = store_->refEncoder();
    const auto reference = singleOutput(
        *refEncoder, *predict(*refEncoder, {{"mel", floats(refMel, {1, 1, C::nMels, refFrames})}}, "ref_encoder"),
        "ref_encoder");
    requireCount(reference, C::styleDim, "ref_encoder", "the reference style");

    // 4. Predicted style from seeded noise.
    StyleTTS2NoiseSource noise(seed);
    const auto noiseInit = noise.gaussian(C::styleDim);
    const auto noisesAux = noise.gaussian(4 * C::styleDim);
    const auto sampler = store_->fusedDiffusionSampler(int(n));
    const auto predicted = singleOutput(
        *sampler,
        *predict(*sampler,
                 {{"noise_init", floats(noiseInit, {1, 1, C::styleDim})},
                  {"noises_aux", floats(noisesAux, {4, 1, 1, C::styleDim})},
                  {"embedding", floats(hidden, {1, size(bucket), size(hiddenSize)})},
                  {"features", floats(reference, {1, C::styleDim})}},
                 "fused_diffusion_sampler"),
        "fused_diffusion_sampler");
    requireCount(predicted, C::styleDim, "fused_diffusion_sampler", "the predicted style");

    // 5. Styles mixed; durations.
    const auto style = Glue::mixStyle(predicted, reference, alpha, beta);
    const auto durationPredictor = store_->durationPredictor();
    const auto durationResult = predict(*durationPredictor,
                                        {{"d_en", floats(dEn, {1, size(channels), tokenAxis})},
                                         {"s", floats(style.prosodic, {1, C::styleHalfDim})},
                                         {"text_mask", floats(textMask, {1, tokenAxis})}},
                                        "duration_predictor");
    const auto durationOutputs = sortedOutputs(*durationPredictor, *durationResult, 2, "duration_predictor");
    const auto prosody = Arrays::toFloats(*durationOutputs[0]);
    if (rowsOf(prosody, 1, "duration_predictor") % n != 0)
        throw StyleTTS2Error::inferenceFailed("duration_predictor", "prosody features are no whole rows of tokens");
    const std::size_t prosodyChannels = prosody.size() / n;
    const auto durations = Glue::durations(*durationOutputs[1]);
    if (durations.size() != n)
        throw StyleTTS2Error::inferenceFailed("duration_predictor", "durations for " + std::to_string(durations.size()) +
                                                                        " tokens, expected " + std::to_string(n));

    // 6. Tokens spread over frames, shifted one frame.
    const auto aligned = Glue::alignment(durations);
    const auto frames = std::size_t(aligned.frames);
    logger_.info("StyleTTS2 alignment: " + std::to_string(n) + " tokens \u2192 " + std::to_string(frames) + " frames");
    const auto en = Glue::shiftFramesRight(
        Glue::matmul(Glue::transpose(prosody, n, prosodyChannels), prosodyChannels, n, aligned.matrix, frames),
        prosodyChannels, frames);
    const auto asr = Glue::shiftFramesRight(Glue::matmul(tEn, textChannels, n, aligned.matrix, frames), textChannels,
                                            frames);

    // 7. F0, noise and harmonic source.
    const auto f0nHarSource = store_->fusedF0nHarSource();
    const auto f0nResult = predict(*f0nHarSource,
                                   {{"en", floats(en, {1, size(prosodyChannels), size(frames)})},
                                    {"s", floats(style.prosodic, {1, C::styleHalfDim})}},
                                   "fused_f0n_har_source");
    const auto f0nOutputs = sortedOutputs(*f0nHarSource, *f0nResult, 3, "fused_f0n_har_source");
    const auto f0 = Arrays::toFloats(*f0nOutputs[0]);
    const auto noiseCurve = Arrays::toFloats(*f0nOutputs[1]);
    const auto harmonic = Arrays::toFloats(*f0nOutputs[2]);

    // 8. Decoder front and upsampling decoder.
    const auto decoderPre = store_->decoderPre();
    const auto x = singleOutput(*decoderPre,
                                *predict(*decoderPre,
                                         {{"asr", floats(asr, {1, size(textChannels), size(frames)})},
                                          {"f0_pred", floats(f0, {1, size(f0.size())})},
                                          {"n_pred", floats(noiseCurve, {1, size(noiseCurve.size())})},
                                          {"ref", floats(style.acoustic, {1, C::styleHalfDim})}},
                                         "decoder_pre"),
                                "decoder_pre");
    requireCount(x, 512 * 2 * frames, "decoder_pre", "x");
    const auto decoderUpsample = store_->decoderUpsample();
    auto samples = singleOutput(*decoderUpsample,
                                *predict(*decoderUpsample,
                                         {{"x_pre", floats(x, {1, 512, size(2 * frames)})},
                                          {"ref", floats(style.acoustic, {1, C::styleHalfDim})},
                                          {"har_source", floats(harmonic, {1, 1, size(harmonic.size())})}},
                                         "decoder_upsample"),
                                "decoder_upsample");
    samples.resize(samples.size() > std::size_t(C::tailTrimSamples) ? samples.size() - std::size_t(C::tailTrimSamples) : 0);
    return samples;
}

}  // namespace velomir
