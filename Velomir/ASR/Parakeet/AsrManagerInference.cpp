// The one place the manager runs its models over a window: preprocessor, encoder (when the set
// has one), the encoder output checks and the decoder of the loaded version.
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/Parakeet/TdtDecoderV3.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/MLArrayCache.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>

namespace velomir {
namespace {

using coreml::MLFeatureProvider;
using coreml::MLFeatureValue;
using coreml::MLMultiArray;

// Null when the provider has no feature of that name, so callers can test one pointer.
std::shared_ptr<MLMultiArray> multiArrayFeature(const MLFeatureProvider& provider, const std::string& name) {
    auto value = provider.featureValue(name);
    return value ? value->multiArrayValue() : nullptr;
}

std::string sortedNames(const MLFeatureProvider& provider) {
    const auto names = provider.featureNames();  // a std::set: already ascending
    return unicode::joined({names.begin(), names.end()}, ", ");
}

// Hands the pass's "audio_signal" arrays back to the shared cache however the pass ends.
class ReturnToArrayCache {
public:
    ReturnToArrayCache() = default;
    // Runs on a normal return and on a throw alike. One pass may hold two arrays here, since the
    // front end can run twice.
    ~ReturnToArrayCache() {
        for (auto& array : arrays_)
            if (array) MLArrayCache::shared().returnArray(std::move(array));
    }
    // A copy would hand the same arrays back to the cache a second time.
    ReturnToArrayCache(const ReturnToArrayCache&) = delete;
    ReturnToArrayCache& operator=(const ReturnToArrayCache&) = delete;

    // Null is accepted, as the destructor skips it.
    void add(std::shared_ptr<MLMultiArray> array) { arrays_.push_back(std::move(array)); }

private:
    std::vector<std::shared_ptr<MLMultiArray>> arrays_;
};

// Whether the encoder takes the preprocessor's "mel" as it came; true when either says nothing.
bool encoderTakesMel(const coreml::MLModel& encoder, const MLFeatureProvider& features) {
    // A missing "mel" input, an input without a shape constraint or features without a "mel" array
    // all count as acceptance, which leaves the decision to the prediction itself.
    const auto& inputs = encoder.modelDescription().inputDescriptionsByName;
    const auto declared = inputs.find("mel");
    const auto mel = multiArrayFeature(features, "mel");
    if (declared == inputs.end() || !declared->second.multiArrayConstraint || !mel) return true;
    return declared->second.multiArrayConstraint->allows(mel->shape());
}

}  // namespace

// Holds mutex_ for the whole pass, front end and decoding together; runPass takes no lock of its
// own.
AsrManager::InferenceResult AsrManager::runInferencePass(const std::vector<float>& samples,
                                                         std::optional<int> validSampleCount,
                                                         std::optional<int> validFrameCount,
                                                         DecodeLengthPolicy policy,
                                                         TdtDecoderState& decoderState,
                                                         const DecodeWindow& window) {
    std::lock_guard lock(mutex_);
    return runPass(samples, validSampleCount, validFrameCount, policy, decoderState, window);
}

// The front end turns samples into "encoder" and "encoder_length", the policy and the valid counts
// settle how many frames are decoded, and the decoder chosen by version carries on from
// decoderState. The length the models are told and the frames decoded are worked out separately,
// so a policy can change one without the other.
AsrManager::InferenceResult AsrManager::runPass(const std::vector<float>& samples,
                                                std::optional<int> validSampleCount,
                                                std::optional<int> validFrameCount,
                                                DecodeLengthPolicy policy,
                                                TdtDecoderState& decoderState,
                                                const DecodeWindow& window) {
    const int sampleCount = int(samples.size());
    const int validLength = validSampleCount.value_or(sampleCount);
    const bool trimmed = policy.contains(DecodeLengthPolicy::trimmedTail);
    // With trimming, 100000 valid samples become 96000 and 33000 become 32000; without it the
    // valid length stands.
    const int trimmedLength = trimmed ? trimmedTailLength(validLength) : validLength;

    // The whole window for the policies that present its full length; else the shortest length
    // the models take that holds the valid audio.
    const bool wholeWindow = policy.contains(DecodeLengthPolicy::preprocessorFull) ||
                             policy.contains(DecodeLengthPolicy::encoderFull);
    const int runLength = wholeWindow ? sampleCount : windowLength_.runSamples(validLength, sampleCount);
    if (!preprocessorModel_) throw ASRError::notInitialized();
    const auto& frontEndOptions = predictionOptions();
    // Declared ahead of the model outputs below and so destroyed after them: the input arrays go
    // back to the cache only once decoding is over.
    ReturnToArrayCache returnAudioSignals;
    // The preprocessor and encoder over the first `length` samples; null when the encoder does
    // not take the preprocessor's features of that length.
    auto frontEnd = [&](int length) -> std::shared_ptr<MLFeatureProvider> {
        // A view into the caller's samples, not a copy, so length must not exceed samples.size().
        const std::span<const float> window(samples.data(), std::size_t(length));
        // Passing no length makes the preprocessor treat the whole window as audio: 240000 for a
        // full window holding 100000 valid samples. Otherwise it is told the trimmed length, which
        // equals the valid length when nothing is trimmed.
        auto input = preparePreprocessorInput(
            window, policy.contains(DecodeLengthPolicy::preprocessorFull) ? std::nullopt
                                                                           : std::optional<int>(trimmedLength));
        auto audioSignal = multiArrayFeature(*input, "audio_signal");
        // Registered before the cancellation check and the predictions, so a throw from either
        // still gives the array back.
        returnAudioSignals.add(audioSignal);
        // The tail is cleared in the cache's copy of the window; the caller's samples stay as given.
        if (trimmed && trimmedLength < length) {
            float* signal = audioSignal->data<float>();
            // For 100000 valid samples this clears 96000 up to 99999. It matters most together
            // with preprocessorFull, where the told length covers the tail and the model would
            // otherwise hear it. The end is capped at the length of this run, which may be shorter
            // than the valid audio's buffer.
            std::fill(signal + trimmedLength, signal + std::min(validLength, length), 0.0f);
        }
        foundation::checkCancellation();
        std::shared_ptr<MLFeatureProvider> source = preprocessorModel_->prediction(*input, frontEndOptions);
        // Without a separate encoder the preprocessor's own output has to carry "encoder" and
        // "encoder_length", which are read below.
        if (!encoderModel_) return source;
        auto encoderInput = buildEncoderInput(*encoderModel_, source, *input);
        // Only a shortened run is tested. The whole window has nothing longer to fall back on, so
        // it goes straight to the prediction.
        if (length < sampleCount && !encoderTakesMel(*encoderModel_, *encoderInput)) return nullptr;
        if (policy.contains(DecodeLengthPolicy::encoderFull)) encoderInput = markFullMelLength(encoderInput);
        foundation::checkCancellation();
        // Outside the try on purpose: a failure on the whole window reaches the caller with its
        // own error instead of becoming a null result.
        if (length == sampleCount) return encoderModel_->prediction(*encoderInput, frontEndOptions);
        try {
            return encoderModel_->prediction(*encoderInput, frontEndOptions);
        } catch (const coreml::MLModelError& error) {
            // A length its description allows but one of its operations does not take after all.
            if (error.errorCode() != coreml::MLModelError::Code::featureType) throw;
            return nullptr;
        }
    };
    std::shared_ptr<MLFeatureProvider> source = frontEnd(runLength);
    if (!source) {
        logger_.debug("The encoder does not take the features of " + std::to_string(runLength) +
                      " samples; the pass runs the whole window of " + std::to_string(sampleCount));
        // The preprocessor runs again too, because its features belong to the length it was given.
        // Null stands for a refused short length, so this second call is the last one.
        source = frontEnd(sampleCount);
    }

    auto encoderOutput = multiArrayFeature(*source, "encoder");
    if (!encoderOutput) throw ASRError::processingFailed("Invalid encoder output");
    auto encoderLengthArray = multiArrayFeature(*source, "encoder_length");
    if (!encoderLengthArray) throw ASRError::processingFailed("Invalid encoder output length");
    const int encoderLength = int(encoderLengthArray->value(0));

    // Trimming wins over a frame count given by the caller: 96000 trimmed samples give 75 frames
    // even when 40 were passed. Untrimmed, a given count is used as it is, and otherwise a partial
    // frame counts as a whole one, so 100000 / 1280 = 78.1 gives 79.
    int frames = 0;
    if (trimmed) frames = ASRConstants::encoderFrameCount(trimmedLength);
    else if (validFrameCount) frames = *validFrameCount;
    else frames = ASRConstants::encoderFrameCount(validLength);

    if (!asrModels_ || !decoderModel_ || !jointModel_) throw ASRError::notInitialized();
    const AsrModelVersion version = asrModels_->version;

    // Worked on as a copy, so config_ keeps its values while the blank id and the hidden size
    // follow the loaded version.
    ASRConfig decoderConfig = config_;
    decoderConfig.tdtConfig.blankId = blankId(version);
    decoderConfig.encoderHiddenSize = encoderHiddenSize(version);

    // Language and vocabulary start out empty and are filled in only for the v3 family below. The
    // vocabulary is then a pointer to the manager's member, so the options must not outlive the
    // pass.
    TdtWindowOptions options{.frameShift = window.frameShift,
                                    .finalWindow = window.finalWindow,
                                    .frameOffset = window.frameOffset,
                                    .language = std::nullopt,
                                    .vocabulary = nullptr,
                                    .punctuationTokenIds = punctuationTokenIds_,
                                    .suppressBeforeFrame = window.suppressBeforeFrame,
                                    .startFrame = window.startFrame};
    if (isV3Family(version)) {
        options.language = window.language;
        options.vocabulary = &vocabulary_;
    } else if (window.language && version == AsrModelVersion::tdtJa) {
        logger_.debug("Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports "
                      "Latin/Cyrillic only; Japanese output is always kept.");
    } else if (window.language) {
        logger_.debug(std::string("Ignoring `language` hint: script filtering requires the v3 joint "
                                  "decoder; loaded model is ") + name(version) + ".");
    }

    TdtHypothesis hypothesis;
    // Every version other than these two takes the V3 decoder, tdtJa included, though outside the
    // v3 family it runs without language or vocabulary.
    if (version == AsrModelVersion::v2 || version == AsrModelVersion::tdtCtc110m) {
        hypothesis = TdtDecoderV2(decoderConfig).decode(encoderOutput, encoderLength, frames, *decoderModel_,
                                                        *jointModel_, decoderState, options);
    } else {
        TdtDecoderV3 decoder(decoderConfig, AppLogger("TDT"));
        hypothesis = decoder.decode(encoderOutput, encoderLength, frames, *decoderModel_, *jointModel_,
                                    decoderState, options);
    }
    // This is the length the encoder reported, not the number of frames asked of the decoder.
    return {std::move(hypothesis), encoderLength};
}

// Returns primary itself when it holds every input the encoder declares, extra features included.
// Otherwise it gathers just the declared inputs, taking each from primary first and from fallback
// second, and throws on the first one found in neither.
std::shared_ptr<MLFeatureProvider> AsrManager::buildEncoderInput(const coreml::MLModel& encoderModel,
                                                                 const std::shared_ptr<MLFeatureProvider>& primary,
                                                                 const MLFeatureProvider& fallback) {
    const auto& inputs = encoderModel.modelDescription().inputDescriptionsByName;
    const auto primaryNames = primary->featureNames();
    const bool complete = std::all_of(inputs.begin(), inputs.end(),
                                      [&](const auto& input) { return primaryNames.contains(input.first); });
    if (complete) return primary;
    std::map<std::string, MLFeatureValue> gathered;
    for (const auto& [name, description] : inputs) {
        auto value = primary->featureValue(name);
        if (!value) value = fallback.featureValue(name);
        if (!value)
            throw ASRError::processingFailed("Missing required encoder input: " + name +
                                             ". Available inputs: " + sortedNames(*primary) +
                                             ", fallback inputs: " + sortedNames(fallback));
        gathered.emplace(name, *value);
    }
    return std::make_shared<coreml::MLDictionaryFeatureProvider>(std::move(gathered));
}

// Hands the input back unchanged when either array is missing or "mel" does not have three
// dimensions. Otherwise the last dimension is the frame count, so a mel of {1, 4, 7} is marked as
// 7 long.
std::shared_ptr<MLFeatureProvider> AsrManager::markFullMelLength(const std::shared_ptr<MLFeatureProvider>& input) {
    auto mel = multiArrayFeature(*input, "mel");
    auto melLength = multiArrayFeature(*input, "mel_length");
    if (!mel || !melLength || mel->shape().size() != 3) return input;
    // A new array, because writing into the existing one would change the preprocessor's output
    // that input still shares.
    auto fullLength = MLMultiArray::make(melLength->shape(), melLength->dataType());
    fullLength->setValue(0, double(mel->shape()[2]));
    std::map<std::string, MLFeatureValue> features;
    for (const auto& name : input->featureNames())
        if (auto value = input->featureValue(name)) features.emplace(name, *value);
    // Assignment replaces the entry copied by the loop; emplace would keep the old length.
    features["mel_length"] = MLFeatureValue(fullLength);
    return std::make_shared<coreml::MLDictionaryFeatureProvider>(std::move(features));
}

// Rounds up to a multiple of 1280 samples and returns the length to use with them: 1281 becomes
// 2560. 239361 would need 188 frames, or 240640 samples, which is over the 240000 limit, so it
// stays as it is.
std::pair<std::vector<float>, int> AsrManager::padToWholeFrames(std::vector<float> samples, bool enabled) {
    const int count = int(samples.size());
    const int padded = ASRConstants::encoderFrameCount(count) * ASRConstants::samplesPerEncoderFrame;
    if (enabled && padded > count && padded <= ASRConstants::maxModelSamples) {
        samples.resize(size_t(padded), 0.0f);
        return {std::move(samples), padded};
    }
    return {std::move(samples), count};
}

}  // namespace velomir
