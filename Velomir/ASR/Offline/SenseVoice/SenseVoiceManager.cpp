/*
 * Turns a clip into text in one straight pass: the samples are scaled and run through the
 * preprocessor, the features are fitted into a padded bucket and run through the encoder, and the
 * logits are decoded into text whose tags are then split off. Both transcribe overloads end in
 * transcribeWithTags, which holds the mutex for the whole pass; the step methods take no lock
 * themselves. The frame count settled while the encoder's inputs are built travels on with the
 * logits, because it tells the decoder where the padding begins.
 */
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/Offline/ModelOutputs.hpp"
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceConfig.hpp"
#include "Velomir/ASR/Vocabulary/CtcDecoding.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/Foundation/RowSearch.hpp"

#include <algorithm>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

const AppLogger& senseVoiceManagerLogger() {
    static const AppLogger instance("SenseVoiceManager");
    return instance;
}

}  // namespace

// The mutex member makes a manager neither copyable nor movable, so the return must stay a direct
// construction, which builds the object in the caller's place.
SenseVoiceManager SenseVoiceManager::load(SenseVoiceEncoderPrecision precision,
                                          DownloadProgressHandler progressHandler) {
    return SenseVoiceManager(SenseVoiceModels::downloadAndLoad(precision, std::move(progressHandler)),
                             SenseVoiceConfig::defaultLanguage, SenseVoiceConfig::defaultTextNorm);
}

SenseVoiceManager::SenseVoiceManager(SenseVoiceModels models, std::int32_t language, std::int32_t textNorm)
    : models_(std::move(models)), language_(language), textNorm_(textNorm) {
    // The members are tested, not the parameter, which has been moved from by now.
    if (!models_.preprocessor || !models_.encoder)
        throw ASRError::processingFailed("SenseVoice needs its preprocessor and encoder");
}

std::string SenseVoiceManager::transcribe(const std::filesystem::path& audioFile) {
    // Resampling happens before the lock is taken, so a long file conversion does not hold up
    // another caller's clip.
    return transcribe(AudioConverter().resampleAudioFile(audioFile));
}

std::string SenseVoiceManager::transcribe(const std::vector<float>& samples) {
    return transcribeWithTags(samples).text;
}

SenseVoiceTranscription SenseVoiceManager::transcribeWithTags(const std::vector<float>& samples) {
    // std::mutex is not recursive: nothing under recognize may call a public transcribe method, or
    // the thread would block on itself.
    std::lock_guard lock(mutex_);
    return recognize(samples);
}

SenseVoiceTranscription SenseVoiceManager::recognize(std::span<const float> samples) {
    const auto features = runPreprocessor(samples);
    const auto encoded = runEncoder(*features);
    return SenseVoiceTranscription::fromDecodedText(ctcGreedyDecode(*encoded.logits, encoded.validFrames));
}

SenseVoiceManager::Array SenseVoiceManager::runPreprocessor(std::span<const float> samples) {
    auto waveform = MLMultiArray::make({1, std::int64_t(samples.size())}, MLMultiArrayDataType::float32);
    float* scaled = waveform->data<float>();
    // A sample of 0.5 becomes 16384. The scaled values go into the new array, so the caller's
    // samples stay as they were.
    for (std::size_t n = 0; n < samples.size(); ++n) scaled[n] = samples[n] * SenseVoiceConfig::waveformScale;
    const auto result = models_.preprocessor->prediction(
        coreml::MLDictionaryFeatureProvider({{"waveform", coreml::MLFeatureValue(waveform)}}));
    return requiredArray(*result, "features", "SenseVoice preprocessor produced no `features`");
}

// For 129 frames the bucket is 256: speech holds 256 × 560 = 143360 values, the first 129 × 560 =
// 72240 from the features and the rest zero, while speechLengths says 129.
SenseVoiceManager::EncoderInputs SenseVoiceManager::encoderInputs(const MLMultiArray& features, std::int32_t language,
                                                                  std::int32_t textNorm) {
    const auto& shape = features.shape();
    // Rows are read in memory order: a form whose frames do not hold 560 values each is refused
    // rather than read past its end or across rows.
    if (shape.size() != 3 || shape[0] < 1 || shape[2] != SenseVoiceConfig::featureDim)
        throw ASRError::processingFailed("SenseVoice preprocessor output `features` is " + coreml::shapeText(shape) +
                                         ", not [1, frames, 560]");
    std::int64_t frames = shape[1];
    // The cut has to come before the copy: bucket() answers 1800 for 5000 frames too, and copying
    // all 5000 would run past the end of the speech array.
    if (frames > SenseVoiceConfig::maxFrames) {
        senseVoiceManagerLogger().warning("Audio exceeds max length; truncating " + std::to_string(frames) + " \u2192 " +
                                          std::to_string(SenseVoiceConfig::maxFrames) + " frames");
        frames = SenseVoiceConfig::maxFrames;
    }
    const std::int64_t bucket = SenseVoiceConfig::bucket(frames);
    EncoderInputs inputs;
    inputs.speech = MLMultiArray::make({1, bucket, SenseVoiceConfig::featureDim}, MLMultiArrayDataType::float32);
    float* speech = inputs.speech->data<float>();
    // The copy below fills only the heard frames, so the tail gets its zeros here; with 0 frames
    // the whole 128-frame bucket stays zero.
    std::fill_n(speech, bucket * SenseVoiceConfig::featureDim, 0.0f);
    copyLeadingFloats(features, speech, std::size_t(frames * SenseVoiceConfig::featureDim));
    inputs.speechLengths = int32Scalar(std::int32_t(frames));
    inputs.language = int32Scalar(language);
    inputs.textNorm = int32Scalar(textNorm);
    inputs.frames = frames;
    return inputs;
}

SenseVoiceManager::EncoderOutput SenseVoiceManager::runEncoder(const MLMultiArray& features) {
    const auto inputs = encoderInputs(features, language_, textNorm_);
    const auto result = models_.encoder->prediction(
        coreml::MLDictionaryFeatureProvider({{"speech", coreml::MLFeatureValue(inputs.speech)},
                                             {"speech_lengths", coreml::MLFeatureValue(inputs.speechLengths)},
                                             {"language", coreml::MLFeatureValue(inputs.language)},
                                             {"textnorm", coreml::MLFeatureValue(inputs.textNorm)}}));
    // 100 heard frames give 104 valid ones; the output frames after those come from padding and
    // must not be decoded.
    return {requiredArray(*result, "ctc_logits", "SenseVoice encoder produced no `ctc_logits`"),
            inputs.frames + SenseVoiceConfig::extraOutputFrames};
}

std::string SenseVoiceManager::ctcGreedyDecode(const MLMultiArray& logits, std::int64_t validFrames) const {
    // The rank is settled first because the next line reads shape()[1].
    requireRankThree(logits, "SenseVoice encoder output `ctc_logits`", 0, 1, "[1, frames, vocabulary]");
    // The count comes from the encoder's inputs, not from the logits, so it is held to the frames
    // really there: 40 over 4 frames becomes 4, and a negative count becomes 0.
    const auto frames = std::size_t(std::clamp<std::int64_t>(validFrames, 0, logits.shape()[1]));
    return ctcTokensToText(ctcCollapse(argmaxPerRow(logits, frames), SenseVoiceConfig::blankId), models_.vocabulary);
}

}  // namespace velomir
