#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include "Platform/CoreML/MLProgram/Tensors/FloatFunctionMath.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

// The loops below are vectorized however the file is built: at -O2 GCC vectorizes only loops
// that need no run-time alias check, and not at all where a select could raise a floating
// exception. No option here changes a value: exceptions' flags and errno are never read.
// (clang has no such pragma and builds the file with the build's own options.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3", "vect-cost-model=dynamic", "no-trapping-math", "no-math-errno")
#endif

// Each entry point is built three times and the widest the processor supports is bound at load.
#if defined(__x86_64__)
#define VECTOR_CLONES [[gnu::target_clones("avx512f", "avx2", "default")]]
#else
#define VECTOR_CLONES
#endif
#define INLINE [[gnu::always_inline]] inline

namespace coreml::mlprogram {
namespace {

INLINE bool isNaN(float x) { return x != x; }

// The exponential, the sigmoid and tanh as FloatFunctionMath.hpp writes them for a float.
using floatmath::exponential;
using floatmath::hyperbolicTangent;
using floatmath::polynomial;
using floatmath::timesSigmoid;

// erf(x) / x for |x| < 1, a polynomial in x².
INLINE float errorRatio(float x) {
    return polynomial(x * x, -5.625393596e-4f, 4.916022727e-3f, -2.670994888e-2f, 1.128013023e-1f,
                      -3.761231973e-1f, 1.128379121e+0f);
}

// erfc(t) for t ≥ 1: e^-t² · g(t), g(t) = erfc(t) · e^t² a polynomial in 1/t up to t = 2 and
// 1/t times one in 1/t² beyond. 0 beyond t = 10, where erfc is below every float.
INLINE float complementaryError(float t) {
    const float c = t > 10.0f ? 10.0f : t;
    const float u = 1.0f / c, w = u * u;
    const float near = polynomial(u, -1.799773936e-2f, 1.196476430e-1f, -3.479867504e-1f, 5.635745147e-1f,
                                  -4.939472576e-1f, 4.464785026e-2f, 5.594918049e-1f, 1.535094858e-4f);
    const float far = polynomial(w, -9.354023586e+0f, 1.191977246e+1f, -7.096060848e+0f, 2.843687075e+0f,
                                 -1.007152680e+0f, 4.213988401e-1f, -2.820652444e-1f, 5.641894072e-1f);
    const float value = exponential(-(c * c)) * (c < 2.0f ? near : far * u);
    return t > 10.0f ? 0.0f : value;
}

INLINE float errorFunction(float x) {
    const float magnitude = __builtin_fabsf(x);
    const float large = __builtin_copysignf(1.0f - complementaryError(magnitude), x);
    return magnitude < 1.0f ? x * errorRatio(x) : large;
}

// x/2 · (1 + erf(x / √2)), with 1 + erf taken from erfc where erf is near −1.
INLINE float exactGelu(float x) {
    const float z = x * 0.7071067811865476f;
    const float complement = complementaryError(__builtin_fabsf(z));
    const float onePlusErf = __builtin_fabsf(z) < 1.0f ? 1.0f + z * errorRatio(z) : z < 0 ? complement : 2.0f - complement;
    return 0.5f * x * onePlusErf;
}

// sin(x) of a float (cos(x) with `quarterTurns` 1), computed in double and rounded once: x =
// n · π/2 + r with |r| ≤ π/4, π/2 in three parts of 33 bits (fdlibm's), so that n · part is exact
// for |x| below kLargestReducedSine and r keeps its digits beside a multiple of π/2 (every float
// stays at least 2^-30 from one there); then sin r or cos r by the quadrant, from the
// polynomials of fdlibm's kernels. Results agree with the double sine rounded to float but
// where the exact value lies within a few parts in 10^16 of a rounding boundary. x beyond the
// bound, infinite or NaN is left to the caller (outsideReducedSine).
constexpr double kLargestReducedSine = 1048576.0;

INLINE bool outsideReducedSine(float x) { return !(__builtin_fabsf(x) < float(kLargestReducedSine)); }

// The largest of the values' magnitudes as bits (NaN's above infinity's, which are above every
// float's): a vector max a lane, where a test of each value against a bound stayed scalar.
INLINE std::uint32_t largestMagnitudeBits(const float* values, std::size_t count) {
    std::uint32_t largest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t bits = __builtin_bit_cast(std::uint32_t, values[i]) & 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    return largest;
}

INLINE float reducedSine(float value, std::int64_t quarterTurns) {
    const double x = outsideReducedSine(value) ? 0.0 : double(value);
    // n = x · 2/π rounded to an integer, read from the low bits of a sum at 1.5 · 2^52.
    constexpr double kRounder = 6755399441055744.0;
    const double shifted = x * 6.36619772367581382433e-01 + kRounder;
    const double n = shifted - kRounder;
    const std::int64_t quadrant = (__builtin_bit_cast(std::int64_t, shifted) + quarterTurns) & 3;
    double r = x - n * 1.57079632673412561417e+00;
    r = r - n * 6.07710050630396597660e-11;
    r = r - n * 2.02226624871116645580e-21;
    // sin r = r + r·z·S(z) and cos r = (1 − z/2) + z²·C(z), z = r²: one polynomial a lane, its
    // coefficients chosen by the quadrant, evaluated as each would be on its own.
    const double z = r * r;
    // All ones for a cosine lane: a choice by bits, which the vectorizer keeps in registers.
    const std::int64_t cosine = -(quadrant & 1);
    const auto pick = [cosine](double ofCosine, double ofSine) {
        return __builtin_bit_cast(double, (__builtin_bit_cast(std::int64_t, ofCosine) & cosine) |
                                              (__builtin_bit_cast(std::int64_t, ofSine) & ~cosine));
    };
    const double p =
        pick(4.16666666666666019037e-02, -1.66666666666666324348e-01) +
        z * (pick(-1.38888888888741095749e-03, 8.33333333332248946124e-03) +
             z * (pick(2.48015872894767294178e-05, -1.98412698298579493134e-04) +
                  z * (pick(-2.75573143513906633035e-07, 2.75573137070700676789e-06) +
                       z * (pick(2.08757232129817482790e-09, -2.50507602534068634195e-08) +
                            z * pick(-1.13596475577881948265e-11, 1.58969099521155010221e-10)))));
    const double magnitude = pick(1.0 - 0.5 * z, r) + pick(z * z, r * z) * p;
    return float((quadrant & 2) ? -magnitude : magnitude);
}

// sin x for |x| ≤ kSmallSine, where reducedSine's quotient n is 0 (x · 2/π stays below 1/2, so
// its rounding gives 0 and quadrant 0): r = x, and the sine kernel's polynomial in the same
// order, so the same double and the same float as reducedSine gives there.
constexpr float kSmallSine = 0.78f;

INLINE float smallSine(float value) {
    const double r = double(value);
    const double z = r * r;
    const double p =
        -1.66666666666666324348e-01 +
        z * (8.33333333332248946124e-03 +
             z * (-1.98412698298579493134e-04 +
                  z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
    return float(r + (r * z) * p);
}

// Runs of this many sines take the small road where every argument of the run allows it.
constexpr std::size_t kSineRun = 16;

template <typename Function> INLINE void mapEach(const float* in, float* out, std::size_t count, Function function) {
    for (std::size_t i = 0; i < count; ++i) out[i] = function(in[i]);
}

template <typename Operation>
INLINE void combineEach(const float* a, bool aRepeated, const float* b, bool bRepeated, float* out, std::size_t count,
                        Operation operation) {
    if (aRepeated && bRepeated) {
        const float value = operation(a[0], b[0]);
        for (std::size_t i = 0; i < count; ++i) out[i] = value;
    } else if (aRepeated) {
        const float left = a[0];
        for (std::size_t i = 0; i < count; ++i) out[i] = operation(left, b[i]);
    } else if (bRepeated) {
        const float right = b[0];
        for (std::size_t i = 0; i < count; ++i) out[i] = operation(a[i], right);
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = operation(a[i], b[i]);
    }
}

// Partial sums in fixed lanes, then the lanes and the tail in order: the vectorizer keeps the
// lanes in registers, and the order of additions is the same on every instruction set.
constexpr std::size_t kLanes = 16;

template <typename Term> INLINE double laneSum(const float* values, std::size_t count, Term term) {
    double lanes[kLanes] = {};
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (std::size_t l = 0; l < kLanes; ++l) lanes[l] += term(values[i + l]);
    double total = 0;
    for (std::size_t l = 0; l < kLanes; ++l) total += lanes[l];
    for (; i < count; ++i) total += term(values[i]);
    return total;
}

// Eight float lanes (and their compare masks) in the compiler's vector types, which it lowers
// to the widest registers the clone has (two halves each on baseline x86-64): a select between
// them stays a vector compare and blend, which the vectorizer does not make of the scalar form.
using EightFloats = float __attribute__((vector_size(8 * sizeof(float))));
using EightMasks = std::int32_t __attribute__((vector_size(8 * sizeof(float))));

// The largest value (`largest`) or the smallest (NaN preferred to any: the first NaN of the
// values), starting from `none`. kLanes lanes, in two vectors of eight, keep their best and
// whether they met a NaN apart; then the lanes in order and the tail.
template <bool largest> INLINE float laneBest(const float* values, std::size_t count, float none) {
    static_assert(kLanes == 16, "two vectors of eight lanes");
    const auto better = [](float value, float best) { return largest ? value > best : value < best; };
    EightFloats low = none - EightFloats{}, high = low;
    EightMasks unordered = {};
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        EightFloats first, second;
        __builtin_memcpy(&first, values + i, sizeof first);
        __builtin_memcpy(&second, values + i + 8, sizeof second);
        if constexpr (largest) low = first > low ? first : low, high = second > high ? second : high;
        else low = first < low ? first : low, high = second < high ? second : high;
        unordered |= (first != first) | (second != second);
    }
    std::int32_t anyNaN = 0;
    float best = none;
    for (std::size_t l = 0; l < 8; ++l) {
        anyNaN |= unordered[l];
        best = better(low[l], best) ? low[l] : best;
    }
    for (std::size_t l = 0; l < 8; ++l) best = better(high[l], best) ? high[l] : best;
    for (; i < count; ++i) {
        anyNaN |= isNaN(values[i]) ? 1 : 0;
        best = better(values[i], best) ? values[i] : best;
    }
    if (anyNaN)
        for (std::size_t j = 0; j < count; ++j)
            if (isNaN(values[j])) return values[j];
    return best;
}

// Whether `value` (a float, or EightFloats lane by lane into `out`) compares so with `than`.
template <FloatComparison comparison, typename Value, typename Out>
INLINE void compareWith(const Value& value, [[maybe_unused]] float than, Out& out) {
    if constexpr (comparison == FloatComparison::greater) out = value > than;
    else if constexpr (comparison == FloatComparison::less) out = value < than;
    else if constexpr (comparison == FloatComparison::equal) out = value == than;
    else out = value != value;
}

// The first i < count whose value compares so with `than`, else count: each block of 64 values
// is compared whole, in vectors of eight whose matches are gathered before one test, and only a
// block with a match is looked into value by value.
template <FloatComparison comparison> INLINE std::size_t firstMatching(const float* values, std::size_t count, float than) {
    constexpr std::size_t kBlock = 64;
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        EightMasks any = {};
        for (std::size_t v = 0; v < kBlock; v += 8) {
            EightFloats eight;
            EightMasks matches;
            __builtin_memcpy(&eight, values + i + v, sizeof eight);
            compareWith<comparison>(eight, than, matches);
            any |= matches;
        }
        std::int32_t found = 0;
        for (std::size_t l = 0; l < 8; ++l) found |= any[l];
        if (found) break;
    }
    for (; i < count; ++i) {
        bool matches = false;
        compareWith<comparison>(values[i], than, matches);
        if (matches) return i;
    }
    return count;
}

}  // namespace

VECTOR_CLONES void applyFloatFunction(FloatFunction function, const float* in, float* out, std::size_t count,
                                      const FunctionParameters& parameters) {
    const float alpha = parameters.alpha, beta = parameters.beta, epsilon = parameters.epsilon;
    // √(2/π), doubled: 1 + tanh(u) = 2 · sigmoid(2u).
    constexpr float kTanhGeluScale = 1.5957691216057308f;
    switch (function) {
    case FloatFunction::relu: return mapEach(in, out, count, [](float x) { return x < 0 ? 0.0f : x; });
    case FloatFunction::relu6: return mapEach(in, out, count, [](float x) { return x < 0 ? 0.0f : x > 6 ? 6.0f : x; });
    case FloatFunction::sigmoid: return mapEach(in, out, count, [](float x) { return timesSigmoid(1.0f, x); });
    case FloatFunction::tanh: return mapEach(in, out, count, [](float x) { return hyperbolicTangent(x); });
    case FloatFunction::silu: return mapEach(in, out, count, [](float x) { return timesSigmoid(x, x); });
    case FloatFunction::geluExact:
        return mapEach(in, out, count, [](float x) { return exactGelu(x); });
    case FloatFunction::geluTanh:
        return mapEach(in, out, count, [](float x) {
            return timesSigmoid(x, kTanhGeluScale * (x + 0.044715f * x * x * x));
        });
    case FloatFunction::geluSigmoid:
        return mapEach(in, out, count, [](float x) { return timesSigmoid(x, 1.702f * x); });
    case FloatFunction::erf: return mapEach(in, out, count, [](float x) { return errorFunction(x); });
    case FloatFunction::exp: return mapEach(in, out, count, [](float x) { return exponential(x); });
    case FloatFunction::sqrt: return mapEach(in, out, count, [](float x) { return __builtin_sqrtf(x); });
    case FloatFunction::rsqrt:
        return mapEach(in, out, count, [epsilon](float x) { return 1.0f / __builtin_sqrtf(x + epsilon); });
    case FloatFunction::inverse: return mapEach(in, out, count, [epsilon](float x) { return 1.0f / (x + epsilon); });
    case FloatFunction::abs: return mapEach(in, out, count, [](float x) { return __builtin_fabsf(x); });
    case FloatFunction::square: return mapEach(in, out, count, [](float x) { return x * x; });
    case FloatFunction::softsign: return mapEach(in, out, count, [](float x) { return x / (1.0f + __builtin_fabsf(x)); });
    case FloatFunction::leakyRelu: return mapEach(in, out, count, [alpha](float x) { return x >= 0 ? x : alpha * x; });
    case FloatFunction::linear: return mapEach(in, out, count, [alpha, beta](float x) { return alpha * x + beta; });
    case FloatFunction::scaledTanh:
        return mapEach(in, out, count, [alpha, beta](float x) { return alpha * hyperbolicTangent(beta * x); });
    case FloatFunction::sin:
    case FloatFunction::cos: {
        const std::int64_t quarterTurns = function == FloatFunction::cos ? 1 : 0;
        const bool outside = largestMagnitudeBits(in, count) >= __builtin_bit_cast(std::uint32_t, float(kLargestReducedSine));
        const auto reduced = [quarterTurns](float x) { return reducedSine(x, quarterTurns); };
        if (!outside && quarterTurns) return mapEach(in, out, count, reduced);
        if (!outside) {
            // A snake activation's sines are mostly of small arguments: a run of them all within
            // kSmallSine skips the reduction and the choice of polynomial.
            std::size_t i = 0;
            for (; i + kSineRun <= count; i += kSineRun) {
                const bool large = largestMagnitudeBits(in + i, kSineRun) > __builtin_bit_cast(std::uint32_t, kSmallSine);
                if (large) mapEach(in + i, out + i, kSineRun, reduced);
                else mapEach(in + i, out + i, kSineRun, [](float x) { return smallSine(x); });
            }
            return mapEach(in + i, out + i, count - i, reduced);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const float x = in[i];
            out[i] = !outsideReducedSine(x) ? reducedSine(x, quarterTurns)
                     : quarterTurns         ? float(std::cos(double(x)))
                                            : float(std::sin(double(x)));
        }
        return;
    }
    }
}

VECTOR_CLONES void combineFloats(FloatOperation operation, const float* a, bool aRepeated, const float* b,
                                 bool bRepeated, float* out, std::size_t count) {
    const auto each = [&](auto function) { combineEach(a, aRepeated, b, bRepeated, out, count, function); };
    switch (operation) {
    case FloatOperation::add: return each([](float x, float y) { return x + y; });
    case FloatOperation::sub: return each([](float x, float y) { return x - y; });
    case FloatOperation::mul: return each([](float x, float y) { return x * y; });
    case FloatOperation::div: return each([](float x, float y) { return x / y; });
    case FloatOperation::maximum: return each([](float x, float y) { return (isNaN(x) | (x >= y)) ? x : y; });
    case FloatOperation::minimum: return each([](float x, float y) { return (isNaN(x) | (x <= y)) ? x : y; });
    }
}

VECTOR_CLONES double sumOfFloats(const float* values, std::size_t count) {
    return laneSum(values, count, [](float v) { return double(v); });
}

VECTOR_CLONES double sumOfSquaredDeviations(const float* values, std::size_t count, double mean) {
    return laneSum(values, count, [mean](float v) {
        const double deviation = double(v) - mean;
        return deviation * deviation;
    });
}

VECTOR_CLONES double sumOfMagnitudes(const float* values, std::size_t count) {
    return laneSum(values, count, [](float v) { return double(__builtin_fabsf(v)); });
}

VECTOR_CLONES double sumOfSquares(const float* values, std::size_t count) {
    return laneSum(values, count, [](float v) { return double(v) * double(v); });
}

VECTOR_CLONES double sumOfFloatSquares(const float* values, std::size_t count, float shift) {
    return laneSum(values, count, [shift](float v) {
        const float difference = v - shift;
        return double(difference * difference);
    });
}

VECTOR_CLONES std::size_t firstComparing(const float* values, std::size_t count, FloatComparison comparison, float than) {
    switch (comparison) {
    case FloatComparison::greater: return firstMatching<FloatComparison::greater>(values, count, than);
    case FloatComparison::less: return firstMatching<FloatComparison::less>(values, count, than);
    case FloatComparison::equal: return firstMatching<FloatComparison::equal>(values, count, than);
    case FloatComparison::unordered: break;
    }
    return firstMatching<FloatComparison::unordered>(values, count, than);
}

VECTOR_CLONES float largestFloat(const float* values, std::size_t count) {
    return laneBest<true>(values, count, -INFINITY);
}

VECTOR_CLONES float smallestFloat(const float* values, std::size_t count) {
    return laneBest<false>(values, count, INFINITY);
}

VECTOR_CLONES void normalizeFloats(const float* in, float* out, std::size_t count, float mean, float scale,
                                   const float* gamma, const float* beta) {
    if (gamma && beta)
        for (std::size_t i = 0; i < count; ++i) out[i] = (in[i] - mean) * scale * gamma[i] + beta[i];
    else if (gamma)
        for (std::size_t i = 0; i < count; ++i) out[i] = (in[i] - mean) * scale * gamma[i];
    else if (beta)
        for (std::size_t i = 0; i < count; ++i) out[i] = (in[i] - mean) * scale + beta[i];
    else
        for (std::size_t i = 0; i < count; ++i) out[i] = (in[i] - mean) * scale;
}

Moments momentsOf(const float* values, std::size_t count, double epsilon) {
    const double mean = sumOfFloats(values, count) / static_cast<double>(count);
    const double variance = sumOfSquaredDeviations(values, count, mean) / static_cast<double>(count);
    return {mean, 1.0 / std::sqrt(variance + epsilon)};
}

void normalizeRow(const float* in, float* out, std::size_t count, double epsilon, const float* gamma, const float* beta) {
    const Moments moments = momentsOf(in, count, epsilon);
    normalizeFloats(in, out, count, static_cast<float>(moments.mean), static_cast<float>(moments.inverse), gamma, beta);
}

VECTOR_CLONES void shiftAndScaleFloats(const float* in, float* out, std::size_t count, float mean, float scale,
                                       float shift) {
    for (std::size_t i = 0; i < count; ++i) out[i] = (in[i] - mean) * scale + shift;
}

VECTOR_CLONES void accumulateScaled(float* out, const float* in, std::size_t stride, float weight, std::size_t count) {
    if (stride == 1)
        for (std::size_t i = 0; i < count; ++i) out[i] += weight * in[i];
    else
        for (std::size_t i = 0; i < count; ++i) out[i] += weight * in[i * stride];
}

VECTOR_CLONES void splitPhases(const float* in, std::size_t count, std::size_t stride, float* phases, std::size_t phaseWidth) {
    if (stride == 2) {  // a pair a step, which the compiler turns into shuffles
        float *even = phases, *odd = phases + phaseWidth;
        const std::size_t pairs = count / 2;
        for (std::size_t q = 0; q < pairs; ++q) even[q] = in[2 * q], odd[q] = in[2 * q + 1];
        if (count % 2) even[pairs] = in[count - 1];
        return;
    }
    for (std::size_t p = 0; p < stride; ++p)
        for (std::size_t q = 0; q * stride + p < count; ++q) phases[p * phaseWidth + q] = in[q * stride + p];
}

// Defined before softmaxRow calls it: clang makes no clones of a function already called.
VECTOR_CLONES float softmaxTerms(const float* in, float* out, std::size_t count) {
    const float peak = laneBest<true>(in, count, -INFINITY);
    for (std::size_t i = 0; i < count; ++i) out[i] = exponential(in[i] - peak);
    return static_cast<float>(laneSum(out, count, [](float v) { return double(v); }));
}

VECTOR_CLONES void softmaxRow(const float* in, float* out, std::size_t count, bool logarithm) {
    if (count == 0) return;
    if (logarithm) {
        const float peak = laneBest<true>(in, count, -INFINITY);
        const double sum = laneSum(in, count, [peak](float v) { return double(exponential(v - peak)); });
        const auto logarithmOfSum = static_cast<float>(std::log(sum));
        for (std::size_t i = 0; i < count; ++i) out[i] = (in[i] - peak) - logarithmOfSum;
        return;
    }
    const float sum = softmaxTerms(in, out, count);
    for (std::size_t i = 0; i < count; ++i) out[i] = out[i] / sum;
}

}  // namespace coreml::mlprogram
