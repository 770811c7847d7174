/*
 * Prepares and runs the two models that turn audio samples into a speaker embedding. The
 * constructor reads the model descriptions once and settles the input shapes, usable lengths and
 * batch limit that later calls rely on. Samples go through makeFbankInput into runFbank, which
 * also re-centres the features, and then with a weights array into runEmbedding. warmUp and
 * embedSpan are two complete passes along this path, one with zeros and one with real audio.
 */
#include "Velomir/Diarization/Offline/OfflineEmbeddingExtractor.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/Audio/ZeroFrameFlags.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/Foundation/ZeroCopyFeatureProvider.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

// Gives a pointer into the table, not a copy, so it is good only while the model description
// lives; null means the feature is not declared.
const coreml::MLFeatureDescription* find(const std::map<std::string, coreml::MLFeatureDescription>& table,
                                         const std::string& name) {
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

// Looks at the last two dimensions and no further. {1, 400, -1} gives 400 because its last entry
// is open, while {1, -1, -1} gives the fallback.
std::int64_t lastPositiveDimension(const coreml::MLMultiArrayConstraint& constraint, std::int64_t fallback) {
    const auto& shape = constraint.shape;
    if (shape.empty()) return fallback;
    if (shape.back() >= 1) return shape.back();
    if (shape.size() >= 2 && shape[shape.size() - 2] >= 1) return shape[shape.size() - 2];
    return fallback;
}

// The rank a constraint describes: its first enumerated shape's, else its shape's, else one per
// size range.
std::size_t constraintRank(const coreml::MLMultiArrayConstraint& constraint) {
    const auto& declared = constraint.shapeConstraint;
    if (!declared.enumeratedShapes.empty() && !declared.enumeratedShapes.front().empty())
        return declared.enumeratedShapes.front().size();
    if (!constraint.shape.empty()) return constraint.shape.size();
    return declared.sizeRangeForDimension.size();
}

// The first enumerated shape, else the constraint's shape, its open entries (0 or negative)
// taken from the fallback; without either, the size ranges' lower bounds (open ones from the
// fallback), else the fallback. Every entry at least 1.
Shape resolveShape(const coreml::MLMultiArrayConstraint& constraint, const Shape& fallback) {
    // An index past the end of the fallback repeats its last entry, and an empty fallback counts
    // as 1, so a source of higher rank still gets a value for each open entry.
    auto fromFallback = [&](std::size_t i) {
        return i < fallback.size() ? fallback[i] : (fallback.empty() ? 1 : fallback.back());
    };
    const auto& declared = constraint.shapeConstraint;
    const Shape* source = !declared.enumeratedShapes.empty() && !declared.enumeratedShapes.front().empty()
                              ? &declared.enumeratedShapes.front()
                              : (constraint.shape.empty() ? nullptr : &constraint.shape);
    Shape out;
    if (source) {
        // Open entries are filled by position: {1, 400, -1} with the fallback {1, 1, 400} becomes
        // {1, 400, 400}.
        for (std::size_t i = 0; i < source->size(); ++i) out.push_back((*source)[i] >= 1 ? (*source)[i] : fromFallback(i));
    } else if (!declared.sizeRangeForDimension.empty()) {
        for (std::size_t i = 0; i < declared.sizeRangeForDimension.size(); ++i) {
            const std::int64_t lower = declared.sizeRangeForDimension[i].lowerBound;
            out.push_back(lower >= 1 ? lower : fromFallback(i));
        }
    } else {
        out = fallback;
    }
    // A zero or negative entry may still have come from the fallback; raising it to 1 keeps the
    // array from having no elements.
    for (auto& entry : out) entry = std::max<std::int64_t>(entry, 1);
    return out;
}

// Ones everywhere except the last dimension: rank 4, minimum 3 and last 1600 give {1, 1, 1, 1600}.
// The minimum must be at least 1, since back() needs an element.
Shape fallbackShape(std::size_t rank, std::size_t minimumRank, std::int64_t last) {
    Shape shape(std::max(rank, minimumRank), 1);
    shape.back() = last;
    return shape;
}

std::string joined(const Shape& shape) {
    std::string text;
    for (auto d : shape) text += (text.empty() ? "" : "\u00d7") + std::to_string(d);
    return text;
}

// Rounds instead of truncating, so a time computed as 3.0 / 16000 comes back as 3 samples even if
// the product falls slightly below 3.
std::int64_t roundedSamples(double seconds, double rate) {
    return static_cast<std::int64_t>(std::round(seconds * rate));
}

}  // namespace

OfflineEmbeddingExtractor::OfflineEmbeddingExtractor(std::shared_ptr<const coreml::MLModel> fbankModel,
                                                     std::shared_ptr<const coreml::MLModel> embeddingModel,
                                                     PLDATransform pldaTransform,
                                                     OfflineDiarizerConfig config)
    : fbankModel_(std::move(fbankModel)), embeddingModel_(std::move(embeddingModel)),
      pldaTransform_(std::move(pldaTransform)), config_(std::move(config)),
      logger_("OfflineEmbedding"), memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    // Logs and then throws, so it does not return. The code after each check depends on that when
    // it dereferences the pointer just tested.
    auto fail = [&](const std::string& message) {
        logger_.error(message);
        throw OfflineDiarizationError::processingFailed(message);
    };
    const auto& fbankDescription = fbankModel_->modelDescription();
    const auto& embeddingDescription = embeddingModel_->modelDescription();
    const auto* audio = find(fbankDescription.inputDescriptionsByName, "audio");
    if (!audio || !audio->multiArrayConstraint)
        fail("FBANK model is missing `audio` multiarray input; required for offline pipeline");
    const std::int64_t window = config_.segmentation.windowSamples();
    // The usable length never exceeds the configured window, although the declared shape may. With
    // a window of 1600, a last dimension of 99999 gives 1600 here while fbankInputShape_ keeps
    // 99999; makeInput leaves the rest zero.
    audioSampleCount_ = std::max<std::int64_t>(1, std::min(lastPositiveDimension(*audio->multiArrayConstraint, window), window));
    fbankInputShape_ = resolveShape(*audio->multiArrayConstraint,
                                    fallbackShape(constraintRank(*audio->multiArrayConstraint), 3, audioSampleCount_));
    const auto* features = find(fbankDescription.outputDescriptionsByName, "fbank_features");
    if (!features || features->type != coreml::MLFeatureType::multiArray)
        fail("FBANK model missing `fbank_features` multiarray output");
    const auto* consumed = find(embeddingDescription.inputDescriptionsByName, "fbank_features");
    if (!consumed || consumed->type != coreml::MLFeatureType::multiArray)
        fail("Embedding model missing `fbank_features` multiarray input");
    const auto* weights = find(embeddingDescription.inputDescriptionsByName, "weights");
    if (!weights || !weights->multiArrayConstraint) fail("Embedding model missing `weights` multiarray input");
    // 589 is used when both trailing dimensions of the weights input are open. A declared {1, 0}
    // gives 1 instead, because the dimension before the open one is taken.
    weightFrameCount_ = std::max<std::int64_t>(1, lastPositiveDimension(*weights->multiArrayConstraint, 589));
    weightInputShape_ = resolveShape(*weights->multiArrayConstraint,
                                     fallbackShape(constraintRank(*weights->multiArrayConstraint), 2, weightFrameCount_));
    // Clamped to 1 through 32: a configured 100 becomes 32 and a 0 becomes 1. runFbankBatch does
    // not apply this limit to the inputs it is given.
    modelBatchLimit_ = std::min(std::max(config_.embedding.batchSize, 1), 32);
    if (!find(embeddingDescription.outputDescriptionsByName, "embedding"))
        fail("Embedding model missing `embedding` multiarray output");
    logger_.debug("Offline embedding configured with FBANK input audio[" + joined(fbankInputShape_) +
                  "] \u2192 fbank_features; embedding consumes fbank_features + weights[" +
                  joined(weightInputShape_) + "] (frames=" + std::to_string(weightFrameCount_) +
                  "), maxBatch=" + std::to_string(modelBatchLimit_) + ", output=embedding");
}

OfflineEmbeddingExtractor::Array OfflineEmbeddingExtractor::makeInput(const Shape& shape, const float* values,
                                                                      std::int64_t count, std::int64_t limit) const {
    auto array = memoryOptimizer_->createAlignedArray(shape, MLMultiArrayDataType::float32);
    // Clears the whole array first, so whatever the copy below does not reach reads as 0.0 and not
    // as old memory contents.
    std::memset(array->dataPointer(), 0, array->byteLength());
    // The array's own size is a separate bound, since the shape can come from an enumerated shape
    // smaller than the limit: {1, 1, 800} holds 800 values even when audioSampleCount_ is 1600.
    const auto copied = std::min({count, limit, static_cast<std::int64_t>(array->count())});
    // The test also covers warmUp, which passes a null pointer with a count of 0; memcpy must not
    // be given a null source even for zero bytes.
    if (copied > 0) std::memcpy(array->dataPointer(), values, static_cast<std::size_t>(copied) * sizeof(float));
    return array;
}

OfflineEmbeddingExtractor::Array OfflineEmbeddingExtractor::makeFbankInput(const float* samples,
                                                                           std::int64_t count) const {
    return makeInput(fbankInputShape_, samples, count, audioSampleCount_);
}

OfflineEmbeddingExtractor::Array OfflineEmbeddingExtractor::makeWeightsInput(const std::vector<float>& weights) const {
    return makeInput(weightInputShape_, weights.data(), static_cast<std::int64_t>(weights.size()), weightFrameCount_);
}

std::vector<OfflineEmbeddingExtractor::Array> OfflineEmbeddingExtractor::runFbankBatch(
    const std::vector<Array>& inputs) const {
    std::vector<Array> outputs;
    // The runtime has no batch call; the models are run input by input, in order.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ZeroCopyDiarizerFeatureProvider features({{"audio", MLFeatureValue(inputs[i])}});
        const auto result = fbankModel_->prediction(features);
        const auto value = result->featureValue("fbank_features");
        if (!value || !value->multiArrayValue())
            throw OfflineDiarizationError::processingFailed(
                "FBANK model missing fbank_features output at batch index " + std::to_string(i));
        // Works in place on the model's output, with the audio that produced it, so the arrays
        // returned to the caller are already re-centred. Output i has to stay paired with input i.
        normalizeFbankFeatures(*value->multiArrayValue(), *inputs[i]);
        outputs.push_back(value->multiArrayValue());
    }
    return outputs;
}

OfflineEmbeddingExtractor::Array OfflineEmbeddingExtractor::runFbank(const Array& input) const {
    auto outputs = runFbankBatch({input});
    if (outputs.empty()) throw OfflineDiarizationError::processingFailed("FBANK model produced no output");
    return outputs.front();
}

// Moves each row's zero point to the mean of its non-silent frames. Features that are not float32
// or not of rank 4 stay as the model made them, and of a rank 4 array only index 0 of the first
// two dimensions is touched.
void OfflineEmbeddingExtractor::normalizeFbankFeatures(MLMultiArray& features, const MLMultiArray& audio) const {
    if (features.dataType() != MLMultiArrayDataType::float32 ||
        audio.dataType() != MLMultiArrayDataType::float32 || features.shape().size() != 4)
        return;
    const std::int64_t rows = features.shape()[2];
    const std::int64_t frames = features.shape()[3];
    // Steps through memory by the array's strides, because rows need not lie directly behind one
    // another.
    const std::int64_t s2 = features.strides()[2];
    const std::int64_t s3 = features.strides()[3];
    const auto flags = zeroFrameFlags(audio.data<float>(), static_cast<std::int64_t>(audio.count()), frames);
    std::vector<std::int64_t> sounding;
    for (std::int64_t t = 0; t < frames; ++t)
        if (!flags[static_cast<std::size_t>(t)]) sounding.push_back(t);
    // Without a sounding frame the mean would divide by zero, and without a silent one there is
    // nothing to correct for.
    if (sounding.empty() || static_cast<std::int64_t>(sounding.size()) == frames) return;
    float* values = features.data<float>();
    for (std::int64_t j = 0; j < rows; ++j) {
        float sum = 0;
        for (std::int64_t t : sounding) sum += values[j * s2 + t * s3];
        const float mean = sum / static_cast<float>(sounding.size());
        // The mean comes from the sounding frames but is subtracted from the silent ones too. A
        // row 5, 5, -5, -5 whose last two frames are silent has the mean 5 and becomes 0, 0, -10,
        // -10.
        for (std::int64_t t = 0; t < frames; ++t) values[j * s2 + t * s3] -= mean;
    }
}

// Copies the output element by element into a flat vector, so the result does not depend on the
// lifetime of the model's array. Its length is whatever element count the model returns.
std::vector<float> OfflineEmbeddingExtractor::runEmbedding(const Array& fbank, const Array& weights) const {
    ZeroCopyDiarizerFeatureProvider features(
        {{"fbank_features", MLFeatureValue(fbank)}, {"weights", MLFeatureValue(weights)}});
    const auto result = embeddingModel_->prediction(features);
    const auto value = result->featureValue("embedding");
    if (!value || !value->multiArrayValue())
        throw OfflineDiarizationError::processingFailed("Embedding model missing embedding output");
    const auto& array = *value->multiArrayValue();
    std::vector<float> embedding(array.count());
    for (std::size_t i = 0; i < embedding.size(); ++i) embedding[i] = static_cast<float>(array.value(i));
    return embedding;
}

// Sends zero audio and zero weights through both models and drops the embedding. A model error is
// not caught here and reaches the caller.
void OfflineEmbeddingExtractor::warmUp() const {
    const auto fbank = runFbank(makeFbankInput(nullptr, 0));
    (void)runEmbedding(fbank, makeWeightsInput(std::vector<float>(static_cast<std::size_t>(weightFrameCount_), 0.0f)));
}

std::vector<float> OfflineEmbeddingExtractor::embedSpan(const AudioSampleSource& audio, double start,
                                                        double end) const {
    const double rate = config_.segmentation.sampleRate;
    // The span is cut to the audio at both ends and then to one window, so of a longer span only
    // its first window is embedded.
    const std::int64_t from = std::max<std::int64_t>(0, roundedSamples(start, rate));
    const std::int64_t to = std::min(audio.sampleCount(), roundedSamples(end, rate));
    const std::int64_t window = config_.segmentation.windowSamples();
    const std::int64_t count = std::min(to - from, window);
    // Has to come before the buffers: a negative count would turn into a huge size, and an empty
    // span would make the modulo below divide by zero. A span starting behind the end of the audio
    // lands here, since to is then smaller than from.
    if (count < 1)
        throw OfflineDiarizationError::processingFailed("embedSpan: empty span [" + numberDescription(start) +
                                                        "s, " + numberDescription(end) + "s)");
    std::vector<float> span(static_cast<std::size_t>(count), 0.0f);
    audio.copySamples(span.data(), from, count);
    std::vector<float> tiled(static_cast<std::size_t>(window));
    // Repeats the span from its start: three samples a, b, c fill the window as a, b, c, a, b, c
    // and so on. Passing the short span directly would leave makeInput's zeros behind it.
    for (std::size_t i = 0; i < tiled.size(); ++i) tiled[i] = span[i % span.size()];
    const auto fbank = runFbank(makeFbankInput(tiled.data(), window));
    // Equal weights of 1 for the frames, since the tiled span fills the whole window.
    return runEmbedding(fbank, makeWeightsInput(std::vector<float>(static_cast<std::size_t>(weightFrameCount_), 1.0f)));
}

}  // namespace velomir
