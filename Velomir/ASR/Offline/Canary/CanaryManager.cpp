#include "Velomir/ASR/Offline/Canary/CanaryManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Offline/Canary/CanaryConfig.hpp"
#include "Velomir/ASR/Offline/LongClipWindows.hpp"
#include "Velomir/ASR/Offline/ModelOutputs.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include <algorithm>
#include <limits>
#include <span>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
namespace Config = CanaryConfig;

constexpr int kMergeSearchWindow = 32;
constexpr int kMergeMinOverlap = 4;

const AppLogger& canaryManagerLogger() {
    static const AppLogger instance("CanaryManager");
    return instance;
}

// A rank-3 output of at least `rows` × `columns` past its first dimension.
void checkShape(const MLMultiArray& array, const std::string& what, std::int64_t rows, std::int64_t columns,
                const std::string& expected) {
    requireRankThree(array, "Canary " + what, rows, columns, expected);
}

std::int64_t firstInteger(const MLMultiArray& array) {
    return array.count() == 0 ? 0 : static_cast<std::int64_t>(array.value(std::size_t(0)));
}

std::int64_t declaredDecoderLength(const coreml::MLModel& decoder) {
    const auto& inputs = decoder.modelDescription().inputDescriptionsByName;
    const auto ids = inputs.find("input_ids");
    if (ids == inputs.end() || !ids->second.multiArrayConstraint) return Config::maxDecoderLength;
    const auto& shape = ids->second.multiArrayConstraint->shape;
    if (shape.empty() || shape.back() < 1) return Config::maxDecoderLength;
    return shape.back();
}

// Element [0, i, j] of a rank-3 array through its strides, widened to float.
struct RankThreeReader {
    const MLMultiArray& array;
    float operator()(std::int64_t i, std::int64_t j) const {
        const std::int64_t index[] = {0, i, j};
        return static_cast<float>(array.value(std::span<const std::int64_t>(index)));
    }
};

}  // namespace

CanaryManager CanaryManager::load(CanaryPrecision precision, DownloadProgressHandler progressHandler,
                                  const RepoDownloader& downloader) {
    auto models = CanaryModels::load(CanaryModels::download(precision, false, std::move(progressHandler), downloader),
                                     precision);
    return CanaryManager(std::move(models), {Config::defaultPrompt.begin(), Config::defaultPrompt.end()});
}

CanaryManager::CanaryManager(CanaryModels models, std::vector<std::int32_t> prompt)
    : models_(std::move(models)), prompt_(std::move(prompt)),
      decoderLength_(models_.decoder ? declaredDecoderLength(*models_.decoder) : Config::maxDecoderLength) {
    if (prompt_.empty()) throw ASRError::processingFailed("Canary needs a prompt of at least one token");
    if (!models_.preprocessor || !models_.encoder || !models_.decoder || !models_.projection || !models_.tokenizer)
        throw ASRError::processingFailed("Canary needs all four models and the vocabulary");
}

std::string CanaryManager::transcribe(const std::filesystem::path& url) {
    return transcribe(AudioConverter().resampleAudioFile(url));
}

std::string CanaryManager::transcribe(const std::vector<float>& samples) {
    std::lock_guard lock(mutex_);
    std::vector<std::int64_t> tokens;
    if (samples.size() <= std::size_t(Config::maxSamples)) {
        tokens = transcribeWindowLocked(samples);
    } else {
        for (const auto& window : clipWindows(samples.size(), Config::maxSamples,
                                              Config::maxSamples - Config::overlapSamples)) {
            const std::vector<float> part(samples.begin() + long(window.start), samples.begin() + long(window.end));
            tokens = mergeWindowTokens(tokens, transcribeWindowLocked(part), kMergeSearchWindow, kMergeMinOverlap);
        }
    }
    return detokenize(tokens);
}

std::vector<std::int64_t> CanaryManager::transcribeWindow(const std::vector<float>& samples) {
    std::lock_guard lock(mutex_);
    return transcribeWindowLocked(samples);
}

std::vector<std::int64_t> CanaryManager::transcribeWindowLocked(const std::vector<float>& samples) {
    const auto [features, featureLength] = runPreprocessor(samples);
    const auto [encoder, encoderLength] = runEncoder(features, featureLength);
    const auto [embeddings, mask] = prepareEncoderOutput(*encoder, encoderLength);
    return decode(embeddings, mask);
}

std::pair<CanaryManager::Array, CanaryManager::Array> CanaryManager::runPreprocessor(
    const std::vector<float>& samples) {
    std::size_t count = samples.size();
    if (count > std::size_t(Config::maxSamples)) {
        canaryManagerLogger().warning("Audio " + std::to_string(count) + " samples > 15 s window; truncating to " +
                         std::to_string(Config::maxSamples));
        count = Config::maxSamples;
    }
    auto signal = MLMultiArray::make({1, Config::maxSamples}, MLMultiArrayDataType::float32);
    float* audio = signal->data<float>();
    std::fill(audio, audio + Config::maxSamples, 0.0f);
    std::copy_n(samples.begin(), count, audio);
    const auto length = int32Scalar(std::int32_t(count));

    const auto result = models_.preprocessor->prediction(coreml::MLDictionaryFeatureProvider(
        {{"audio_signal", coreml::MLFeatureValue(signal)}, {"audio_length", coreml::MLFeatureValue(length)}}));
    const std::string missing = "Canary preprocessor produced no `processed`";
    return {requiredArray(*result, "processed", missing), requiredArray(*result, "processed_length", missing)};
}

std::pair<CanaryManager::Array, std::int64_t> CanaryManager::runEncoder(const Array& features, const Array& length) {
    const auto featuresLength = int32Scalar(std::int32_t(firstInteger(*length)));
    const auto result = models_.encoder->prediction(coreml::MLDictionaryFeatureProvider(
        {{"features", coreml::MLFeatureValue(features)}, {"features_length", coreml::MLFeatureValue(featuresLength)}}));
    auto encoder = requiredArray(*result, "encoder", "Canary encoder produced no `encoder`");
    const auto encoderLength = result->featureValue("encoder_length");
    if (!encoderLength || !encoderLength->multiArrayValue()) return {encoder, Config::encoderFrames};
    return {encoder, firstInteger(*encoderLength->multiArrayValue())};
}

std::pair<CanaryManager::Array, CanaryManager::Array> CanaryManager::prepareEncoderOutput(const MLMultiArray& encoder,
                                                                                          std::int64_t length) {
    constexpr std::int64_t T = Config::encoderFrames, C = Config::hiddenSize;
    checkShape(encoder, "encoder output `encoder`", C, T, "[1, 1024, 188 or more]");
    auto embeddings = MLMultiArray::make({1, T, C}, MLMultiArrayDataType::float32);
    float* frames = embeddings->data<float>();
    const RankThreeReader read{encoder};
    for (std::int64_t t = 0; t < T; ++t)
        for (std::int64_t c = 0; c < C; ++c) frames[t * C + c] = read(c, t);
    auto mask = MLMultiArray::make({1, T}, MLMultiArrayDataType::float32);
    const std::int64_t valid = std::min(std::max(length, std::int64_t(1)), T);
    float* maskValues = mask->data<float>();
    for (std::int64_t t = 0; t < T; ++t) maskValues[t] = t < valid ? 1.0f : 0.0f;
    return {embeddings, mask};
}

std::vector<std::int64_t> CanaryManager::decode(const Array& encoderEmbeddings, const Array& encoderMask) {
    const std::int64_t L = decoderLength_;
    auto inputIds = MLMultiArray::make({1, L}, MLMultiArrayDataType::int32);
    auto decoderMask = MLMultiArray::make({1, L}, MLMultiArrayDataType::float32);
    std::int32_t* ids = inputIds->data<std::int32_t>();
    float* filled = decoderMask->data<float>();
    std::fill(ids, ids + L, 0);
    std::fill(filled, filled + L, 0.0f);
    const std::int64_t promptLength = std::min<std::int64_t>(L, std::int64_t(prompt_.size()));
    for (std::int64_t k = 0; k < promptLength; ++k) {
        ids[k] = prompt_[std::size_t(k)];
        filled[k] = 1.0f;
    }
    auto hidden = MLMultiArray::make({1, Config::hiddenSize}, MLMultiArrayDataType::float32);
    std::vector<std::int64_t> tokens;
    if (std::int64_t(prompt_.size()) >= L) return tokens;

    const coreml::MLDictionaryFeatureProvider decoderInputs(
        {{"input_ids", coreml::MLFeatureValue(inputIds)}, {"decoder_mask", coreml::MLFeatureValue(decoderMask)},
         {"encoder_embeddings", coreml::MLFeatureValue(encoderEmbeddings)},
         {"encoder_mask", coreml::MLFeatureValue(encoderMask)}});
    const coreml::MLDictionaryFeatureProvider projectionInputs({{"hidden", coreml::MLFeatureValue(hidden)}});
    float* state = hidden->data<float>();
    for (std::int64_t i = promptLength; i < L;) {
        const auto decoded = models_.decoder->prediction(decoderInputs);
        const auto positions = requiredArray(*decoded, "decoder", "Canary decoder produced no `decoder`");
        checkShape(*positions, "decoder output `decoder`", L, Config::hiddenSize,
                   "[1, " + std::to_string(L) + " or more, 1024 or more]");
        const RankThreeReader read{*positions};
        for (std::int64_t c = 0; c < Config::hiddenSize; ++c) state[c] = read(i - 1, c);
        const auto projected = models_.projection->prediction(projectionInputs);
        const std::int64_t token =
            argmax(*requiredArray(*projected, "logits", "Canary projection produced no `logits`"));
        if (token == Config::endOfTextTokenId) break;
        tokens.push_back(token);
        ids[i] = std::int32_t(token);
        filled[i] = 1.0f;
        ++i;
    }
    return tokens;
}

std::int64_t CanaryManager::argmax(const MLMultiArray& logits) {
    float best = std::numeric_limits<float>::lowest();
    std::int64_t bestIndex = 0;
    for (std::size_t k = 0; k < logits.count(); ++k) {
        const float score = static_cast<float>(logits.value(k));
        if (score > best) {
            best = score;
            bestIndex = std::int64_t(k);
        }
    }
    return bestIndex;
}

std::string CanaryManager::detokenize(const std::vector<std::int64_t>& tokens) const {
    static const auto controlToken = naturallanguage::Regex::compile(R"(<\|[^|]*\|>)");
    return unicode::trimmedSpaces(controlToken->replaceAll(displayText(models_.tokenizer->idToToken(), tokens), ""));
}

}  // namespace velomir
