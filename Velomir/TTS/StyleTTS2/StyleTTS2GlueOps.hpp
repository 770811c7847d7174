#pragma once
// The array work between the StyleTTS2 model stages: durations from the duration logits, the
// token-to-frame alignment, row-major transposes and products, the one-frame shift before the
// decoder, the mix of predicted and reference styles, and the symbol table's keys as the
// lexicon's allowed tokens; and the conversions between float lists and multi-arrays.
// Matrices are flat row-major float lists. Nothing here keeps state.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velomir {

namespace StyleTTS2GlueOps {

// For logits [1, T, C]: each token's sum over C of sigmoid(x), rounded half away from zero and
// at least 1. Throws StyleTTS2Error::invalidTensorShape ("duration_logits", "[1, T, C]", the
// shape) for another rank, and inferenceFailed ("duration_predictor") for a sum that is not finite.
std::vector<int> durations(const coreml::MLMultiArray& logits);

struct Alignment {
    std::vector<float> matrix;  // T x frames, row i ones over token i's frames
    int frames = 0;
};
Alignment alignment(std::span<const int> durations);

std::vector<float> transpose(std::span<const float> matrix, std::size_t rows, std::size_t columns);
std::vector<float> matmul(std::span<const float> a, std::size_t rows, std::size_t inner, std::span<const float> b,
                          std::size_t columns);
// In each row of `frames`: frame 0 kept, frame t takes frame t - 1.
std::vector<float> shiftFramesRight(std::span<const float> matrix, std::size_t rows, std::size_t frames);

struct MixedStyle {
    std::vector<float> acoustic;  // alpha predicted + (1 - alpha) reference, first half
    std::vector<float> prosodic;  // beta predicted + (1 - beta) reference, second half
};
// Both styles hold 256 values.
MixedStyle mixStyle(std::span<const float> predicted, std::span<const float> reference, float alpha, float beta);

std::unordered_set<std::string> symbolStrings(const std::unordered_map<std::string, std::int32_t>& table);

}  // namespace StyleTTS2GlueOps

namespace StyleTTS2MultiArray {

// A dense array of the shape holding the values; std::invalid_argument when the shape's element
// count is not the number of values.
std::shared_ptr<coreml::MLMultiArray> makeFloat32(std::span<const float> values, const coreml::MLShape& shape);
std::shared_ptr<coreml::MLMultiArray> makeInt32(std::span<const std::int32_t> values, const coreml::MLShape& shape);
// Every element in row-major order, read through the array's strides.
std::vector<float> toFloats(const coreml::MLMultiArray& array);
coreml::MLShape shape(const coreml::MLMultiArray& array);

}  // namespace StyleTTS2MultiArray
}  // namespace velomir
