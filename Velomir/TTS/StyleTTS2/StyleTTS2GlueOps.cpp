/*
 * Turns per-token model outputs into per-frame inputs and moves values between flat lists and
 * multi-arrays. The durations set the frame count of the alignment, and a channels x tokens matrix
 * multiplied by that alignment repeats each token's column over its frames. The matrices carry no
 * sizes of their own, so callers pass rows and columns that agree with the list's length. The
 * results are newly allocated and the inputs are left unchanged.
 */
#include "Velomir/TTS/StyleTTS2/StyleTTS2GlueOps.hpp"

#include "Platform/Accelerate/VectorOps.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace velomir {

namespace StyleTTS2GlueOps {

// Only index 0 of the first axis is read, and the rank is the one thing checked about the shape.
// Each sigmoid lies between 0 and 1, so a token's sum cannot exceed C.
std::vector<int> durations(const coreml::MLMultiArray& logits) {
    const auto& shape = logits.shape();
    if (shape.size() != 3) throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, T, C]", coreml::shapeText(shape));
    const std::int64_t tokens = shape[1], channels = shape[2];
    std::vector<int> result(std::size_t(std::max<std::int64_t>(tokens, 0)));
    for (std::int64_t i = 0; i < tokens; ++i) {
        float sum = 0;
        for (std::int64_t k = 0; k < channels; ++k) {
            const std::int64_t index[3] = {0, i, k};
            const float x = float(logits.value(std::span<const std::int64_t>(index)));
            sum += 1.0f / (1.0f + std::exp(-x));
        }
        // Tested before rounding, because lround has no defined result for a NaN or infinite
        // value. A single NaN logit makes the whole sum NaN.
        if (!std::isfinite(sum))
            throw StyleTTS2Error::inferenceFailed("duration_predictor",
                                                  "duration of token " + std::to_string(i) + " is not a finite number");
        // The floor keeps a token with strongly negative logits in the speech: a sum near 0 still
        // gives one frame.
        result[std::size_t(i)] = std::max(1, int(std::lround(sum)));
    }
    return result;
}

Alignment alignment(std::span<const int> durations) {
    // The sum becomes the row length, so no duration may be negative; durations() meets this by
    // returning at least 1 for each token.
    const int frames = std::accumulate(durations.begin(), durations.end(), 0);
    Alignment aligned{std::vector<float>(durations.size() * std::size_t(frames), 0.0f), frames};
    std::size_t start = 0;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        const auto length = std::size_t(durations[i]);
        // Row i begins at i * frames and its ones begin where the earlier tokens ended. For
        // durations 2, 1, 3 there are 6 frames, so token 1 fills index 1 * 6 + 2 = 8.
        std::fill_n(aligned.matrix.begin() + std::ptrdiff_t(i * std::size_t(frames) + start), length, 1.0f);
        start += length;
    }
    return aligned;
}

std::vector<float> transpose(std::span<const float> matrix, std::size_t rows, std::size_t columns) {
    std::vector<float> out(rows * columns);
    accelerate::transpose(matrix, rows, columns, out);
    return out;
}

// `inner` is both the column count of a and the row count of b; the result is rows x columns.
std::vector<float> matmul(std::span<const float> a, std::size_t rows, std::size_t inner, std::span<const float> b,
                          std::size_t columns) {
    std::vector<float> out(rows * columns);
    accelerate::matrixProduct(a, b, rows, inner, columns, out);
    return out;
}

// Reads from the input and not from the copy being written; otherwise frame 0 would spread along
// the whole row.
std::vector<float> shiftFramesRight(std::span<const float> matrix, std::size_t rows, std::size_t frames) {
    std::vector<float> out(matrix.begin(), matrix.end());
    if (frames == 0) return out;
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t t = 1; t < frames; ++t) out[r * frames + t] = matrix[r * frames + t - 1];
    return out;
}

// The two weights act apart: alpha touches only values 0 to 127 and beta only 128 to 255. A weight
// of 1 takes the prediction alone, 0 the reference alone.
MixedStyle mixStyle(std::span<const float> predicted, std::span<const float> reference, float alpha, float beta) {
    constexpr auto half = std::size_t(StyleTTS2Constants::styleHalfDim);
    MixedStyle mixed{std::vector<float>(half), std::vector<float>(half)};
    for (std::size_t i = 0; i < half; ++i) {
        mixed.acoustic[i] = alpha * predicted[i] + (1 - alpha) * reference[i];
        mixed.prosodic[i] = beta * predicted[half + i] + (1 - beta) * reference[half + i];
    }
    return mixed;
}

std::unordered_set<std::string> symbolStrings(const std::unordered_map<std::string, std::int32_t>& table) {
    std::unordered_set<std::string> keys;
    for (const auto& [symbol, id] : table) keys.insert(symbol);
    return keys;
}

}  // namespace StyleTTS2GlueOps

namespace StyleTTS2MultiArray {

namespace {

template <typename T>
std::shared_ptr<coreml::MLMultiArray> make(std::span<const T> values, const coreml::MLShape& shape,
                                           coreml::MLMultiArrayDataType type) {
    // The product starts at 1, so an empty shape asks for exactly one value, while any axis of 0
    // asks for none.
    std::int64_t count = 1;
    for (const auto size : shape) count *= size;
    if (count < 0 || std::size_t(count) != values.size())
        throw std::invalid_argument("multi-array shape " + coreml::shapeText(shape) + " does not hold " +
                                    std::to_string(values.size()) + " values");
    auto array = coreml::MLMultiArray::make(shape, type);
    // The bytes are copied unconverted, so T must be the element type that `type` names; the two
    // callers below keep them paired.
    if (!values.empty()) std::memcpy(array->template data<T>(), values.data(), values.size() * sizeof(T));
    return array;
}

}  // namespace

std::shared_ptr<coreml::MLMultiArray> makeFloat32(std::span<const float> values, const coreml::MLShape& shape) {
    return make(values, shape, coreml::MLMultiArrayDataType::float32);
}

std::shared_ptr<coreml::MLMultiArray> makeInt32(std::span<const std::int32_t> values, const coreml::MLShape& shape) {
    return make(values, shape, coreml::MLMultiArrayDataType::int32);
}

std::vector<float> toFloats(const coreml::MLMultiArray& array) { return leadingFloats(array, array.count()); }

coreml::MLShape shape(const coreml::MLMultiArray& array) { return array.shape(); }

}  // namespace StyleTTS2MultiArray
}  // namespace velomir
