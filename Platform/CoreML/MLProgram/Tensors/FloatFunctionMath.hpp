#pragma once
// The arithmetic of the exponential, the sigmoid and tanh as the vector loops compute them
// (VectorLoops.cpp), written once for a float and for a vector of floats in the compiler's vector
// types (`Real`): a loop of vectors in registers (HalfRoundedSteps.cpp) then makes the values a
// vectorized loop of floats makes, the same operations in the same order, lane by lane.
#include <cstdint>
#include <type_traits>

namespace coreml::mlprogram::floatmath {

#define FLOAT_MATH_INLINE [[gnu::always_inline]] inline

// `value` in every lane.
template <typename Real> FLOAT_MATH_INLINE Real splat(float value) {
    if constexpr (std::is_same_v<Real, float>) return value;
    else return Real{} + value;
}

// A float, or 16 of them, and the integers of as many lanes; a value's bits as those.
using Floats16 = float __attribute__((vector_size(64)));
template <typename Real> struct Lanes;
template <> struct Lanes<float> {
    using Ints = std::int32_t;
};
template <> struct Lanes<Floats16> {
    using Ints = std::int32_t __attribute__((vector_size(64)));
};
template <typename Real> using IntsOf = typename Lanes<Real>::Ints;

template <typename Real> FLOAT_MATH_INLINE IntsOf<Real> bitsOf(Real x) {
    if constexpr (std::is_same_v<Real, float>) return __builtin_bit_cast(std::int32_t, x);
    else return (IntsOf<Real>)x;
}
template <typename Real> FLOAT_MATH_INLINE Real fromBits(IntsOf<Real> bits) {
    if constexpr (std::is_same_v<Real, float>) return __builtin_bit_cast(float, bits);
    else return (Real)bits;
}

// |x|, and `magnitude` with `sign`'s sign: the sign bit cleared or copied, as fabs and copysign do.
template <typename Real> FLOAT_MATH_INLINE Real magnitudeOf(Real x) {
    if constexpr (std::is_same_v<Real, float>) return __builtin_fabsf(x);
    else return fromBits<Real>(bitsOf(x) & 0x7fffffff);
}
template <typename Real> FLOAT_MATH_INLINE Real withSignOf(Real magnitude, Real sign) {
    if constexpr (std::is_same_v<Real, float>) return __builtin_copysignf(magnitude, sign);
    else return fromBits<Real>((bitsOf(magnitude) & 0x7fffffff) | (bitsOf(sign) & ~0x7fffffff));
}

// x truncated toward zero to an integer.
template <typename Real> FLOAT_MATH_INLINE IntsOf<Real> truncated(Real x) {
    if constexpr (std::is_same_v<Real, float>) return static_cast<std::int32_t>(x);
    else return __builtin_convertvector(x, IntsOf<Real>);
}

// The polynomial with these coefficients, highest power first, at x (Horner's rule).
template <typename Real, typename... Lower> FLOAT_MATH_INLINE Real polynomial(Real x, float highest, Lower... lower) {
    Real p = splat<Real>(highest);
    ((p = p * x + lower), ...);
    return p;
}

// 2^k for an integer k in [-126, 127].
template <typename Real> FLOAT_MATH_INLINE Real powerOfTwo(IntsOf<Real> k) { return fromBits<Real>((k + 127) << 23); }

// e^x: x = n·ln 2 + r with |r| ≤ ln 2 / 2 (ln 2 in two parts, so r is nearly exact), e^r by a
// polynomial of degree 7, and 2^n applied in two halves so results from the largest float down
// to the subnormals come out right. Arguments beyond the clamps overflow to +inf or give 0.
template <typename Real> FLOAT_MATH_INLINE Real exponential(Real x) {
    Real c = x > 89.0f ? splat<Real>(89.0f) : x;
    // A NaN is clamped too (its result is x, below): converting NaN to an integer is undefined.
    c = c >= -104.0f ? c : splat<Real>(-104.0f);
    const Real n = (c * 1.44269504088896341f + 12582912.0f) - 12582912.0f;  // round to nearest
    Real r = c - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;
    Real p = polynomial(r, 1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f,
                        5.0000001201e-1f);
    p = p * (r * r) + r + 1.0f;
    const auto k = truncated(n);
    const auto half = k >> 1;
    const Real value = p * powerOfTwo<Real>(half) * powerOfTwo<Real>(k - half);
    return x != x ? x : value;
}

// factor · sigmoid(t), as factor / (1 + e^-t) for t ≥ 0 and factor · e^t / (1 + e^t) below, so
// no exponential overflows and results down to the subnormals keep their digits.
template <typename Real> FLOAT_MATH_INLINE Real timesSigmoid(Real factor, Real t) {
    const Real e = exponential(-magnitudeOf(t));
    return (t >= 0.0f ? factor : factor * e) / (1.0f + e);
}

// Below 0.625 in magnitude an odd polynomial; above it 1 − 2 / (e^2|x| + 1), which loses no
// digits there, with x's sign.
template <typename Real> FLOAT_MATH_INLINE Real hyperbolicTangent(Real x) {
    const Real magnitude = magnitudeOf(x);
    const Real s = x * x;
    const Real p = polynomial(s, -5.70498872745e-3f, 2.06390887954e-2f, -5.37397155531e-2f, 1.33314422036e-1f,
                              -3.33332819422e-1f);
    const Real small = p * s * x + x;
    const Real large = withSignOf(1.0f - 2.0f / (exponential(2.0f * magnitude) + 1.0f), x);
    return magnitude < 0.625f ? small : large;
}

#undef FLOAT_MATH_INLINE

}  // namespace coreml::mlprogram::floatmath
