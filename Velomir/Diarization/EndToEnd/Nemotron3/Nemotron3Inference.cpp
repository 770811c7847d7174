// One model call of the Nemotron 3 bundle: the inputs filled (the split graph's chunk projected
// on the CPU), the prediction with the output backings, the outputs read back dense.
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Models.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <chrono>

namespace velomir {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds since `mark`, which moves on to now.
double lap(Clock::time_point& mark) {
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    // The one clock reading both ends a phase and starts the next, so the prep, predict and
    // readback times leave no gap between them.
    mark = now;
    return seconds;
}

// Rounds up, so a partly filled group of mel frames still counts as an encoder frame: with
// subsampling 8, 16 mel frames give 2 and 17 give (17 + 7) / 8 = 3. A negative count is taken as 0
// and gives 0.
int encoderFrames(int melFrames, int subsampling) { return (std::max(melFrames, 0) + subsampling - 1) / subsampling; }

// The output under `name` when the model returned it as an array, else the backing it was given.
std::shared_ptr<coreml::MLMultiArray> outputArray(const coreml::MLFeatureProvider& outputs, const char* name,
                                                  const std::shared_ptr<coreml::MLMultiArray>& backing) {
    const auto value = outputs.featureValue(name);
    if (value && value->type() == coreml::MLFeatureType::multiArray && value->multiArrayValue()) return value->multiArrayValue();
    // May be null: a split bundle makes no embeddings backing, so readOutputs tests that array
    // before it is dereferenced.
    return backing;
}

// `rowStride` counts elements, not bytes. With 2 rows, 3 columns and a stride of 4, source
// elements 0-2 and 4-6 land in out[0] to out[5]; element 3 is padding and is skipped. `out` must
// hold rows * columns floats.
template <typename T> void copyRows(const T* source, std::size_t rows, std::size_t columns, std::size_t rowStride, float* out) {
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) out[r * columns + c] = float(source[r * rowStride + c]);
}

}  // namespace

std::vector<float> Nemotron3Models::floatArray(const coreml::MLMultiArray& array) {
    using coreml::MLMultiArrayDataType;
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    std::vector<float> values(array.count());
    const bool floats = array.dataType() == MLMultiArrayDataType::float32 || array.dataType() == MLMultiArrayDataType::float16;
    // The slow path for whatever the row copy cannot take: an element type other than float32 or
    // float16, or a layout whose last dimension is not contiguous.
    const auto oneByOne = [&] {
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(array.value(i));
        return values;
    };
    if (values.empty()) return values;
    if (strides.empty() || strides.back() != 1 || !floats) return oneByOne();
    const std::size_t rank = shape.size();
    // Only the last two dimensions may carry real extent for the padded-row copy. Shape {1, 3, 8}
    // with a row stride of 16 becomes 3 rows of 8 columns, and the 8 padding elements after each
    // row are dropped.
    const bool leadingOnes = rank >= 2 && std::all_of(shape.begin(), shape.end() - 2, [](std::int64_t d) { return d == 1; });
    std::size_t rows = 1, columns = std::size_t(shape.back()), rowStride = columns;
    if (leadingOnes) {
        rows = std::size_t(shape[rank - 2]);
        rowStride = std::size_t(strides[rank - 2]);
        // A stride shorter than the row would make rows overlap, so it is not treated as padding.
        // A single row never uses its stride, hence the test on `rows`.
        if (rows > 1 && rowStride < columns) return oneByOne();
    } else if (strides != coreml::denseStrides(shape)) {
        return oneByOne();
    } else {
        // A dense array of any other shape is copied as one long row: {2, 3, 4} becomes 1 row of
        // 24 columns, and `rowStride` no longer matters.
        columns = values.size();
    }
    if (array.dataType() == MLMultiArrayDataType::float32) copyRows(array.data<float>(), rows, columns, rowStride, values.data());
    else copyRows(array.data<_Float16>(), rows, columns, rowStride, values.data());
    return values;
}

std::shared_ptr<coreml::MLFeatureProvider> Nemotron3Models::predict(const coreml::MLFeatureProvider& input) {
    try {
        return model_->prediction(input, predictionOptions_);
    } catch (const coreml::MLModelError& error) {
        // Only a refused array (the feature-type code) says the backings do not fit; any other
        // failure passes up and the backings stay for the next chunk.
        if (predictionOptions_.outputBackings.empty() || error.errorCode() != coreml::MLModelError::Code::featureType)
            throw;
        logger().warning("Output backings rejected (" + std::string(error.what()) + "); retrying without them");
        // Cleared before the retry, so the choice holds for later chunks even when the retry
        // itself throws.
        predictionOptions_.outputBackings.clear();
        return model_->prediction(input, predictionOptions_);
    }
}

// Every output is copied out by floatArray, so a result stays valid when the next prediction
// overwrites the backings. Embeddings are asked for by `run` only; runSplit computes its own.
Nemotron3Models::Output Nemotron3Models::readOutputs(const coreml::MLFeatureProvider& outputs, bool withEmbeddings) const {
    Output result;
    result.predictions = floatArray(*outputArray(outputs, "speaker_preds", predsBacking_));
    result.highResPredictions = floatArray(*outputArray(outputs, "speaker_preds_10ms", hiresBacking_));
    if (withEmbeddings) {
        const auto embeddings = outputArray(outputs, "chunk_pre_encode_embs", embsBacking_);
        if (!embeddings) throw Nemotron3Error::inferenceFailed("Missing chunk_pre_encode_embs output");
        result.chunkEmbeddings = floatArray(*embeddings);
    }
    return result;
}

Nemotron3Models::Output Nemotron3Models::run(std::span<const float> features, int length,
                                             const Nemotron3StreamingState& state, const Nemotron3Config& config) {
    auto mark = Clock::now();
    memoryOptimizer_->copyFloats(features, *chunkArray_, 0, true);
    memoryOptimizer_->copyFloats(std::span<const float>(state.spkcache), *spkcacheArray_, 0, true);
    memoryOptimizer_->copyFloats(std::span<const float>(state.fifo), *fifoArray_, 0, true);
    // The three length arrays are created as int32 with one element; the type written here has to
    // match the constructor's.
    chunkLengthArray_->data<std::int32_t>()[0] = length;
    spkcacheLengthArray_->data<std::int32_t>()[0] = state.spkcacheLength;
    fifoLengthArray_->data<std::int32_t>()[0] = state.fifoLength;
    const coreml::MLDictionaryFeatureProvider inputs({
        {"chunk", coreml::MLFeatureValue(chunkArray_)},
        {"chunk_lengths", coreml::MLFeatureValue(chunkLengthArray_)},
        {"spkcache", coreml::MLFeatureValue(spkcacheArray_)},
        {"spkcache_lengths", coreml::MLFeatureValue(spkcacheLengthArray_)},
        {"fifo", coreml::MLFeatureValue(fifoArray_)},
        {"fifo_lengths", coreml::MLFeatureValue(fifoLengthArray_)},
    });
    const double prep = lap(mark);
    const auto outputs = predict(inputs);
    const double predicted = lap(mark);
    auto result = readOutputs(*outputs, true);
    // The embeddings come back for the whole fixed-size chunk; this count says how many leading
    // rows stem from real mel frames.
    result.chunkLength = encoderFrames(length, config.subsamplingFactor);
    result.inputPrepSeconds = prep;
    result.predictSeconds = predicted;
    result.readbackSeconds = lap(mark);
    return result;
}

Nemotron3Models::Output Nemotron3Models::runSplit(std::span<const float> features, int length,
                                                  const Nemotron3StreamingState& state, const Nemotron3Config& config) {
    // The arrays exist only when the object was built with `splitGraph` set, and the projection is
    // handed to the constructor separately, so all four are tested.
    if (!packedArray_ || !attnBiasArray_ || !outputMaskArray_ || !preEncodeProjection_)
        throw Nemotron3Error::invalidState("runSplit called on a non-split configuration");
    auto mark = Clock::now();
    const std::size_t D = std::size_t(config.preEncoderDims), frames = std::size_t(config.chunkFrames());
    // One window row is `subsamplingFactor` consecutive mel frames laid end to end. The product
    // below needs this width to equal `projectionRows`, and D to equal `projectionColumns`.
    const std::size_t width = std::size_t(config.subsamplingFactor * config.melFeatures);
    const std::size_t total = std::size_t(config.totalFrames());
    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    // Short input leaves zero mel frames at the end, and surplus input is cut off.
    std::vector<float> window(frames * width, 0.0f);
    std::copy_n(features.begin(), std::min(features.size(), window.size()), window.begin());
    Output result;
    result.chunkEmbeddings.resize(frames * D);
    // (frames x width) times (width x D) gives one embedding per encoder frame. The destination
    // shares no memory with either operand, which `noalias` requires.
    Eigen::Map<RowMajor>(result.chunkEmbeddings.data(), Eigen::Index(frames), Eigen::Index(D)).noalias() =
        Eigen::Map<const RowMajor>(window.data(), Eigen::Index(frames), Eigen::Index(width)) *
        Eigen::Map<const RowMajor>(preEncodeProjection_->data(), Eigen::Index(projectionRows), Eigen::Index(projectionColumns));

    // Valid cache rows, valid FIFO rows, valid chunk rows, then zeros.
    const std::size_t valid = std::min(std::size_t(encoderFrames(length, config.subsamplingFactor)), frames);
    // Takes the smaller of the stated length and the rows really held, so the copies below cannot
    // read past the vectors. A length of 50 over 40 stored rows gives 40, and a negative length
    // gives 0.
    const std::size_t cached = std::min(std::size_t(std::max(state.spkcacheLength, 0)), state.spkcache.size() / D);
    const std::size_t queued = std::min(std::size_t(std::max(state.fifoLength, 0)), state.fifo.size() / D);
    const std::size_t filled = std::min(cached + queued + valid, total);
    float* packed = packedArray_->data<float>();
    // The array is reused between chunks, so rows left from a longer sequence must be wiped first.
    std::fill_n(packed, total * D, 0.0f);
    float* at = std::copy_n(state.spkcache.begin(), std::min(cached, total) * D, packed);
    at = std::copy_n(state.fifo.begin(), std::min(queued, total - std::min(cached, total)) * D, at);
    // The cache has first claim on the space, then the FIFO, then the chunk. With total 20, cached
    // 10, queued 6 and valid 7, `filled` is 20 and 20 - 16 = 4 chunk rows go in. `filled` is never
    // below the subtracted value, so the unsigned difference cannot wrap.
    std::copy_n(result.chunkEmbeddings.begin(), (filled - std::min(cached + queued, total)) * D, at);
    float* bias = attnBiasArray_->data<float>();
    float* mask = outputMaskArray_->data<float>();
    for (std::size_t i = 0; i < total; ++i) {
        // Bias and mask must switch at the same row as the packed data: with 3 of 5 rows filled,
        // the bias is 0, 0, 0, -30000, -30000 and the mask 1, 1, 1, 0, 0.
        bias[i] = i < filled ? 0.0f : -30000.0f;
        mask[i] = i < filled ? 1.0f : 0.0f;
    }
    const coreml::MLDictionaryFeatureProvider inputs({
        {"packed", coreml::MLFeatureValue(packedArray_)},
        {"attn_bias", coreml::MLFeatureValue(attnBiasArray_)},
        {"output_mask", coreml::MLFeatureValue(outputMaskArray_)},
    });
    const double prep = lap(mark);
    const auto outputs = predict(inputs);
    const double predicted = lap(mark);
    auto read = readOutputs(*outputs, false);
    result.predictions = std::move(read.predictions);
    result.highResPredictions = std::move(read.highResPredictions);
    // Counts the chunk's valid rows, even if fewer fitted into the packed sequence;
    // `chunkEmbeddings` keeps all `frames` rows.
    result.chunkLength = int(valid);
    result.inputPrepSeconds = prep;
    result.predictSeconds = predicted;
    result.readbackSeconds = lap(mark);
    return result;
}

}  // namespace velomir
