#pragma once
// The float32 loops of the elementwise, activation, normalization and reduction kernels, written
// so the compiler vectorizes them, and built for AVX-512, AVX2 and baseline x86-64, the widest
// the processor has chosen when the program runs. exp, tanh and erf are float approximations
// (within about two float ulp of the exact values); results do not depend on the instruction
// set chosen. sin and cos compute in double and round once. Sums are kept in double.
#include <cstddef>

namespace coreml::mlprogram {

// Functions of one element. NaN passes through each; ±inf and overflow give what the exact
// function gives in float.
enum class FloatFunction {
    relu,         // max(x, 0)
    relu6,        // min(max(x, 0), 6)
    sigmoid,      // 1 / (1 + e^-x)
    tanh,
    silu,         // x · sigmoid(x)
    geluExact,    // x/2 · (1 + erf(x / √2))
    geluTanh,     // x/2 · (1 + tanh(√(2/π) · (x + 0.044715 x³)))
    geluSigmoid,  // x · sigmoid(1.702 x)
    erf,
    exp,
    sqrt,
    rsqrt,        // 1 / √(x + epsilon), the sum in float
    inverse,      // 1 / (x + epsilon), the sum in float
    abs,
    square,
    softsign,     // x / (1 + |x|)
    leakyRelu,    // x ≥ 0 ? x : alpha · x
    linear,       // alpha · x + beta
    scaledTanh,   // alpha · tanh(beta · x)
    sin,          // in double, rounded once (see VectorLoops.cpp)
    cos,
};

// The scalars a function may take.
struct FunctionParameters {
    float alpha = 0, beta = 0, epsilon = 0;
};

// out[i] = function(in[i]) for i < count; out may be in.
void applyFloatFunction(FloatFunction function, const float* in, float* out, std::size_t count,
                        const FunctionParameters& parameters = {});

// Binary arithmetic; maximum and minimum let NaN win, as numpy's do.
enum class FloatOperation { add, sub, mul, div, maximum, minimum };

// out[i] = a[i] op b[i] for i < count, where an operand marked `repeated` gives its one value
// a[0] (b[0]) to every i.
void combineFloats(FloatOperation operation, const float* a, bool aRepeated, const float* b, bool bRepeated,
                   float* out, std::size_t count);

// Σ values and Σ (values − mean)², accumulated in double.
double sumOfFloats(const float* values, std::size_t count);
double sumOfSquaredDeviations(const float* values, std::size_t count, double mean);
// Σ |values| and Σ values², in double.
double sumOfMagnitudes(const float* values, std::size_t count);
double sumOfSquares(const float* values, std::size_t count);
// Σ of each value's float square after a float subtraction (d = v − shift, then d · d, each
// rounded to float as float steps make them), in double, in sumOfFloats' order: sumOfFloats
// over those squares.
double sumOfFloatSquares(const float* values, std::size_t count, float shift);
// The largest and smallest value (NaN when any is NaN); −inf and +inf for no values.
float largestFloat(const float* values, std::size_t count);
float smallestFloat(const float* values, std::size_t count);

// The first i < count whose values[i] compares so with `than` (greater, less or equal; unordered:
// the first NaN, `than` not read), or count when there is none: a block of 64 values is compared
// at once and looked into only when one of them matches.
enum class FloatComparison { greater, less, equal, unordered };
std::size_t firstComparing(const float* values, std::size_t count, FloatComparison comparison, float than = 0);

// out[i] = (in[i] − mean) · scale · gamma[i] + beta[i], gamma and beta optional (null for 1 and
// 0); out may be in.
void normalizeFloats(const float* in, float* out, std::size_t count, float mean, float scale, const float* gamma,
                     const float* beta);
// The mean of `count` contiguous values and 1 / √(variance + epsilon), both in double
// (sumOfFloats, sumOfSquaredDeviations).
struct Moments {
    double mean = 0, inverse = 0;
};
Moments momentsOf(const float* values, std::size_t count, double epsilon);
// A layer norm's row: out[i] = (in[i] − mean) · (1 / √(variance + epsilon)) · gamma[i] + beta[i],
// the moments taken in double (momentsOf) and the mean and the inverse each rounded to float for
// normalizeFloats; out may be in.
void normalizeRow(const float* in, float* out, std::size_t count, double epsilon, const float* gamma, const float* beta);
// out[i] = (in[i] − mean) · scale + shift; out may be in.
void shiftAndScaleFloats(const float* in, float* out, std::size_t count, float mean, float scale, float shift);

// out[i] += weight · in[i · stride] for i < count.
void accumulateScaled(float* out, const float* in, std::size_t stride, float weight, std::size_t count);
// in[0, count) split by phase under `stride`: phases[p · phaseWidth + q] = in[q · stride + p]
// for every q · stride + p < count (phaseWidth at least count / stride, rounded up).
void splitPhases(const float* in, std::size_t count, std::size_t stride, float* phases, std::size_t phaseWidth);

// Softmax of one row, stably from its maximum: out[i] = e^(in[i] − max) / Σ, or with
// `logarithm` its logarithm (in[i] − max) − log Σ. out may be in.
void softmaxRow(const float* in, float* out, std::size_t count, bool logarithm);
// A softmax row's terms: out[i] = e^(in[i] − max) for i < count, and their sum (in double,
// rounded to float), which softmaxRow divides them by. out may be in.
float softmaxTerms(const float* in, float* out, std::size_t count);

}  // namespace coreml::mlprogram
