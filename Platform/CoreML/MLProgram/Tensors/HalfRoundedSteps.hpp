#pragma once
// Steps whose half-precision values are rounded in the registers that make them: the steps that
// finish a row of a product's results after its sums (an activation, a scale, an addend; a
// gate's product), the norm of a row of activations, a softmax row and an elementwise step of two
// operands. Each step's values are rounded as the step on its own and then
// accelerate::roundToHalfPrecision would round them, but the arithmetic steps run together in
// one loop, 16 values at a time, each rounding in registers: on AVX-512 by its conversion
// instructions, on AVX2 and baseline x86-64 by the rounding in place's integer arithmetic
// (HalfFloat.hpp). The same values as the steps one after another, bit for bit.
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <cstddef>
#include <optional>

namespace coreml::mlprogram {

// In this order: with `roundToHalf` and `roundsGiven`, the given values rounded; the activation,
// if any (applyFloatFunction's arithmetic: on AVX-512 a product's folded activation in the
// registers that round it, any other in applyFloatFunction's loop); times `scale`, if any; plus
// addend[i], if any; with `roundToHalf` each of those steps' values rounded.
struct FinishingSteps {
    bool roundsGiven = false;
    std::optional<FloatFunction> activation = std::nullopt;
    FunctionParameters parameters = {};
    std::optional<float> scale = std::nullopt;
    const float* addend = nullptr;
    bool roundToHalf = false;
};

// values[i] through `steps` for i < count.
void finishFloats(const FinishingSteps& steps, float* values, std::size_t count);

// A gate's halves: values[i] = values[i] · sigmoid(gates[i]), with `roundToHalf` the values,
// the gates, their sigmoid and the product each rounded to half precision. gates may be left
// with their sigmoids.
void gateFloats(float* values, float* gates, std::size_t count, bool roundToHalf);

// normalizeRow's row rounded to half precision as it is made (not written before it is rounded):
// out[i] = (in[i] − mean) · (1 / √(variance + epsilon)) · gamma[i] + beta[i], rounded; out may be
// in.
void normalizeRowToHalf(const float* in, float* out, std::size_t count, double epsilon, const float* gamma,
                        const float* beta);

// softmaxRow's row (not the logarithm) rounded to half precision as its division makes it.
void softmaxRowToHalf(const float* in, float* out, std::size_t count);

// combineFloats' values rounded to half precision as they are made (maximum and minimum after
// them); out may be a or b.
void combineFloatsToHalf(FloatOperation operation, const float* a, bool aRepeated, const float* b, bool bRepeated, float* out,
                         std::size_t count);

// The ways of rounding in registers, each where the processor has its instructions; the steps
// above take the widest, a test any that runs.
enum class RoundingRoad { portable, avx2, avx512 };
bool roundingRoadRuns(RoundingRoad road);
void finishFloats(const FinishingSteps& steps, float* values, std::size_t count, RoundingRoad road);
void gateFloats(float* values, float* gates, std::size_t count, bool roundToHalf, RoundingRoad road);
void normalizeRowToHalf(const float* in, float* out, std::size_t count, double epsilon, const float* gamma,
                        const float* beta, RoundingRoad road);
void softmaxRowToHalf(const float* in, float* out, std::size_t count, RoundingRoad road);
void combineFloatsToHalf(FloatOperation operation, const float* a, bool aRepeated, const float* b, bool bRepeated, float* out,
                         std::size_t count, RoundingRoad road);

}  // namespace coreml::mlprogram
