/*
 * Turns token ids and two style vectors into audio by running seven models in a fixed chain.
 * Before a stage runs, its inputs are brought to the precision they are to be passed in, in most
 * places by asking the model itself through takesHalf. The durations from the second stage fix the
 * length of everything after it and are capped before the alignment runs. Cancellation is checked
 * between stages, and any failure throws, so a caller gets either a complete result or none.
 * Nothing is kept between calls.
 */
#include "Velomir/TTS/Kokoro/KokoroAneSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneTensors.hpp"

#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <string>

namespace velomir::KokoroAneSynthesizer {

namespace T = KokoroAneTensors;
using coreml::MLFeatureProvider;
using coreml::MLShape;
using Tensor = T::Tensor;
using Inputs = std::map<std::string, Tensor>;

namespace {

// One timed prediction; the time lands in the stage's field.
std::shared_ptr<MLFeatureProvider> runStage(KokoroAneStage stage, const coreml::MLModel& model, const Inputs& inputs,
                                            KokoroAneStageTimings& timings) {
    std::map<std::string, coreml::MLFeatureValue> features;
    for (const auto& [name, tensor] : inputs) features.emplace(name, coreml::MLFeatureValue(tensor));
    const coreml::MLDictionaryFeatureProvider provider(std::move(features));
    // Started after the inputs are wrapped, so the time covers the prediction alone, not the
    // copying between stages. The steady clock is not moved by changes to the system time.
    const auto started = std::chrono::steady_clock::now();
    try {
        auto outputs = model.asyncPrediction(provider, {});
        timings.of(stage) = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        return outputs;
    } catch (const foundation::CancellationError&) {
        // Passed on unchanged, ahead of the general handler, so that a cancelled run is not
        // reported as a failed stage.
        throw;
    } catch (const std::exception& error) {
        throw KokoroAneError::predictionFailed(std::string(rawValue(stage)), error.what());
    }
}

std::shared_ptr<coreml::MLMultiArray> outputArray(KokoroAneStage stage, const MLFeatureProvider& outputs,
                                                  const std::string& name) {
    // A missing output becomes an error that names the stage and the output, so callers can
    // dereference the returned pointer without a check.
    auto array = multiArrayOutput(outputs, name);
    if (!array)
        throw KokoroAneError::unexpectedOutputShape(std::string(rawValue(stage)), "MLMultiArray for '" + name + "'",
                                                    "nil");
    return array;
}

Tensor copyOutput(KokoroAneStage stage, const MLFeatureProvider& outputs, const std::string& name, bool half) {
    const auto array = outputArray(stage, outputs, name);
    // half describes what the receiving model takes, not what this stage produced; the shape is
    // taken over unchanged.
    return half ? T::float16Copy(array->shape(), *array) : T::float32Copy(array->shape(), *array);
}

// Whether the model takes `input` in 16 bits (the product's sets); the set made from the public
// export takes every input in 32 bits, as its graph hands its values on. A value goes to a stage in
// the precision that stage declares.
bool takesHalf(const coreml::MLModel& model, const std::string& input) {
    const auto& inputs = model.modelDescription().inputDescriptionsByName;
    const auto found = inputs.find(input);
    // An input the model does not list, or lists without an array constraint, is taken as 16 bits.
    if (found == inputs.end() || !found->second.multiArrayConstraint) return true;
    return found->second.multiArrayConstraint->dataType == coreml::MLMultiArrayDataType::float16;
}

void requireStyleLength(std::span<const float> style, const char* name) {
    // The tensors built from the styles have the fixed shape {1, 128}, so any other length has to
    // be refused before they are made.
    if (style.size() != 128)
        throw KokoroAneError::invalidVoicePack(std::string(name) + " must be length 128, got " +
                                               std::to_string(style.size()));
}

}  // namespace

DurationRounding durationRounding(KokoroAneVersion set) {
    // The choice shows only on exact halves: 2.5 becomes 2 for the onnx set and 3 for the others,
    // which changes the audio's length.
    return set == KokoroAneVersion::onnx ? DurationRounding::halvesToEven : DurationRounding::halvesAwayFromZero;
}

std::vector<std::int32_t> frameDurations(std::span<const float> durations, DurationRounding rounding) {
    // All values are checked before any is converted. A NaN would fail both comparisons in the
    // clamp below and reach the integer cast, where its result is undefined.
    for (const float value : durations)
        if (!std::isfinite(value)) throw KokoroAneError::nonFiniteModelOutput("postAlbert", "duration");
    std::vector<std::int32_t> frames;
    frames.reserve(durations.size());
    for (const float value : durations) {
        // std::nearbyint in the default rounding mode takes halves to even.
        const double rounded = rounding == DurationRounding::halvesToEven ? std::nearbyint(double(value))
                                                                          : std::round(double(value));
        // Each token gets at least one frame: 0.2 and -3 both give 1, 2.6 gives 3. The upper bound
        // is tested before the cast, so a huge value never reaches int32.
        frames.push_back(rounded > KokoroAneConstants::maxAcousticFrames ? KokoroAneConstants::maxAcousticFrames
                         : rounded <= 1                                 ? 1
                                                                        : std::int32_t(rounded));
    }
    return frames;
}

KokoroAneSynthesisResult synthesize(std::span<const std::int32_t> inputIds, std::span<const float> styleS,
                                    std::span<const float> styleTimbre, const KokoroAneStageModels& models,
                                    float speed, KokoroAneVersion set) {
    requireStyleLength(styleS, "style_s");
    requireStyleLength(styleTimbre, "style_timbre");
    // A run that is already cancelled ends here, before any tensor is built or model asked for.
    foundation::checkCancellation();

    const auto n = std::int64_t(inputIds.size());
    const std::vector<std::int32_t> ones(inputIds.size(), 1);
    const Tensor ids = T::int32Array({1, n}, inputIds);
    // All ones: the ids are passed at their exact length with no padding, so every position
    // counts.
    const Tensor mask = T::int32Array({1, n}, ones);
    // The styles are needed by several stages, so these tensors are built once and shared. style_s
    // goes to postAlbert and prosody, style_timbre to noise and vocoder.
    const Tensor styleHalf = T::float16Array({1, 128}, styleS);
    const Tensor timbre32 = T::float32Array({1, 128}, styleTimbre);
    const Tensor timbreHalf = T::float16Array({1, 128}, styleTimbre);
    const float speedValue[] = {speed};
    const Tensor speedHalf = T::float16Array({1}, speedValue);

    KokoroAneSynthesisResult result;
    auto& timings = result.timings;
    using S = KokoroAneStage;

    const auto albert = runStage(S::albert, *models(S::albert), {{"input_ids", ids}, {"attention_mask", mask}}, timings);
    // Fetched before the previous output is copied, because this model's declared inputs decide
    // the precision of the copy. The later stages follow the same order.
    const auto postAlbert = models(S::postAlbert);
    const Tensor bertDur = copyOutput(S::albert, *albert, "bert_dur", takesHalf(*postAlbert, "bert_dur"));
    foundation::checkCancellation();

    // The set made from the public export takes the durations' style and speed in 32 bits too.
    const Tensor durationStyle = takesHalf(*postAlbert, "style_s") ? styleHalf : T::float32Array({1, 128}, styleS);
    const Tensor durationSpeed = takesHalf(*postAlbert, "speed") ? speedHalf : T::float32Array({1}, speedValue);
    const auto post = runStage(S::postAlbert, *postAlbert,
                               {{"bert_dur", bertDur}, {"input_ids", ids}, {"style_s", durationStyle},
                                {"speed", durationSpeed}, {"attention_mask", mask}},
                               timings);
    // The rounding follows the model set, so the set passed in has to match the models supplied.
    const auto durations = frameDurations(T::floatValues(*outputArray(S::postAlbert, *post, "duration")), durationRounding(set));
    // The 0LL makes the sum 64-bit. Each duration may be as large as the cap, so many tokens
    // together could overflow an int32.
    const long long frames = std::accumulate(durations.begin(), durations.end(), 0LL);
    // The clamp per token does not bound the sum: two tokens at the cap already make twice the
    // cap. Checked here, an overlong input fails before the alignment and later stages run.
    if (frames > KokoroAneConstants::maxAcousticFrames)
        throw KokoroAneError::acousticFramesExceedCap(frames, KokoroAneConstants::maxAcousticFrames);
    const Tensor predDur = T::int32Array({1, std::int64_t(durations.size())}, durations);
    const auto alignment = models(S::alignment);
    // d and t_en are asked about one by one, since a model may declare a different precision for
    // each input.
    const Tensor d = copyOutput(S::postAlbert, *post, "d", takesHalf(*alignment, "d"));
    const Tensor tEn = copyOutput(S::postAlbert, *post, "t_en", takesHalf(*alignment, "t_en"));
    foundation::checkCancellation();

    const auto aligned = runStage(S::alignment, *alignment, {{"pred_dur", predDur}, {"d", d}, {"t_en", tEn}}, timings);
    const auto prosodyModel = models(S::prosody);
    const Tensor en = copyOutput(S::alignment, *aligned, "en", takesHalf(*prosodyModel, "en"));
    const Tensor prosodyStyle = takesHalf(*prosodyModel, "style_s") ? styleHalf : T::float32Array({1, 128}, styleS);
    foundation::checkCancellation();

    const auto prosody = runStage(S::prosody, *prosodyModel, {{"en", en}, {"style_s", prosodyStyle}}, timings);
    // F0 and N are held as the model's own arrays, because their precision for the vocoder is not
    // known until that model is fetched.
    const auto f0 = outputArray(S::prosody, *prosody, "F0");
    const auto noiseLevel = outputArray(S::prosody, *prosody, "N");
    foundation::checkCancellation();
    // The noise stage gets its inputs in 32 bits without being asked. The same copy serves the
    // vocoder if it takes 32 bits too.
    const Tensor f0Curve32 = T::float32Copy(f0->shape(), *f0);

    const auto noise = runStage(S::noise, *models(S::noise), {{"F0_curve", f0Curve32}, {"style_timbre", timbre32}},
                                timings);
    foundation::checkCancellation();
    const auto vocoder = models(S::vocoder);
    // Output and input names are passed separately: the first finds the array in the producing
    // stage, the second looks up the precision in the vocoder.
    const auto copyFor = [&](KokoroAneStage stage, const MLFeatureProvider& outputs, const std::string& output,
                             const std::string& input) { return copyOutput(stage, outputs, output, takesHalf(*vocoder, input)); };
    // Comes from the alignment stage, not the one just run, so aligned has to stay alive until
    // here.
    const Tensor asr = copyFor(S::alignment, *aligned, "asr", "asr");
    // Prosody's "F0" and "N" enter the vocoder as "F0_curve" and "N_pred", so the precision is
    // looked up under the input names.
    const Tensor f0Curve = takesHalf(*vocoder, "F0_curve") ? T::float16Copy(f0->shape(), *f0) : f0Curve32;
    const Tensor noiseCurve = takesHalf(*vocoder, "N_pred") ? T::float16Copy(noiseLevel->shape(), *noiseLevel)
                                                            : T::float32Copy(noiseLevel->shape(), *noiseLevel);
    const Tensor source0 = copyFor(S::noise, *noise, "x_source_0", "x_source_0");
    const Tensor source1 = copyFor(S::noise, *noise, "x_source_1", "x_source_1");
    const Tensor vocoderTimbre = takesHalf(*vocoder, "style_timbre") ? timbreHalf : timbre32;

    const auto vocoded = runStage(S::vocoder, *vocoder,
                                  {{"asr", asr}, {"F0_curve", f0Curve}, {"N_pred", noiseCurve}, {"x_source_0", source0},
                                   {"x_source_1", source1}, {"style_timbre", vocoderTimbre}},
                                  timings);
    foundation::checkCancellation();
    // The tail's input is always copied in 32 bits; its model is not asked.
    const Tensor xPre = copyOutput(S::vocoder, *vocoded, "x_pre", false);

    const auto tail = runStage(S::tail, *models(S::tail), {{"x_pre", xPre}}, timings);
    result.samples = T::floatValues(*outputArray(S::tail, *tail, "audio"));
    // The rate is a constant of the engine and is not read from the model's output.
    result.sampleRate = KokoroAneConstants::sampleRate;
    result.encoderTokens = int(inputIds.size());
    // The sum checked against the cap above, so it equals the total of predictedDurations. The
    // texts, modelTimings and usedFastVocoder keep their defaults here.
    result.acousticFrames = frames;
    result.inputIds.assign(inputIds.begin(), inputIds.end());
    result.predictedDurations = durations;
    return result;
}

}  // namespace velomir::KokoroAneSynthesizer
