/*
 * Turns samples into token ids and text by chaining mel extraction, one encoder call and a decoder
 * loop that runs token by token. Both entry points work under the lock, check the decoding and
 * pass each window to decodeWindow, which calls encode and then decode; the long form merges the
 * windows' tokens before making text of them. The lock covers the mel extractor and the step
 * count, which successive calls share. encode and decode take no lock themselves and keep their
 * state in locals, so the key and value caches live for one decode and nothing carries over from
 * one window to the next.
 */
#include "Velomir/ASR/Offline/Cohere/CoherePipeline.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/Offline/Cohere/CohereAsrError.hpp"
#include "Velomir/ASR/Offline/LongClipWindows.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using Clock = std::chrono::steady_clock;

// Written into both masks at positions the decoder is to ignore; 0 leaves a position open. The
// masks share the caches' element type, which may be Float16, so the value has to stay within that
// type's finite range, which ends at -65504.
constexpr double kMaskedOut = -10000;
constexpr int kCohereMergeSearchWindow = 32;
// A shared run shorter than this does not join two windows. A very short run can match by chance,
// and joining there would drop words.
constexpr int kCohereMergeMinOverlap = 4;


// The element type of the decoder's "k_cache_0", Float16 when it declares none.
MLMultiArrayDataType cacheType(const coreml::MLModel& decoder) {
    const auto& inputs = decoder.modelDescription().inputDescriptionsByName;
    const auto cache = inputs.find("k_cache_0");
    // An input that is absent, is no multi-array or has no constraint gives no type to read. The
    // type chosen here goes to the caches and both masks alike.
    if (cache == inputs.end() || cache->second.type != coreml::MLFeatureType::multiArray ||
        !cache->second.multiArrayConstraint)
        return MLMultiArrayDataType::float16;
    return cache->second.multiArrayConstraint->dataType;
}

// A fresh array of `type` holding `value` everywhere.
std::shared_ptr<MLMultiArray> filled(coreml::MLShape shape, MLMultiArrayDataType type, double value) {
    auto array = MLMultiArray::make(std::move(shape), type);
    // Zero is all zero bits in the floating-point types, so one memset fills an array without
    // gaps. Any other value, or an array whose strides leave gaps, is written element by element
    // below.
    if (value == 0 && array->isDense()) {
        std::memset(array->dataPointer(), 0, array->byteLength());
        return array;
    }
    for (std::size_t k = 0; k < array->count(); ++k) array->setValue(k, value);
    return array;
}

// The greedy choice. The strict comparison gives a tie to the lowest id and passes over NaN; when
// no score is above minus infinity the answer is id 0.
std::int64_t firstLargest(const std::vector<float>& scores) {
    float best = -std::numeric_limits<float>::infinity();
    std::int64_t index = 0;
    for (std::size_t k = 0; k < scores.size(); ++k)
        if (scores[k] > best) best = scores[k], index = std::int64_t(k);
    return index;
}

}  // namespace

void CoherePipeline::Decoding::validate() const {
    if (const auto problem = unknownCase("language", language)) throw CohereAsrError::invalidInput(*problem);
    // The prompt has ten tokens and the step budget is ten plus maxNewTokens, so -10 is the value
    // at which the budget reaches zero.
    if (const auto problem = belowLowest("maxNewTokens", maxNewTokens, -10)) throw CohereAsrError::invalidInput(*problem);
    if (!(repetitionPenalty > 0 && std::isfinite(repetitionPenalty)))  // NaN fails both
        throw CohereAsrError::invalidInput(
            fieldOutOfRange("repetitionPenalty", "a finite number above 0", double(repetitionPenalty)));
}

std::string CoherePipeline::Decoding::describe() const {
    return ConfigFields()
        .add("language", language)
        .add("maxNewTokens", maxNewTokens)
        .add("repetitionPenalty", repetitionPenalty)
        .add("noRepeatNgramSize", noRepeatNgramSize)
        .text();
}

CoherePipeline::CoherePipeline(CohereMelFeatures melExtractor) : melExtractor_(std::move(melExtractor)) {
    // Reads the member because the parameter has already been moved from. More than 128 channels
    // are accepted, and encode then uses the first 128.
    if (melExtractor_.config().nMels < CohereAsrConfig::melBins)
        throw CohereAsrError::invalidInput("the front end has " + std::to_string(melExtractor_.config().nMels) +
                                           " mel channels; the encoder takes 128");
}

// Scales the valid feature frames to encoder frames, rounding up so that a partly filled frame
// still counts. For 100 of 3500 frames at capacity 438 that is 43800 / 3500 = 12.5, so 13, or 10
// if the encoder gave only 10 frames. The 64-bit product keeps large frame counts from overflowing
// int, and the floor of 1 leaves the decoder at least one frame to attend to.
int CoherePipeline::encoderLength(int validFrames, int encoderFrames, int featureFrames, int encoderFrameCapacity) {
    const double scaled = std::ceil(double(std::int64_t(validFrames) * encoderFrameCapacity) / double(featureFrames));
    return std::max(1, int(std::min<double>(encoderFrames, scaled)));
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribe(std::span<const float> audio,
                                                               const LoadedModels& models, const Decoding& decoding) {
    std::lock_guard lock(mutex_);
    decoding.validate();
    // Started after the lock is held, so time spent waiting for another call is not counted. The
    // total also takes in mel extraction and detokenizing, which the encoder and decoder times
    // leave out.
    const auto start = Clock::now();
    TranscriptionResult result;
    result.tokenIds = decodeWindow(audio, models, decoding, result.encoderSeconds, result.decoderSeconds);
    result.text = detokenize(result.tokenIds, models.vocabulary);
    result.totalSeconds = foundation::secondsSince(start);
    return result;
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribeLong(std::span<const float> audio,
                                                                   const LoadedModels& models,
                                                                   const Decoding& decoding) {
    // Has to come before the lock: transcribe takes the same mutex, and a std::mutex must not be
    // locked twice by one thread.
    if (audio.size() <= std::size_t(CohereAsrConfig::maxSamples)) return transcribe(audio, models, decoding);
    std::lock_guard lock(mutex_);
    decoding.validate();
    const auto start = Clock::now();
    TranscriptionResult result;
    // A 70 s clip gives windows starting at 0, 30 and 60 s. Each is decoded afresh from the
    // prompt, and an error in one of them ends the whole call without a partial result.
    for (const auto& window : clipWindows(audio.size(), CohereAsrConfig::maxSamples, CohereAsrConfig::strideSamples)) {
        // A last window inside the overlap of the one before adds nothing of its own.
        if (window.start > 0 && window.end - window.start <= std::size_t(CohereAsrConfig::overlapSamples)) break;
        const auto tokens = decodeWindow(audio.subspan(window.start, window.end - window.start), models, decoding,
                                         result.encoderSeconds, result.decoderSeconds);
        result.tokenIds = mergeTokens(result.tokenIds, tokens, kCohereMergeSearchWindow, kCohereMergeMinOverlap);
    }
    // Made from the merged ids, not window by window, so a character whose byte pieces fall on
    // both sides of a join is still decoded as one.
    result.text = detokenize(result.tokenIds, models.vocabulary);
    result.totalSeconds = foundation::secondsSince(start);
    return result;
}

// Adds its times to the two counters instead of setting them, so a long clip reports the sum over
// its windows. lastDecoderSteps_ is started again by each decode and ends up holding the last
// window's count.
std::vector<std::int64_t> CoherePipeline::decodeWindow(std::span<const float> audio, const LoadedModels& models,
                                                       const Decoding& decoding, double& encoderSeconds,
                                                       double& decoderSeconds) {
    auto features = melExtractor_.compute(audio);
    // transcribe passes its clip uncut; the limit to the first 35 s is applied here, by trimming
    // the frames.
    auto fitted = CohereMelFeatures::padOrTrim(std::move(features.mel), features.validFrames, CohereAsrConfig::featureFrames);
    if (fitted.validFrames < 1) throw CohereAsrError::invalidInput("Audio too short to extract mel features");
    const auto encodeStart = Clock::now();
    const auto [states, length] = encode(fitted.mel, fitted.validFrames, *models.encoder);
    encoderSeconds += foundation::secondsSince(encodeStart);
    // The greatest id the scores must reach.
    std::size_t vocabularyIds = 0;
    // Ids 0 to 41 give 42. Negative ids are skipped, since the cast to std::size_t would turn them
    // into huge numbers. An empty vocabulary gives 0, which any logits satisfy.
    for (const auto& [id, piece] : models.vocabulary)
        if (id >= 0) vocabularyIds = std::max(vocabularyIds, std::size_t(id) + 1);
    const auto decodeStart = Clock::now();
    auto tokens = decode(states, length, decoding, *models.decoder, usesFixedAttentionMask(models.decoderVariant),
                         vocabularyIds, &lastDecoderSteps_);
    decoderSeconds += foundation::secondsSince(decodeStart);
    return tokens;
}

std::pair<std::shared_ptr<MLMultiArray>, int> CoherePipeline::encode(const std::vector<std::vector<float>>& mel,
                                                                     int validFrames, const coreml::MLModel& encoder) {
    constexpr auto frames = std::size_t(CohereAsrConfig::featureFrames);
    // Checked before the copy below, which reads exactly 128 rows of 3500 values. Further rows or
    // frames are ignored.
    if (mel.size() < std::size_t(CohereAsrConfig::melBins) ||
        std::any_of(mel.begin(), mel.begin() + CohereAsrConfig::melBins, [](const auto& row) { return row.size() < frames; }))
        throw CohereAsrError::invalidInput("the encoder takes 128 mel rows of 3500 frames");
    auto features = MLMultiArray::make({1, CohereAsrConfig::melBins, CohereAsrConfig::featureFrames}, MLMultiArrayDataType::float32);
    float* values = features->data<float>();
    // Channels lie one after another, 3500 values each, so channel 2 starts at value 7000.
    for (std::size_t c = 0; c < std::size_t(CohereAsrConfig::melBins); ++c)
        std::copy_n(mel[c].begin(), frames, values + c * frames);
    const auto result = encoder.prediction(coreml::MLDictionaryFeatureProvider(
        {{"input_features", coreml::MLFeatureValue(features)},
         {"feature_length", coreml::MLFeatureValue(int32Scalar(std::int32_t(validFrames)))}}));
    auto states = multiArrayOutput(*result, "hidden_states");
    if (!states) throw CohereAsrError::encodingFailed("Encoder output missing 'hidden_states'");
    // Two dimensions are enough for the reads made here and in decode, which take the frame count
    // from shape()[1].
    if (states->shape().size() < 2)
        throw CohereAsrError::encodingFailed("Encoder output 'hidden_states' has " +
                                             std::to_string(states->shape().size()) + " dimensions, not [1, T, D]");
    const auto encoderFrames = int(std::min<std::int64_t>(states->shape()[1], std::numeric_limits<int>::max()));
    return {states, encoderLength(validFrames, encoderFrames, CohereAsrConfig::featureFrames, CohereAsrConfig::encoderFrameCapacity)};
}

std::vector<std::int64_t> CoherePipeline::decode(const std::shared_ptr<MLMultiArray>& encoderHiddenStates,
                                                 int encoderLength, const Decoding& decoding,
                                                 const coreml::MLModel& decoder, bool fixedAttentionMask,
                                                 std::size_t vocabularyIds, int* decoderSteps) {
    // Checked again because decode is public and can be called without going through transcribe.
    decoding.validate();
    if (decoderSteps) *decoderSteps = 0;
    const auto type = cacheType(decoder);
    const std::int64_t positions = CohereAsrConfig::maxSequenceLength;
    const coreml::MLShape cacheShape = {1, CohereAsrConfig::decoderHeads, positions, CohereAsrConfig::headDim};
    std::vector<std::shared_ptr<MLMultiArray>> keys, values;
    // The first call needs caches too, so every layer starts with zeros over all 108 positions.
    for (int layer = 0; layer < CohereAsrConfig::decoderLayers; ++layer) {
        keys.push_back(filled(cacheShape, type, 0));
        values.push_back(filled(cacheShape, type, 0));
    }
    const std::int64_t frames = encoderHiddenStates->shape()[1];
    auto crossMask = filled({1, 1, 1, frames}, type, 0);
    // Opens the frames that hold audio and masks the rest. The clamp keeps a length outside 0 to
    // frames from giving an index outside the array.
    for (std::int64_t t = std::clamp<std::int64_t>(encoderLength, 0, frames); t < frames; ++t)
        crossMask->setValue(std::size_t(t), kMaskedOut);

    const auto prompt = CohereAsrConfig::prompt(decoding.language);
    const std::int64_t promptLength = std::int64_t(prompt.size());
    // Counts decoder calls, prompt included. With maxNewTokens 200 it is min(210, 108) = 108. The
    // 64-bit sum cannot overflow even for the largest int.
    const std::int64_t steps = std::min<std::int64_t>(promptLength + decoding.maxNewTokens, positions);
    std::vector<std::int64_t> history, generated;
    // The loop below has no condition of its own and leaves on step + 1 == steps, which a budget
    // of 0 would never meet.
    if (steps <= 0) return generated;
    std::int64_t token = prompt[0];
    for (std::int64_t step = 0;; ++step) {
        std::map<std::string, coreml::MLFeatureValue> inputs = {
            {"input_ids", coreml::MLFeatureValue(int32Scalar(std::int32_t(token), {1, 1}))},
            {"position_ids", coreml::MLFeatureValue(int32Scalar(std::int32_t(step), {1, 1}))},
            {"encoder_hidden_states", coreml::MLFeatureValue(encoderHiddenStates)},
            {"cross_attention_mask", coreml::MLFeatureValue(crossMask)},
        };
        if (fixedAttentionMask) {
            auto mask = filled({1, 1, 1, positions}, type, 0);
            // Leaves positions 0 to step open, the token being fed included; at step 0 that is
            // position 0 alone.
            for (std::int64_t p = step + 1; p < positions; ++p) mask->setValue(std::size_t(p), kMaskedOut);
            inputs["attention_mask"] = coreml::MLFeatureValue(mask);
        } else {
            inputs["attention_mask"] = coreml::MLFeatureValue(filled({1, 1, 1, step + 1}, type, 0));
        }
        for (int layer = 0; layer < CohereAsrConfig::decoderLayers; ++layer) {
            inputs["k_cache_" + std::to_string(layer)] = coreml::MLFeatureValue(keys[std::size_t(layer)]);
            inputs["v_cache_" + std::to_string(layer)] = coreml::MLFeatureValue(values[std::size_t(layer)]);
        }
        const auto result = decoder.prediction(coreml::MLDictionaryFeatureProvider(std::move(inputs)));
        if (decoderSteps) ++*decoderSteps;
        const auto logits = multiArrayOutput(*result, "logits");
        if (!logits) throw CohereAsrError::decodingFailed("Decoder output missing 'logits'");
        // With fewer scores than ids, some pieces could never be chosen and the text would be
        // wrong without any error.
        if (logits->count() < vocabularyIds)
            throw CohereAsrError::decodingFailed("Decoder output 'logits' holds " + std::to_string(logits->count()) +
                                                 " scores, fewer than the vocabulary's " +
                                                 std::to_string(vocabularyIds) + " ids");
        // The scores are for the token after the one just fed, so that token is history already:
        // without it the n-gram it completes is seen one step late and emitted once.
        history.push_back(token);
        auto scores = leadingFloats(*logits, logits->count());
        // The history includes the prompt, so prompt ids are penalized and count towards n-grams
        // as well.
        applyRepetitionPenalty(scores, history, decoding.repetitionPenalty);
        applyNoRepeatNgram(scores, history, decoding.noRepeatNgramSize);
        const std::int64_t next = firstLargest(scores);
        // While the prompt is being fed, the model's own choice is dropped. The call that feeds
        // the tenth prompt token, step 9, yields the first generated one.
        if (step >= promptLength - 1) {
            if (next == CohereAsrConfig::SpecialTokens::endOfTextTokenId) return generated;
            generated.push_back(next);
        }
        // Each call's updated caches become the next call's input; that is how the decoder keeps
        // the earlier tokens, as only one token is fed at a time.
        for (int layer = 0; layer < CohereAsrConfig::decoderLayers; ++layer) {
            const auto key = multiArrayOutput(*result, "k_cache_" + std::to_string(layer) + "_out");
            const auto value = multiArrayOutput(*result, "v_cache_" + std::to_string(layer) + "_out");
            if (!key || !value)
                throw CohereAsrError::decodingFailed("Missing updated cache for layer " + std::to_string(layer));
            keys[std::size_t(layer)] = key;
            values[std::size_t(layer)] = value;
        }
        // Tested after the token is stored, so maxNewTokens 0 still gives one token (ten calls,
        // the last of which generates), and the cap of 108 calls gives at most 99.
        if (step + 1 == steps) return generated;
        token = step + 1 < promptLength ? prompt[std::size_t(step + 1)] : next;
    }
}

}  // namespace velomir
