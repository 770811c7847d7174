/*
 * Computes one plane of a dilated convolution in blocks of 64 outputs, each block passing through
 * all the taps before any of it is stored. The public entry point checks the processor and picks
 * the rounded or unrounded instantiation once per plane. That loop gathers four vectors of sums,
 * using a lane mask where a tap reaches past either end of the input, then sends each vector
 * through the finishing steps and writes it. Callers ask depthwiseTapsRun first, because there is
 * no slower path here to fall back on.
 */
#include "Platform/CoreML/MLProgram/Kernels/DepthwiseTaps.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#if defined(__x86_64__)
// The sums, their rounding and the sigmoid's arithmetic on 16 lanes, built for AVX-512's
// registers, where its vectors pass.
QUENDRA_ROAD_BEGIN("avx512f")
#include "Platform/Accelerate/WideHalfRounding.hpp"
#include "Platform/CoreML/MLProgram/Tensors/FloatFunctionMath.hpp"

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kLanes = 16, kVectors = 4, kBlock = kLanes * kVectors;

// The lanes of a vector whose first lane reads input `from` that read inside [0, inputs).
[[gnu::always_inline]] inline __mmask16 lanesInside(std::ptrdiff_t from, std::ptrdiff_t inputs) {
    const auto lanes = static_cast<std::ptrdiff_t>(kLanes);
    const std::ptrdiff_t low = std::clamp<std::ptrdiff_t>(-from, 0, lanes), high = std::clamp<std::ptrdiff_t>(inputs - from, 0, lanes);
    if (high <= low) return 0;
    // Bits low to high − 1 end up set. With 100 inputs and from = −3, low is 3 and high is 16, so
    // 0xFFFF & ~0x7 gives 0xFFF8. The shift is done in 32 bits because high can be 16, one more
    // than a 16-bit mask can hold.
    const std::uint32_t below = (std::uint32_t(1) << high) - 1, before = (std::uint32_t(1) << low) - 1;
    return static_cast<__mmask16>(below & ~before);
}

// With `rounded`, each value rounded to half precision.
template <bool rounded> [[gnu::always_inline]] inline __m512 round(__m512 values) {
    if constexpr (rounded) return accelerate::QUENDRA_ROADS::roundedToHalf(values);
    else return values;
}

// One vector of sums through the finishing steps.
template <bool rounded>
[[gnu::always_inline]] inline __m512 finished(__m512 x, const PlaneFinish& finish, __m512 mean, __m512 scale, __m512 shift) {
    x = round<rounded>(x);
    // Rounding comes once, after the shift; the difference and the product stay in single
    // precision.
    if (finish.normalizes) x = round<rounded>(_mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(x, mean), scale), shift));
    if (finish.silu) {
        const floatmath::Floats16 value = (floatmath::Floats16)x;
        x = round<rounded>((__m512)floatmath::timesSigmoid(value, value));
    }
    return x;
}

// `out` must not overlap `in`: with padding, a later block reads inputs below its own first
// output, which an earlier block would already have overwritten. A count of zero writes nothing.
template <bool rounded>
void tapsOnAvx512(const float* in, std::size_t inputs, const float* weights, std::size_t taps, std::size_t dilation,
                  std::size_t padBegin, const PlaneFinish& finish, float* out, std::size_t count) {
    const auto signedInputs = static_cast<std::ptrdiff_t>(inputs);
    const __m512 bias = _mm512_set1_ps(finish.bias), mean = _mm512_set1_ps(finish.mean), scale = _mm512_set1_ps(finish.scale),
                 shift = _mm512_set1_ps(finish.shift);
    for (std::size_t first = 0; first < count; first += kBlock) {
        __m512 sums[kVectors];
#pragma GCC unroll 4
        for (std::size_t v = 0; v < kVectors; ++v) sums[v] = _mm512_setzero_ps();
        for (std::size_t t = 0; t < taps; ++t) {
            const __m512 weight = _mm512_set1_ps(weights[t]);
            // Signed, since padding puts early reads before the input: output 0, tap 0 and
            // padBegin 2 give −2.
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(first + t * dilation) - static_cast<std::ptrdiff_t>(padBegin);
#pragma GCC unroll 4
            for (std::size_t v = 0; v < kVectors; ++v) {
                const std::ptrdiff_t from = offset + static_cast<std::ptrdiff_t>(v * kLanes);
                if (from >= 0 && from + static_cast<std::ptrdiff_t>(kLanes) <= signedInputs) {
                    sums[v] = _mm512_add_ps(sums[v], _mm512_mul_ps(weight, _mm512_loadu_ps(in + from)));
                } else if (const __mmask16 inside = lanesInside(from, signedInputs)) {
                    // Only the lanes inside are read and added; the others keep their sums.
                    const __m512 x = _mm512_maskz_loadu_ps(inside, in + from);
                    // Adding the masked-off lanes as zeros would not be equivalent, because an
                    // infinite or NaN weight times zero is NaN.
                    sums[v] = _mm512_mask_add_ps(sums[v], inside, sums[v], _mm512_mul_ps(weight, x));
                }
            }
        }
#pragma GCC unroll 4
        for (std::size_t v = 0; v < kVectors; ++v) {
            const std::size_t at = first + v * kLanes;
            // For count = 70 the second block starts at 64: its first vector stores 6 lanes under
            // mask 0x3F, and the next, at 80, stops the loop.
            if (at >= count) break;
            const __m512 value = finished<rounded>(finish.hasBias ? _mm512_add_ps(sums[v], bias) : sums[v], finish, mean, scale, shift);
            if (count - at >= kLanes) _mm512_storeu_ps(out + at, value);
            else _mm512_mask_storeu_ps(out + at, static_cast<__mmask16>((std::uint32_t(1) << (count - at)) - 1), value);
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
QUENDRA_ROAD_END
#endif

namespace coreml::mlprogram {

bool depthwiseTapsRun() {
#if defined(__x86_64__)
    return accelerate::detail::hasAVX512();
#else
    return false;
#endif
}

void depthwiseTaps(const float* in, std::size_t inputs, const float* weights, std::size_t taps, std::size_t dilation,
                   std::size_t padBegin, const PlaneFinish& finish, float* out, std::size_t count) {
#if defined(__x86_64__)
    if (depthwiseTapsRun()) {
        if (finish.roundToHalf) return tapsOnAvx512<true>(in, inputs, weights, taps, dilation, padBegin, finish, out, count);
        return tapsOnAvx512<false>(in, inputs, weights, taps, dilation, padBegin, finish, out, count);
    }
#endif
    throw std::logic_error("depthwiseTaps needs AVX-512");
}

}  // namespace coreml::mlprogram
