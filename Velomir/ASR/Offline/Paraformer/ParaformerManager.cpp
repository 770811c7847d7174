/*
 * Transcribes a clip with four models run in sequence: preprocessor, encoder, frame weights and
 * decoder. decodeClip drives that path and returns the weights, the token count and the logits,
 * from which either plain text or timed segments are made. Between the models, cifIntegrate turns
 * encoder frames into one embedding per token. Model outputs are checked before their rows are
 * read, and the public calls on samples hold one mutex for the whole clip.
 */
#include "Velomir/ASR/Offline/Paraformer/ParaformerManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/Offline/ModelOutputs.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerConfig.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/Foundation/RowSearch.hpp"

#include <algorithm>
#include <cstring>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
namespace Config = ParaformerConfig;

const AppLogger& paraformerManagerLogger() {
    static const AppLogger instance("ParaformerManager");
    return instance;
}

ParaformerManager::Array output(const coreml::MLFeatureProvider& result, const std::string& model,
                                const std::string& name) {
    return requiredArray(result, name, "Paraformer " + model + " produced no `" + name + "`");
}

void requireRows(const MLMultiArray& array, const std::string& what, std::int64_t rows, std::int64_t columns,
                 const std::string& expected) {
    requireRankThree(array, "Paraformer " + what, rows, columns, expected);
}

// Callers overwrite only the leading rows, so the fill is what makes the padding after them zero.
ParaformerManager::Array zeroRows(std::int64_t rows, std::int64_t columns) {
    auto array = MLMultiArray::make({1, rows, columns}, MLMultiArrayDataType::float32);
    std::fill_n(array->data<float>(), rows * columns, 0.0f);
    return array;
}

// Rows 0 .. count - 1 of `rows` into a dense [1, R, 512] float array.
void copyRows(MLMultiArray& into, const FloatRows& rows, std::int64_t count) {
    float* destination = into.data<float>();
    // The count is not checked here against either side; runDecoder first limits it to the rows
    // given and to the rows allocated.
    for (std::int64_t i = 0; i < count; ++i) {
        const auto& row = rows[std::size_t(i)];
        // A shorter row would make the copy read past its end; a longer one is cut to its first
        // 512 values.
        if (row.size() < std::size_t(Config::encoderDim))
            throw ASRError::processingFailed("Paraformer decoder inputs need rows of 512 values");
        std::copy_n(row.begin(), Config::encoderDim, destination + i * Config::encoderDim);
    }
}

}  // namespace

ParaformerManager ParaformerManager::load(ParaformerPrecision precision, DownloadProgressHandler progressHandler) {
    return ParaformerManager(ParaformerModels::downloadAndLoad(precision, std::move(progressHandler)));
}

ParaformerManager::ParaformerManager(ParaformerModels models) : models_(std::move(models)) {
    // The steps below call each model without a null check and rely on this one.
    if (!models_.preprocessor || !models_.encoder || !models_.cifAlphas || !models_.decoder)
        throw ASRError::processingFailed("Paraformer needs all four models");
}

std::string ParaformerManager::transcribe(const std::filesystem::path& audioFile) {
    return transcribe(AudioConverter().resampleAudioFile(audioFile));
}

std::string ParaformerManager::transcribe(const std::vector<float>& samples) {
    // Held from the first model to the finished text, so clips on one manager run one after
    // another. The overload for a file resamples before it gets here, outside the lock.
    std::lock_guard lock(mutex_);
    const auto clip = decodeClip(samples);
    // No logits means that no token fired, which is an empty transcript and not an error.
    if (!clip.logits) return {};
    return decodeText(*clip.logits, clip.tokenCount);
}

std::vector<TimestampedSegment> ParaformerManager::transcribeWithTimestamps(const std::filesystem::path& audioFile) {
    return transcribeWithTimestamps(AudioConverter().resampleAudioFile(audioFile));
}

std::vector<TimestampedSegment> ParaformerManager::transcribeWithTimestamps(const std::vector<float>& samples) {
    std::lock_guard lock(mutex_);
    const auto clip = decodeClip(samples);
    if (!clip.logits) return {};
    // The timing needs the frame weights and the waveform as well as the tokens, which is why
    // decodeClip keeps the weights in its result.
    return buildSegments(*clip.logits, clip.tokenCount, clip.alphas, samples);
}

// Runs the models up to the logits; callers hold the mutex. The token count is the number of
// embeddings that cifIntegrate emits, so it is known before the decoder runs.
ParaformerManager::DecodedClip ParaformerManager::decodeClip(std::span<const float> samples) {
    const auto features = runPreprocessor(samples);
    std::int64_t frameCount = features->shape()[1];
    // The cap comes before the bucket is chosen, so the later steps all work with the same count:
    // 600 frames become 512 and use bucket 512, while 300 stay 300 and are padded to 512.
    if (frameCount > Config::maxFrames) {
        paraformerManagerLogger().warning("audio too long (" + std::to_string(frameCount) + " frames); truncating to " +
                                          std::to_string(Config::maxFrames));
        frameCount = Config::maxFrames;
    }
    const int bucket = Config::bucket(frameCount);
    const auto encoded = runEncoder(*features, frameCount, bucket);
    DecodedClip clip;
    clip.alphas = runCifAlphas(encoded, frameCount);
    const auto frames = encoderFrames(*encoded, frameCount, Config::encoderDim);
    auto embeddings = cifIntegrate(frames, clip.alphas);
    // The decoder input has a fixed 128 token rows, so later tokens are dropped.
    if (embeddings.size() > std::size_t(Config::maxTokens)) embeddings.resize(Config::maxTokens);
    clip.tokenCount = embeddings.size();
    // The decoder is skipped when nothing fired; the result then holds the weights but no logits.
    if (clip.tokenCount == 0) return clip;
    clip.logits = runDecoder(frames, frameCount, embeddings, std::int64_t(clip.tokenCount));
    return clip;
}

ParaformerManager::Array ParaformerManager::runPreprocessor(std::span<const float> samples) {
    auto waveform = MLMultiArray::make({1, std::int64_t(samples.size())}, MLMultiArrayDataType::float32);
    float* scaled = waveform->data<float>();
    // Scales samples to the 16-bit range while keeping them floats: 0.5 becomes 16384.
    for (std::size_t n = 0; n < samples.size(); ++n) scaled[n] = samples[n] * Config::waveformScale;
    const auto result = models_.preprocessor->prediction(
        coreml::MLDictionaryFeatureProvider({{"waveform", coreml::MLFeatureValue(waveform)}}));
    auto features = output(*result, "preprocessor", "features");
    const auto& shape = features->shape();
    // The width must be exactly 560, not merely enough, because runEncoder copies the features as
    // one flat run and a wider row would shift the rows after it. The number of frames is left
    // open, since decodeClip reads it from here.
    if (shape.size() != 3 || shape[0] < 1 || shape[2] != Config::featureDim)
        throw ASRError::processingFailed("Paraformer preprocessor output `features` is " + coreml::shapeText(shape) +
                                         ", not [1, frames, 560]");
    return features;
}

ParaformerManager::Array ParaformerManager::runEncoder(const MLMultiArray& features, std::int64_t frameCount,
                                                       int bucket) {
    // The input is as long as the bucket, and speech_lengths carries the real frame count. With
    // 100 frames and bucket 128, 56000 values are copied and the last 28 rows stay zero.
    auto speech = zeroRows(bucket, Config::featureDim);
    const auto used = std::size_t(std::min<std::int64_t>(frameCount, bucket) * Config::featureDim);
    // The copy is also limited to what the features hold, so the source is not read past its end.
    copyLeadingFloats(features, speech->data<float>(), std::min(used, features.count()));
    const auto result = models_.encoder->prediction(coreml::MLDictionaryFeatureProvider(
        {{"speech", coreml::MLFeatureValue(speech)}, {"speech_lengths", coreml::MLFeatureValue(int32Scalar(std::int32_t(frameCount)))}}));
    auto encoded = output(*result, "encoder", "enc_out");
    requireRows(*encoded, "encoder output `enc_out`", frameCount, Config::encoderDim, "[1, frames, 512]");
    return encoded;
}

// Returns exactly one weight per kept frame, as cifIntegrate requires; weights for the encoder's
// padding rows are left off.
std::vector<float> ParaformerManager::runCifAlphas(const Array& encoderOutput, std::int64_t frameCount) {
    const auto result = models_.cifAlphas->prediction(
        coreml::MLDictionaryFeatureProvider({{"enc_out", coreml::MLFeatureValue(encoderOutput)}}));
    const auto alphas = output(*result, "CifAlphas", "alphas");
    const auto count = std::size_t(frameCount);
    // Dense floats can be read as one flat run whatever the rank, so only their number is checked.
    // Other types or layouts are read by index below and need the shape test first.
    if (alphas->dataType() == MLMultiArrayDataType::float32 && alphas->isDense()) {
        if (alphas->count() < count)
            throw ASRError::processingFailed("Paraformer CifAlphas output `alphas` holds " +
                                             std::to_string(alphas->count()) + " weights for " +
                                             std::to_string(frameCount) + " frames");
        return leadingFloats(*alphas, count);
    }
    const auto& shape = alphas->shape();
    if (shape.size() != 2 || shape[0] < 1 || shape[1] < frameCount)
        throw ASRError::processingFailed("Paraformer CifAlphas output `alphas` is " + coreml::shapeText(shape) +
                                         ", not [1, " + std::to_string(frameCount) + " or more]");
    std::vector<float> weights(count);
    for (std::int64_t j = 0; j < frameCount; ++j) {
        // Two indices, which the rank check above makes valid; each value is converted to float on
        // reading.
        const std::int64_t index[] = {0, j};
        weights[std::size_t(j)] = static_cast<float>(alphas->value(std::span<const std::int64_t>(index)));
    }
    return weights;
}

FloatRows ParaformerManager::encoderFrames(const MLMultiArray& encoderOutput, std::int64_t frameCount,
                                           std::int64_t dim) {
    // Must come before the strides are read, since it establishes that there is a third dimension,
    // and that each row read below exists.
    requireRows(encoderOutput, "encoder output `enc_out`", frameCount, dim,
                "[1, " + std::to_string(frameCount) + " or more, " + std::to_string(dim) + " or more]");
    FloatRows rows(static_cast<std::size_t>(frameCount), std::vector<float>(static_cast<std::size_t>(dim)));
    // A last stride of 1 means the values within a row are adjacent. The rows themselves may still
    // lie apart, so the loop asks for each row's offset anew.
    const bool contiguousRows = encoderOutput.strides()[2] == 1;
    for (std::int64_t i = 0; i < frameCount; ++i) {
        float* row = rows[std::size_t(i)].data();
        const std::int64_t first[] = {0, i, 0};
        const std::size_t offset = encoderOutput.storageOffset(std::span<const std::int64_t>(first));
        if (contiguousRows && encoderOutput.dataType() == MLMultiArrayDataType::float32) {
            std::memcpy(row, encoderOutput.data<float>() + offset, std::size_t(dim) * sizeof(float));
        } else if (contiguousRows && encoderOutput.dataType() == MLMultiArrayDataType::float16) {
            // Half floats are adjacent too but differ in size, so they are widened one by one
            // instead of copied as bytes.
            const _Float16* half = encoderOutput.data<_Float16>() + offset;
            for (std::int64_t d = 0; d < dim; ++d) row[d] = static_cast<float>(half[d]);
        } else {
            // Any other element type, or values spaced apart within a row, goes through the slower
            // indexed read.
            for (std::int64_t d = 0; d < dim; ++d) {
                const std::int64_t index[] = {0, i, d};
                row[d] = static_cast<float>(encoderOutput.value(std::span<const std::int64_t>(index)));
            }
        }
    }
    return rows;
}

ParaformerManager::Array ParaformerManager::runDecoder(const FloatRows& frames, std::int64_t frameCount,
                                                       const FloatRows& embeddings, std::int64_t tokenCount) {
    // Both counts are limited to the rows at hand and to the fixed input sizes before anything is
    // copied, so elen and tn state exactly how many rows were filled.
    frameCount = std::min<std::int64_t>({frameCount, Config::maxFrames, std::int64_t(frames.size())});
    tokenCount = std::min<std::int64_t>({tokenCount, Config::maxTokens, std::int64_t(embeddings.size())});
    // The decoder inputs always have their full size, [1, 512, 512] for enc and [1, 128, 512] for
    // ac; a short clip leaves zero rows at the end.
    auto enc = zeroRows(Config::maxFrames, Config::encoderDim);
    copyRows(*enc, frames, frameCount);
    auto ac = zeroRows(Config::maxTokens, Config::encoderDim);
    copyRows(*ac, embeddings, tokenCount);
    const auto result = models_.decoder->prediction(coreml::MLDictionaryFeatureProvider(
        {{"enc", coreml::MLFeatureValue(enc)},
         {"elen", coreml::MLFeatureValue(int32Scalar(std::int32_t(frameCount)))},
         {"ac", coreml::MLFeatureValue(ac)},
         {"tn", coreml::MLFeatureValue(int32Scalar(std::int32_t(tokenCount)))}}));
    auto logits = output(*result, "decoder", "logits");
    // The vocabulary size is not fixed here, so a single column is enough to pass.
    requireRows(*logits, "decoder output `logits`", tokenCount, 1,
                "[1, " + std::to_string(tokenCount) + " or more, vocabulary]");
    return logits;
}

// Picks the best-scoring id of each token row and looks up its text. Ids below 3 and ids not in
// the vocabulary are passed over, so the list can be shorter than the token count: ids 1, 57, 2
// give at most one text.
std::vector<std::string> ParaformerManager::tokenTexts(const MLMultiArray& logits, std::size_t tokenCount,
                                                       bool withoutEmpty) const {
    requireRows(logits, "decoder output `logits`", std::int64_t(tokenCount), 1,
                "[1, " + std::to_string(tokenCount) + " or more, vocabulary]");
    std::vector<std::string> texts;
    for (const int id : argmaxPerRow(logits, tokenCount)) {
        if (id < Config::firstTextId) continue;
        const auto found = models_.vocabulary.find(id);
        if (found == models_.vocabulary.end() || (withoutEmpty && found->second.empty())) continue;
        texts.push_back(found->second);
    }
    return texts;
}

std::string ParaformerManager::decodeText(const MLMultiArray& logits, std::size_t tokenCount) const {
    std::string joined;
    // Empty texts may stay, as they add nothing to the joined string. The pieces are joined
    // without separators, and displayText is applied once to the whole.
    for (const auto& text : tokenTexts(logits, tokenCount, false)) joined += text;
    return displayText(joined);
}

std::vector<TimestampedSegment> ParaformerManager::buildSegments(const MLMultiArray& logits, std::size_t tokenCount,
                                                                 std::span<const float> alphas,
                                                                 std::span<const float> samples) const {
    // Empty texts are left out here because timestampedSegments gives each text a span of its own,
    // and an empty one would take up time.
    return timestampedSegments(tokenTexts(logits, tokenCount, true), alphas, samples);
}

}  // namespace velomir
