#pragma once
// The steps that finish a row of a product's results after its sums (an activation, a scale, an
// addend; a gate's product), the norm of a row of its activations and a softmax row, each step's
// values rounded to half precision as the step on its own would round them
// (accelerate::roundToHalfPrecision), but the arithmetic steps made together in one loop, each
// rounding done in registers: 16 values at a time on AVX-512 by its conversion instructions, on
// AVX2 and baseline x86-64 by the same integer arithmetic as the rounding in place
// (HalfFloat.hpp). The same values as the steps one after another, bit for bit.
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <cstddef>
#include <optional>

namespace coreml::mlprogram {

// In this order: with `roundToHalf` and `roundsGiven`, the given values rounded; the activation,
// if any (applyFloatFunction, by the function's own loop); times `scale`, if any; plus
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
// the gates, their sigmoid and the product each rounded to half precision. gates is left with
// the sigmoids (of the gates rounded, unrounded).
void gateFloats(float* values, float* gates, std::size_t count, bool roundToHalf);

// normalizeRow's row rounded to half precision as it is made (not written before it is rounded):
// out[i] = (in[i] − mean) · (1 / √(variance + epsilon)) · gamma[i] + beta[i], rounded; out may be
// in.
void normalizeRowToHalf(const float* in, float* out, std::size_t count, double epsilon, const float* gamma,
                        const float* beta);

// softmaxRow's row (not the logarithm) rounded to half precision as its division makes it.
void softmaxRowToHalf(const float* in, float* out, std::size_t count);

// The ways of rounding in registers, each where the processor has its instructions; finishFloats
// and gateFloats take the widest, a test any that runs.
enum class FinishingRoad { portable, avx2, avx512 };
bool finishingRoadRuns(FinishingRoad road);
void finishFloats(const FinishingSteps& steps, float* values, std::size_t count, FinishingRoad road);
void gateFloats(float* values, float* gates, std::size_t count, bool roundToHalf, FinishingRoad road);
void normalizeRowToHalf(const float* in, float* out, std::size_t count, double epsilon, const float* gamma,
                        const float* beta, FinishingRoad road);
void softmaxRowToHalf(const float* in, float* out, std::size_t count, FinishingRoad road);

}  // namespace coreml::mlprogram
