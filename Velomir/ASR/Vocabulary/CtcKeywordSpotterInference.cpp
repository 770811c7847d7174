// The CTC model set's runs: samples to the per-frame log-probability matrix.
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using foundation::fixedDecimal;

// A shape of 1 and 80 reads "[1, 80]", and an empty one "[]".
std::string bracketed(const coreml::MLShape& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

// The "audio" input as the mel model declares it: fp16 or fp32, [1, W] or [W], zeros past the
// valid samples.
std::shared_ptr<MLMultiArray> audioInput(const coreml::MLModel& mel, std::span<const float> samples,
                                         std::int64_t windowSamples) {
    const auto& inputs = mel.modelDescription().inputDescriptionsByName;
    const auto audio = inputs.find("audio");
    // Null when the model has no "audio" input or puts no array constraint on it; the array is
    // then one-dimensional fp32.
    const auto* constraint =
        audio != inputs.end() && audio->second.multiArrayConstraint ? &*audio->second.multiArrayConstraint : nullptr;
    const bool half = constraint && constraint->dataType == MLMultiArrayDataType::float16;
    const bool row = constraint && constraint->shape.size() == 2;
    auto array = MLMultiArray::make(row ? coreml::MLShape{1, windowSamples} : coreml::MLShape{windowSamples},
                                    half ? MLMultiArrayDataType::float16 : MLMultiArrayDataType::float32);
    // Writes as many elements as there are samples, so they must not outnumber windowSamples; the
    // single pass cuts them to the window before calling.
    if (half) std::transform(samples.begin(), samples.end(), array->data<_Float16>(), [](float s) { return _Float16(s); });
    else std::copy(samples.begin(), samples.end(), array->data<float>());
    return array;
}

// The frames of the CTC output, each its column scores: [0, t, v] of rank 3, [0, v, 0, t] of rank 4.
CtcDPAlgorithm::Matrix scoreRows(const MLMultiArray& output, std::int64_t maximumElements) {
    const auto& shape = output.shape();
    if (shape.size() != 3 && shape.size() != 4)
        throw ASRError::processingFailed("Unexpected CTC output rank: " + bracketed(shape));
    // A rank 3 shape [1, 200, 1024] and a rank 4 shape [1, 1024, 1, 200] both give 200 rows of
    // 1024 scores.
    const bool frameMajor = shape.size() == 3;
    const std::int64_t frames = frameMajor ? shape[1] : shape[3], columns = frameMajor ? shape[2] : shape[1];
    // Comes before the size check because that one divides by columns.
    if (frames < 1 || columns < 1) return {};
    // Dividing the limit avoids a product that could overflow. With a limit of 16777216 and 1024
    // columns, up to 16384 frames pass.
    if (frames > maximumElements / columns)
        throw ASRError::processingFailed("CTC output too large: " + bracketed(shape));
    CtcDPAlgorithm::Matrix rows(std::size_t(frames), std::vector<float>(std::size_t(columns), 0.0f));
    std::vector<std::int64_t> at(shape.size(), 0);
    for (std::int64_t t = 0; t < frames; ++t)
        for (std::int64_t v = 0; v < columns; ++v) {
            if (frameMajor) at = {0, t, v};
            else at = {0, v, 0, t};
            rows[std::size_t(t)][std::size_t(v)] = float(output.value(at));
        }
    return rows;
}

// The probability-domain average of two log-probability rows, as long as the shorter.
std::vector<float> averaged(const std::vector<float>& a, const std::vector<float>& b) {
    // Computes ln((e^a + e^b) / 2) for each column, with the larger value factored out so that
    // very negative inputs do not underflow in exp. For ln 0.2 and ln 0.4 that is -0.916 + ln 1.5
    // - 0.693 = -1.204, which is ln 0.3.
    std::vector<float> row(std::min(a.size(), b.size()));
    const float ln2 = 0.6931472f;
    for (std::size_t k = 0; k < row.size(); ++k) {
        const float mx = std::max(a[k], b[k]);
        // Two columns at minus infinity stay there, since subtracting mx from them would give NaN.
        // If just one is, the result is the other less ln 2.
        row[k] = std::isinf(mx) && mx < 0 ? mx : mx + std::log(std::exp(a[k] - mx) + std::exp(b[k] - mx)) - ln2;
    }
    return row;
}

}  // namespace

CtcDPAlgorithm::Matrix CtcKeywordSpotter::applyLogSoftmax(const CtcDPAlgorithm::Matrix& scores, int blankId,
                                                          float temperature, float blankBias) {
    CtcDPAlgorithm::Matrix rows;
    rows.reserve(scores.size());
    // Each row is a copy, so the caller's scores stay as they were.
    for (auto row : scores) {
        // An empty row has no maximum to read, but it is kept so that row numbers still match
        // frames.
        if (row.empty()) {
            rows.push_back(std::move(row));
            continue;
        }
        if (temperature != 1.0f)
            for (float& x : row) x /= temperature;
        // Taking the maximum off first keeps each exponential at one or below, so large scores
        // cannot overflow. A row of 0 and 1.0986 has the sum 0.333 + 1 and becomes -1.386 and
        // -0.288, the logs of 0.25 and 0.75.
        const float mx = *std::max_element(row.begin(), row.end());
        float sum = 0.0f;
        for (float x : row) sum += std::exp(x - mx);
        const float logSum = std::log(sum);
        for (float& x : row) x = x - mx - logSum;
        // Applied after the normalization, so with a bias the row no longer sums to one. A
        // positive bias makes blanks less likely and leaves the other columns alone.
        if (blankBias != 0.0f && blankId >= 0 && std::size_t(blankId) < row.size()) row[std::size_t(blankId)] -= blankBias;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Runs the mel model, feeds its features to the encoder, turns the encoder's scores into
// log-probabilities and cuts off the frames that cover padding. The array handed to the mel model
// has the full window length whatever the input, and audio_length carries the number of real
// samples.
CtcLogProbResult CtcKeywordSpotter::computeLogProbsSinglePass(std::span<const float> samples) const {
    // Samples past the window are dropped here, so longer audio has to come through
    // computeLogProbsChunked, which passes at most one window at a time.
    const std::int64_t validSamples = std::min<std::int64_t>(std::int64_t(samples.size()), maxModelSamples);
    const auto valid = samples.first(std::size_t(validSamples));
    auto audio = audioInput(*models.melSpectrogram, valid, maxModelSamples);
    if (debugMode) {
        double largest = 0, sum = 0;
        for (float s : valid) {
            largest = std::max(largest, double(std::fabs(s)));
            sum += s;
        }
        logger.debug("  Audio input: count=" + std::to_string(validSamples) + "/" + std::to_string(maxModelSamples) +
                     ", abs_max=" + fixedDecimal(largest, 4) +
                     ", mean=" + fixedDecimal(validSamples ? sum / double(validSamples) : 0.0, 6));
        std::string middle;
        for (std::size_t i = valid.size() / 2, n = 0; i < valid.size() && n < 5; ++i, ++n)
            middle += (n ? ", " : "") + fixedDecimal(valid[i], 4);
        logger.debug("  mid_5=[" + middle + "]");
    }

    const auto melOutputs = models.melSpectrogram->prediction(coreml::MLDictionaryFeatureProvider(
        {{"audio", MLFeatureValue(audio)}, {"audio_length", MLFeatureValue(int32Scalar(std::int32_t(validSamples)))}}));
    const auto features = multiArrayOutput(*melOutputs, "melspectrogram_features");
    if (!features) throw ASRError::processingFailed("Missing melspectrogram_features from CTC MelSpectrogram model");
    // The length the mel model reports is preferred, then the last dimension of the features.
    // Features of rank 4 override both with their third dimension: [1, 1, 500, 80] gives 500
    // whatever mel_length says.
    std::optional<std::int64_t> melLength;
    if (const auto length = multiArrayOutput(*melOutputs, "mel_length"); length && length->count() > 0)
        melLength = std::int64_t(length->value(std::size_t(0)));
    else if (!features->shape().empty())
        melLength = features->shape().back();
    if (features->shape().size() == 4) melLength = features->shape()[2];
    if (debugMode)
        logger.debug("Mel features shape: " + bracketed(features->shape()) +
                     ", mel_length: " + (melLength ? std::to_string(*melLength) : "nil"));
    if (!melLength && !features->shape().empty()) melLength = features->shape().back();
    // Stops here with a clear error instead of passing the encoder a length of zero or less.
    if (!melLength || *melLength < 1) throw ASRError::processingFailed("Invalid mel_length for CTC encoder input");

    std::map<std::string, MLFeatureValue> encoderInputs = {
        {"melspectrogram_features", MLFeatureValue(features)}, {"mel_length", MLFeatureValue(int32Scalar(std::int32_t(*melLength)))}};
    // The try covers just the making of this extra input; errors from the encoder's own run below
    // still reach the caller.
    try {
        auto one = MLMultiArray::make({1, 1, 1, 1}, MLMultiArrayDataType::float16);
        one->data<_Float16>()[0] = _Float16(1.0f);
        encoderInputs.emplace("input_1", MLFeatureValue(one));
    } catch (const std::exception&) {
        // The encoders that need no such input run without it.
    }
    const auto encoderOutputs = models.encoder->prediction(coreml::MLDictionaryFeatureProvider(encoderInputs));
    const auto raw = multiArrayOutput(*encoderOutputs, "ctc_head_raw_output");
    const auto softmaxed = multiArrayOutput(*encoderOutputs, "ctc_head_output");
    if (debugMode)
        logger.debug(std::string("CTC outputs available: ctc_head_raw_output=") + (raw ? "true" : "false") +
                     ", ctc_head_output=" + (softmaxed ? "true" : "false"));
    // The raw scores win when the encoder offers both outputs. Whichever is chosen takes the same
    // way through applyLogSoftmax.
    const auto chosen = raw ? raw : softmaxed;
    if (!chosen)
        throw ASRError::processingFailed(
            "Missing CTC head output from encoder model (expected ctc_head_raw_output or ctc_head_output)");
    if (debugMode) {
        logger.debug("CTC raw output shape: " + bracketed(chosen->shape()));
        logger.debug(std::string("Using output: ") +
                     (raw ? "ctc_head_raw_output (raw logits)" : "ctc_head_output (post-softmax)"));
    }
    auto rows = applyLogSoftmax(scoreRows(*chosen, maximumWindowElements), blankId, temperature, blankBias);

    const std::int64_t F = std::int64_t(rows.size());
    std::int64_t kept = F;
    // A short input was padded to the full window, so its last frames describe silence that was
    // not in the audio. With a window of 240000 samples and 200 frames, a frame spans 1200
    // samples; 50000 samples reach 41.67 frames, and 42 are kept.
    if (F > 0 && validSamples < maxModelSamples) {
        const double samplesPerFrame = double(maxModelSamples) / double(F);
        const auto validFrames = std::int64_t(std::ceil(double(validSamples) / samplesPerFrame));
        // At least one frame stays, however few samples there were.
        kept = std::clamp<std::int64_t>(validFrames, 1, F);
        if (debugMode) {
            logger.debug("[DEBUG] Trimming CTC frames:");
            logger.debug("[DEBUG]   totalFrames=" + std::to_string(F) + ", sampleCount=" + std::to_string(validSamples) +
                         ", maxModelSamples=" + std::to_string(maxModelSamples));
            logger.debug("[DEBUG]   samplesPerFrame=" + fixedDecimal(samplesPerFrame, 2) +
                         ", validFrames=" + std::to_string(validFrames) + ", clampedFrames=" + std::to_string(kept));
        }
        rows.resize(std::size_t(kept));
    }
    if (debugMode)
        logger.debug("Log-probs: " + std::to_string(kept) + " frames (total: " + std::to_string(F) +
                     "), vocab size: " + std::to_string(rows.empty() ? 0 : rows.front().size()));
    CtcLogProbResult result;
    // Derived from the frames kept, so that frames times duration equals the audio used: 50000
    // samples in 42 frames at 16000 Hz give 0.0744 s each, 3.125 s in all. With no frames it is 0,
    // which computeLogProbsChunked tests for.
    result.frameDuration = kept > 0 ? double(validSamples) / double(kept) / double(sampleRate) : 0.0;
    result.totalFrames = kept;
    result.audioSamplesUsed = validSamples;
    result.logProbs = std::move(rows);
    return result;
}

// Runs the single pass on overlapping windows and joins their rows, averaging where two windows
// cover the same audio.
CtcLogProbResult CtcKeywordSpotter::computeLogProbsChunked(std::span<const float> samples) const {
    const std::int64_t total = std::int64_t(samples.size());
    const std::int64_t stride = maxModelSamples - chunkOverlapSamples;
    // Without a positive stride the loop below would not advance.
    if (stride <= 0) throw ASRError::processingFailed("CTC chunk overlap must be shorter than the chunk");
    std::vector<std::pair<std::int64_t, std::int64_t>> chunks;
    // Ends with the first window that reaches the end of the audio. At the default sizes the
    // stride is 208000, so 500000 samples give 0-240000, 208000-448000 and 416000-500000.
    for (std::int64_t start = 0;;) {
        chunks.emplace_back(start, std::min(start + maxModelSamples, total));
        if (start + maxModelSamples >= total) break;
        start += stride;
        if (start >= total) break;
    }
    const auto seconds = [&](std::int64_t sample) { return fixedDecimal(double(sample) / double(sampleRate), 2); };
    if (debugMode) {
        logger.debug("=== Chunked CTC Processing ===");
        logger.debug("Total samples: " + std::to_string(total) + " (" + seconds(total) + "s)");
        logger.debug("Chunk size: " + std::to_string(maxModelSamples) + ", overlap: " + std::to_string(chunkOverlapSamples) +
                     ", stride: " + std::to_string(stride));
        logger.debug("Number of chunks: " + std::to_string(chunks.size()));
    }
    std::vector<CtcLogProbResult> results;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const auto [start, end] = chunks[i];
        if (debugMode)
            logger.debug("  Chunk " + std::to_string(i + 1) + "/" + std::to_string(chunks.size()) + ": samples [" +
                         std::to_string(start) + "-" + std::to_string(end) + "] = [" + seconds(start) + "-" +
                         seconds(end) + "s]");
        results.push_back(computeLogProbsSinglePass(samples.subspan(std::size_t(start), std::size_t(end - start))));
        if (debugMode)
            logger.debug("    -> " + std::to_string(results.back().totalFrames) +
                         " frames, frameDuration=" + fixedDecimal(results.back().frameDuration, 4) + "s");
    }
    CtcLogProbResult joined;
    // The first window's duration is the divisor for the overlap and the duration of the whole
    // result, so without one the result is empty.
    if (results.empty() || !(results.front().frameDuration > 0)) return joined;
    const double d = results.front().frameDuration;
    // Rounded down to whole frames: 32000 samples at 16000 Hz are 2 s, and at 0.075 s per frame
    // that makes 26.
    const auto overlapFrames = std::int64_t(double(chunkOverlapSamples) / double(sampleRate) / d);
    CtcDPAlgorithm::Matrix& rows = joined.logProbs;
    for (std::size_t i = 0; i < results.size(); ++i) {
        auto& chunk = results[i].logProbs;
        if (chunk.empty()) continue;
        if (i == 0) {
            rows = std::move(chunk);
            continue;
        }
        // Capped by both sides, since a short last window may hold fewer frames than the overlap.
        const auto n = std::size_t(std::min<std::int64_t>({std::int64_t(rows.size()), overlapFrames, std::int64_t(chunk.size())}));
        // The last n joined rows are matched with the first n of the new window. With 200 rows on
        // each side and n = 26, rows 174 to 199 are averaged and the other 174 appended, 374 in
        // all.
        for (std::size_t j = 0; j < n; ++j) {
            auto& row = rows[rows.size() - n + j];
            row = averaged(row, chunk[j]);
        }
        // Has to follow the averaging, which counts back from the end of rows. The appended rows
        // are moved out of results, so their contents are gone from there.
        rows.insert(rows.end(), std::make_move_iterator(chunk.begin() + std::ptrdiff_t(n)),
                    std::make_move_iterator(chunk.end()));
    }
    if (debugMode) {
        logger.debug("Concatenated: " + std::to_string(rows.size()) + " total frames");
        logger.debug("Overlap frames averaged: " + std::to_string(overlapFrames) + " per boundary");
        logger.debug("==============================");
    }
    // Counted after joining, so frames in an overlap count once, unlike the sum of the windows'
    // own totals.
    joined.totalFrames = std::int64_t(rows.size());
    joined.frameDuration = d;
    joined.audioSamplesUsed = total;
    return joined;
}

}  // namespace velomir
