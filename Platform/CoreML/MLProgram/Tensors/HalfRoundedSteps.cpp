/*
 * Does linear, gating, combining, softmax and norm arithmetic 16 floats at a time, rounding to
 * half precision while a block is still in registers. The loops are templates that take the
 * rounding as a callable and are inlined into a function per road (portable, AVX2, AVX-512), so
 * one source serves the three instruction sets. Entry points with a road argument dispatch on it;
 * their overloads without one detect the widest road once and keep it. The AVX-512 road also
 * computes some activations and the gate's sigmoid in registers, where the others call
 * applyFloatFunction and round in separate passes.
 */
#include "Platform/CoreML/MLProgram/Tensors/HalfRoundedSteps.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"

#include <cstdint>
#include <cstring>

namespace coreml::mlprogram {
namespace {

// 16 floats, and their bits, in the compiler's vector types: the widest registers of the region
// that builds the loops (two halves on AVX2, four on baseline x86-64).
using Floats16 = float __attribute__((vector_size(64)));
using Int32s16 = std::int32_t __attribute__((vector_size(64)));
// Must stay the vector size over the float size, 64 / 4: the block copies move sizeof(Floats16)
// bytes to and from arrays of kLanes floats.
constexpr std::size_t kLanes = 16;

// The arithmetic steps of one loop: with `first` the given values rounded; times `scale`; times
// factors[i] (a gate's sigmoids, rounded first with `rounded`); plus addend[i]; each step's
// values rounded with `rounded`.
struct LinearSteps {
    // Has an effect only together with `rounded`; linearSteps drops it otherwise.
    bool first = false;
    std::optional<float> scale = std::nullopt;
    // When set, linearSteps takes the gate's loop, which does not look at `scale`, `addend` or
    // `first`: the given values are then rounded exactly when `rounded` is set.
    const float* factors = nullptr;
    // Used as given: the sum is rounded, the addend itself is not.
    const float* addend = nullptr;
    bool rounded = false;
};

// One block of 16 values `x` through the steps, the factors and addend of its own values from
// `factors` and `addend` on. `round` rounds a block in registers.
template <bool first, bool scaled, bool multiplied, bool added, bool rounded, typename Round>
[[gnu::always_inline]] inline void stepBlock(Floats16& x, const Floats16& scale, const float* factors, const float* addend,
                                             Round round) {
    // The flags are template arguments, so a loop holds just the steps it needs and has no branch
    // per block. The order is fixed: round the input, scale, multiply, add. Rounding after each
    // step, and not once at the end, gives the values that separate half-precision operations
    // would give, which can differ in the last bit.
    if constexpr (first) round(x);
    if constexpr (scaled) {
        x = x * scale;
        if constexpr (rounded) round(x);
    }
    if constexpr (multiplied) {
        Floats16 factor;
        // A copy and not a cast pointer, because the arrays need not be aligned to 64 bytes.
        std::memcpy(&factor, factors, sizeof factor);
        // The factors arrive as full floats from the sigmoid, so they are rounded before they take
        // part in the product.
        if constexpr (rounded) round(factor);
        x = x * factor;
        if constexpr (rounded) round(x);
    }
    if constexpr (added) {
        Floats16 term;
        std::memcpy(&term, addend, sizeof term);
        x = x + term;
        if constexpr (rounded) round(x);
    }
}

// values[i] through the steps for i < count, a block at a time; the last values (fewer than a
// block) in a block padded with zeros, which nothing stores.
template <bool first, bool scaled, bool multiplied, bool added, bool rounded, typename Round>
[[gnu::always_inline]] inline void stepLoop(const LinearSteps& steps, float* values, std::size_t count, Round round) {
    // The 1.0f only fills the register when there is no scale; the loops without the `scaled` flag
    // never read it.
    Floats16 scale = Floats16{} + (steps.scale ? *steps.scale : 1.0f), x;
    std::size_t i = 0;
    // With count = 35 this runs at i = 0 and i = 16 and stops at i = 32, leaving 3 values for the
    // padded block below.
    for (; i + kLanes <= count; i += kLanes) {
        std::memcpy(&x, values + i, sizeof x);
        // Null is passed for an absent array so that no offset is added to a null pointer.
        stepBlock<first, scaled, multiplied, added, rounded>(x, scale, multiplied ? steps.factors + i : nullptr,
                                                             added ? steps.addend + i : nullptr, round);
        std::memcpy(values + i, &x, sizeof x);
    }
    // Also the way out for count = 0, before any array has been touched.
    if (i == count) return;
    const std::size_t length = count - i;
    // Whole blocks are loaded from these local copies, so nothing past the end of the caller's
    // arrays is read, and the last values go through the same arithmetic as the others.
    float tail[kLanes] = {}, factors[kLanes] = {}, addend[kLanes] = {};
    std::memcpy(tail, values + i, length * sizeof(float));
    if (multiplied) std::memcpy(factors, steps.factors + i, length * sizeof(float));
    if (added) std::memcpy(addend, steps.addend + i, length * sizeof(float));
    std::memcpy(&x, tail, sizeof x);
    stepBlock<first, scaled, multiplied, added, rounded>(x, scale, factors, addend, round);
    std::memcpy(tail, &x, sizeof x);
    // Copies back `length` values and not a whole block, which would overwrite what follows the
    // row.
    std::memcpy(values + i, tail, length * sizeof(float));
}

// The loop for these steps, rounding by `round`.
template <typename Round>
[[gnu::always_inline]] inline void linearSteps(const LinearSteps& s, float* values, std::size_t count, Round round) {
    // Factors are tested first and decide the loop alone; a gate has neither scale nor addend.
    if (s.factors)
        return s.rounded ? stepLoop<true, false, true, false, true>(s, values, count, round)
                         : stepLoop<false, false, true, false, false>(s, values, count, round);
    // One bit per step: 4 for rounding the input, 2 for the scale, 1 for the addend. Rounded input
    // plus an addend without a scale gives 4 | 1 = 5, the loop <true, false, false, true, true>.
    // Without `rounded` the 4 is never set, so the second switch needs only 1 to 3.
    const int shape = (s.first && s.rounded ? 4 : 0) | (s.scale ? 2 : 0) | (s.addend ? 1 : 0);
    if (s.rounded) switch (shape) {
        case 1: return stepLoop<false, false, false, true, true>(s, values, count, round);
        case 2: return stepLoop<false, true, false, false, true>(s, values, count, round);
        case 3: return stepLoop<false, true, false, true, true>(s, values, count, round);
        case 4: return stepLoop<true, false, false, false, true>(s, values, count, round);
        case 5: return stepLoop<true, false, false, true, true>(s, values, count, round);
        case 6: return stepLoop<true, true, false, false, true>(s, values, count, round);
        case 7: return stepLoop<true, true, false, true, true>(s, values, count, round);
        // Shape 0 has no step to run, so the values stay as they are, unrounded even though
        // `rounded` is set.
        default: return;
        }
    switch (shape) {
    case 1: return stepLoop<false, false, false, true, false>(s, values, count, round);
    case 2: return stepLoop<false, true, false, false, false>(s, values, count, round);
    case 3: return stepLoop<false, true, false, true, false>(s, values, count, round);
    default: return;
    }
}

// out[i] = a[i] op b[i], rounded, an operand marked repeated giving its a[0] (b[0]) to every i:
// combineFloats' arithmetic (its add, sub, mul and div) in its order.
template <FloatOperation operation, bool aRepeated, bool bRepeated, typename Round>
[[gnu::always_inline]] inline void combineLoop(const float* a, const float* b, float* out, std::size_t count, Round round) {
    // Both first elements are read before count is looked at, so count must be at least 1;
    // combineFloatsToHalf returns early on 0. Reading them ahead of the loop also keeps a repeated
    // operand's value if `out` overwrites it.
    const Floats16 aAll = Floats16{} + a[0], bAll = Floats16{} + b[0];
    const auto block = [&](Floats16& x, const float* left, const float* right) __attribute__((always_inline)) {
        Floats16 l = aAll, r = bAll;
        // A repeated operand keeps its splatted register and its pointer is not read, which is why
        // the loop can pass it without an offset.
        if constexpr (!aRepeated) std::memcpy(&l, left, sizeof l);
        if constexpr (!bRepeated) std::memcpy(&r, right, sizeof r);
        if constexpr (operation == FloatOperation::add) x = l + r;
        else if constexpr (operation == FloatOperation::sub) x = l - r;
        else if constexpr (operation == FloatOperation::mul) x = l * r;
        else x = l / r;
        // Only the result is rounded; the operands are used as given.
        round(x);
    };
    Floats16 x;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        // Both operands are loaded before the block is stored, so `out` may be the same array as
        // `a` or `b`.
        block(x, aRepeated ? a : a + i, bRepeated ? b : b + i);
        std::memcpy(out + i, &x, sizeof x);
    }
    if (i == count) return;
    const std::size_t length = count - i;
    // In a division the padding lanes may compute 0 / 0, a NaN that stays in `tail`. `tail` needs
    // no initial value because the whole block is copied over it.
    float left[kLanes] = {}, right[kLanes] = {}, tail[kLanes];
    if (!aRepeated) std::memcpy(left, a + i, length * sizeof(float));
    if (!bRepeated) std::memcpy(right, b + i, length * sizeof(float));
    block(x, left, right);
    std::memcpy(tail, &x, sizeof x);
    std::memcpy(out + i, tail, length * sizeof(float));
}

// A combination's operands and result.
struct Combination {
    FloatOperation operation;
    const float* a;
    bool aRepeated;
    const float* b;
    bool bRepeated;
    float* out;
    std::size_t count;
};

// Turns the two run-time flags into template arguments, so the choice is made once per call and
// not once per block.
template <FloatOperation operation, typename Round>
[[gnu::always_inline]] inline void combineOperands(const Combination& c, Round round) {
    if (c.aRepeated && c.bRepeated) return combineLoop<operation, true, true>(c.a, c.b, c.out, c.count, round);
    if (c.aRepeated) return combineLoop<operation, true, false>(c.a, c.b, c.out, c.count, round);
    if (c.bRepeated) return combineLoop<operation, false, true>(c.a, c.b, c.out, c.count, round);
    combineLoop<operation, false, false>(c.a, c.b, c.out, c.count, round);
}

// The combination rounded by `round` (add, sub, mul or div).
template <typename Round> [[gnu::always_inline]] inline void combineRounded(const Combination& c, Round round) {
    switch (c.operation) {
    case FloatOperation::add: return combineOperands<FloatOperation::add>(c, round);
    case FloatOperation::sub: return combineOperands<FloatOperation::sub>(c, round);
    case FloatOperation::mul: return combineOperands<FloatOperation::mul>(c, round);
    case FloatOperation::div: return combineOperands<FloatOperation::div>(c, round);
    // These two write nothing to `out`. combineFloatsToHalf handles them before it dispatches, so
    // they must not be sent here.
    case FloatOperation::maximum:
    case FloatOperation::minimum: return;
    }
}

// values[i] = values[i] / divisor, rounded: a softmax row's last step.
template <typename Round>
[[gnu::always_inline]] inline void divideRounded(float* values, std::size_t count, float divisor, Round round) {
    // Divides by the divisor itself: multiplying by its reciprocal would round twice and could
    // change the last bit.
    const Floats16 divisors = Floats16{} + divisor;
    Floats16 x;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        std::memcpy(&x, values + i, sizeof x);
        x = x / divisors;
        round(x);
        std::memcpy(values + i, &x, sizeof x);
    }
    if (i == count) return;
    const std::size_t length = count - i;
    // The zero padding is divided as well, and those quotients are not copied back.
    float tail[kLanes] = {};
    std::memcpy(tail, values + i, length * sizeof(float));
    std::memcpy(&x, tail, sizeof x);
    x = x / divisors;
    round(x);
    std::memcpy(tail, &x, sizeof x);
    std::memcpy(values + i, tail, length * sizeof(float));
}

// A norm's row: out[i] = (in[i] − mean) · scale · gamma[i] + beta[i] (gamma and beta with
// `scaled` and `shifted`), rounded; normalizeFloats' arithmetic in its order.
template <bool scaled, bool shifted, typename Round>
[[gnu::always_inline]] inline void normalizeLoop(const float* in, float* out, std::size_t count, float mean, float scale,
                                                 const float* gamma, const float* beta, Round round) {
    const Floats16 means = Floats16{} + mean, scales = Floats16{} + scale;
    const auto block = [&](Floats16& x, const float* g, const float* b) __attribute__((always_inline)) {
        // The steps run in full float precision and only the end result is rounded, unlike
        // stepBlock. For in = 5, mean = 3, scale = 0.5, gamma = 2 and beta = 1: (5 − 3) · 0.5 = 1,
        // times 2 is 2, plus 1 gives 3.
        x = (x - means) * scales;
        if constexpr (scaled) {
            Floats16 factor;
            std::memcpy(&factor, g, sizeof factor);
            x = x * factor;
        }
        if constexpr (shifted) {
            Floats16 term;
            std::memcpy(&term, b, sizeof term);
            x = x + term;
        }
        round(x);
    };
    Floats16 x;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        // The input block is loaded before the output block is stored, so a row can be normalized
        // in place.
        std::memcpy(&x, in + i, sizeof x);
        block(x, scaled ? gamma + i : nullptr, shifted ? beta + i : nullptr);
        std::memcpy(out + i, &x, sizeof x);
    }
    if (i == count) return;
    const std::size_t length = count - i;
    float tail[kLanes] = {}, factors[kLanes] = {}, terms[kLanes] = {};
    std::memcpy(tail, in + i, length * sizeof(float));
    // Without a gamma (or beta) the pointer may be null, so the copy depends on the same flag as
    // the arithmetic.
    if (scaled) std::memcpy(factors, gamma + i, length * sizeof(float));
    if (shifted) std::memcpy(terms, beta + i, length * sizeof(float));
    std::memcpy(&x, tail, sizeof x);
    block(x, factors, terms);
    std::memcpy(tail, &x, sizeof x);
    std::memcpy(out + i, tail, length * sizeof(float));
}

// A norm's row rounded by `round`, the loop for its gamma and beta.
struct NormRow {
    const float* in;
    float* out;
    std::size_t count;
    float mean, scale;
    // Null means that the norm has no such term; normalizeRounded chooses the loop by these two
    // pointers.
    const float *gamma, *beta;
};
template <typename Round> [[gnu::always_inline]] inline void normalizeRounded(const NormRow& r, Round round) {
    // Each combination has its own loop, since multiplying by a gamma of 1 or adding a beta of 0
    // would cost a load and an operation per block.
    if (r.gamma && r.beta) return normalizeLoop<true, true>(r.in, r.out, r.count, r.mean, r.scale, r.gamma, r.beta, round);
    if (r.gamma) return normalizeLoop<true, false>(r.in, r.out, r.count, r.mean, r.scale, r.gamma, r.beta, round);
    if (r.beta) return normalizeLoop<false, true>(r.in, r.out, r.count, r.mean, r.scale, r.gamma, r.beta, round);
    normalizeLoop<false, false>(r.in, r.out, r.count, r.mean, r.scale, r.gamma, r.beta, round);
}

// The rounding in place's integer arithmetic on a block (HalfFloat.hpp), or where that is not
// built, the scalar conversion lane by lane.
[[gnu::always_inline]] inline void roundBlockByBits(Floats16& x) {
#if defined(__x86_64__) || defined(__i386__)
    // A cast between vector types of one size keeps the bits; it does not convert the floats to
    // integers.
    Int32s16 bits = (Int32s16)x;
    accelerate::detail::roundBitsToHalf<Int32s16, Floats16>(bits);
    x = (Floats16)bits;
#else
    // The scalar conversion works on an array in memory, so the block makes a round trip through
    // one.
    float lanes[kLanes];
    std::memcpy(lanes, &x, sizeof x);
    accelerate::detail::roundToHalf(lanes, kLanes);
    std::memcpy(&x, lanes, sizeof x);
#endif
}

// The four rounded steps of a road that rounds by roundBlockByBits, named <step><Suffix>.
#define BIT_ROUNDED_STEPS(Suffix)                                                                          \
    void linearSteps##Suffix(const LinearSteps& steps, float* values, std::size_t count) {                 \
        linearSteps(steps, values, count, [](Floats16& x) { roundBlockByBits(x); });                       \
    }                                                                                                      \
    void normalize##Suffix(const NormRow& row) { normalizeRounded(row, [](Floats16& x) { roundBlockByBits(x); }); } \
    void divide##Suffix(float* values, std::size_t count, float divisor) {                                  \
        divideRounded(values, count, divisor, [](Floats16& x) { roundBlockByBits(x); });                   \
    }                                                                                                      \
    void combine##Suffix(const Combination& combination) {                                                  \
        combineRounded(combination, [](Floats16& x) { roundBlockByBits(x); });                            \
    }

// Built with the file's own instruction set, so these four run on every processor the program
// itself runs on.
BIT_ROUNDED_STEPS(Portable)

}  // namespace

#if defined(__x86_64__)
// The macro is expanded again inside the region so that the always_inline loops, defined outside
// it, are compiled with AVX2 in these copies. They use the same integer rounding as the portable
// ones and may be called only where the processor has AVX2.
QUENDRA_ROAD_BEGIN("avx2")
namespace {
BIT_ROUNDED_STEPS(OnAvx2)
}  // namespace
QUENDRA_ROAD_END

}  // namespace coreml::mlprogram

// The functions' arithmetic on 16 lanes is built for AVX-512's registers, where its vectors pass.
QUENDRA_ROAD_BEGIN("avx512f")
#include "Platform/Accelerate/WideHalfRounding.hpp"
#include "Platform/CoreML/MLProgram/Tensors/FloatFunctionMath.hpp"

namespace coreml::mlprogram {

namespace {
// To half precision and back by the conversion instructions, NaN kept (WideHalfRounding.hpp).
[[gnu::always_inline]] inline void roundBlockByConversion(Floats16& x) {
    // The casts reinterpret the 64 bytes as the intrinsics' type and back; no lane changes value
    // by them.
    x = (Floats16)accelerate::QUENDRA_ROADS::roundedToHalf((__m512)x);
}
// The same loop as on the other roads with another rounding callable. The lambda is written inside
// the region so that the conversion instructions can be inlined through it.
void linearStepsOnAvx512(const LinearSteps& steps, float* values, std::size_t count) {
    linearSteps(steps, values, count, [](Floats16& x) { roundBlockByConversion(x); });
}
void normalizeOnAvx512(const NormRow& row) {
    normalizeRounded(row, [](Floats16& x) { roundBlockByConversion(x); });
}
void divideOnAvx512(float* values, std::size_t count, float divisor) {
    divideRounded(values, count, divisor, [](Floats16& x) { roundBlockByConversion(x); });
}
void combineOnAvx512(const Combination& combination) {
    combineRounded(combination, [](Floats16& x) { roundBlockByConversion(x); });
}

// values[i] = activation(values[i]) for i < count, the given values rounded first with `first`,
// the results with `rounded`, 16 at a time in registers.
template <bool first, bool rounded, typename Activation>
[[gnu::always_inline]] inline void activateLoop(float* values, std::size_t count, Activation activation) {
    const auto block = [&](Floats16& x) __attribute__((always_inline)) {
        // The input is rounded before the activation and the result after it, matching the
        // separate passes finishFloats makes on the other roads.
        if constexpr (first) roundBlockByConversion(x);
        x = activation(x);
        if constexpr (rounded) roundBlockByConversion(x);
    };
    Floats16 x;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        std::memcpy(&x, values + i, sizeof x);
        block(x);
        std::memcpy(values + i, &x, sizeof x);
    }
    if (i == count) return;
    const std::size_t length = count - i;
    // Padding lanes go through the activation as zeros, and their results are dropped.
    float tail[kLanes] = {};
    std::memcpy(tail, values + i, length * sizeof(float));
    std::memcpy(&x, tail, sizeof x);
    block(x);
    std::memcpy(tail, &x, sizeof x);
    std::memcpy(values + i, tail, length * sizeof(float));
}

template <typename Activation>
[[gnu::always_inline]] inline void activateRounded(float* values, std::size_t count, bool first, bool rounded, Activation activation) {
    // Rounding the input implies rounding the result here, so `first` without `rounded` must not
    // be passed; finishFloats sets it only when it rounds to half.
    if (first) return activateLoop<true, true>(values, count, activation);
    if (rounded) return activateLoop<false, true>(values, count, activation);
    activateLoop<false, false>(values, count, activation);
}

// A gate's halves in one loop: values[i] = values[i] · sigmoid(gates[i]), with `rounded` the
// values, the gates, their sigmoid and the product each rounded in registers.
template <bool rounded> void gateLoop(float* values, const float* gates, std::size_t count) {
    // timesSigmoid multiplies its sigmoid by a factor; a factor of 1 leaves the plain sigmoid,
    // which must be rounded by itself before the product.
    const Floats16 one = floatmath::splat<Floats16>(1.0f);
    const auto block = [&](Floats16& x, Floats16& gate) __attribute__((always_inline)) {
        // Four roundings in all, in the order of the separate passes: both inputs, the sigmoid,
        // the product. Folding the value into timesSigmoid would skip the sigmoid's own rounding.
        if constexpr (rounded) roundBlockByConversion(x), roundBlockByConversion(gate);
        gate = floatmath::timesSigmoid(one, gate);
        if constexpr (rounded) roundBlockByConversion(gate);
        x = x * gate;
        if constexpr (rounded) roundBlockByConversion(x);
    };
    Floats16 x, gate;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        std::memcpy(&x, values + i, sizeof x);
        // The gates are loaded and never stored back, so on this road the caller's gates keep
        // their values.
        std::memcpy(&gate, gates + i, sizeof gate);
        block(x, gate);
        std::memcpy(values + i, &x, sizeof x);
    }
    if (i == count) return;
    const std::size_t length = count - i;
    // A padding gate of 0 has sigmoid 0.5 and multiplies a padding value of 0; neither result is
    // stored.
    float tail[kLanes] = {}, tailGates[kLanes] = {};
    std::memcpy(tail, values + i, length * sizeof(float));
    std::memcpy(tailGates, gates + i, length * sizeof(float));
    std::memcpy(&x, tail, sizeof x);
    std::memcpy(&gate, tailGates, sizeof gate);
    block(x, gate);
    std::memcpy(tail, &x, sizeof x);
    std::memcpy(values + i, tail, length * sizeof(float));
}

void gateOnAvx512(float* values, const float* gates, std::size_t count, bool rounded) {
    if (rounded) gateLoop<true>(values, gates, count);
    else gateLoop<false>(values, gates, count);
}

// A product's folded activations (applyFloatFunction's functions of one element, by
// FloatFunctionMath.hpp's arithmetic on 16 lanes); false for any other function, which this road
// leaves to applyFloatFunction. (The lambdas capture by reference: a lambda without captures
// gets a function pointer's thunk, built outside the region.)
bool activateOnAvx512(FloatFunction function, float* values, std::size_t count, bool first, bool rounded) {
    using namespace floatmath;
    // Full registers for the lanes that the comparisons below select.
    const Floats16 zero{}, six = splat<Floats16>(6.0f), one = splat<Floats16>(1.0f);
    switch (function) {
    case FloatFunction::relu:
        // A NaN compares false and so passes through unchanged, as does −0.
        activateRounded(values, count, first, rounded, [&](Floats16 x) { return x < 0.0f ? zero : x; });
        return true;
    case FloatFunction::relu6:
        // Lane by lane: −2 gives 0, 4 stays 4, 7.5 gives 6. A NaN fails both comparisons and stays
        // NaN.
        activateRounded(values, count, first, rounded, [&](Floats16 x) { return x < 0.0f ? zero : x > 6.0f ? six : x; });
        return true;
    case FloatFunction::sigmoid:
        activateRounded(values, count, first, rounded, [&](Floats16 x) { return timesSigmoid(one, x); });
        return true;
    case FloatFunction::tanh:
        activateRounded(values, count, first, rounded, [&](Floats16 x) { return hyperbolicTangent(x); });
        return true;
    case FloatFunction::silu:
        // The input is both factor and argument, x · sigmoid(x), computed in one quotient so that
        // the sigmoid is not rounded to a float before the product.
        activateRounded(values, count, first, rounded, [&](Floats16 x) { return timesSigmoid(x, x); });
        return true;
    case FloatFunction::softsign:
        // For x = −3 this is −3 / (1 + 3) = −0.75; the denominator is at least 1, so there is no
        // division by zero.
        activateRounded(values, count, first, rounded, [&](Floats16 x) { return x / (1.0f + magnitudeOf(x)); });
        return true;
    // Nothing has been written at this point, so the caller can still run the general path on the
    // untouched values.
    default: return false;
    }
}
}  // namespace
QUENDRA_ROAD_END
#endif

namespace {

// Asks for the widest set first, because a processor with AVX-512 would answer yes to AVX2 as
// well.
RoundingRoad widestRoad() {
#if defined(__x86_64__)
    if (accelerate::detail::hasAVX512()) return RoundingRoad::avx512;
    if (accelerate::detail::hasAVX2()) return RoundingRoad::avx2;
#endif
    return RoundingRoad::portable;
}

// Trusts `road`: a road whose instructions the processor lacks would stop the program with an
// illegal instruction. Callers that choose one themselves can ask roundingRoadRuns first.
void runLinearSteps(const LinearSteps& steps, float* values, std::size_t count, RoundingRoad road) {
#if defined(__x86_64__)
    if (road == RoundingRoad::avx512) return linearStepsOnAvx512(steps, values, count);
    if (road == RoundingRoad::avx2) return linearStepsOnAvx2(steps, values, count);
#endif
    (void)road;
    linearStepsPortable(steps, values, count);
}

}  // namespace

bool roundingRoadRuns(RoundingRoad road) {
    switch (road) {
    case RoundingRoad::portable: return true;
#if defined(__x86_64__)
    case RoundingRoad::avx2: return accelerate::detail::hasAVX2();
    case RoundingRoad::avx512: return accelerate::detail::hasAVX512();
#else
    // Off x86-64 the vector roads are not built, so portable is the only one that runs.
    default: return false;
#endif
    }
    return false;
}

// Applies the activation, then the scale, then the addend, in place. With relu, scale 2 and addend
// 1, the value 3 becomes 3, 6, 7 and the value −3 becomes 0, 0, 1.
void finishFloats(const FinishingSteps& steps, float* values, std::size_t count, RoundingRoad road) {
    const bool round = steps.roundToHalf;
    // A request to round the given values counts only when rounding to half is on at all.
    bool first = round && steps.roundsGiven;
#if defined(__x86_64__)
    // On AVX-512 a folded activation's values are rounded in its own loop's registers.
    if (steps.activation && road == RoundingRoad::avx512 && activateOnAvx512(*steps.activation, values, count, first, round)) {
        // The activation's loop has already rounded its input and results, so `first` is left out
        // and just the scale and addend remain.
        if (steps.scale || steps.addend)
            runLinearSteps({.scale = steps.scale, .addend = steps.addend, .rounded = round}, values, count, road);
        return;
    }
#endif
    // Reached on the other roads, and on AVX-512 for functions that activateOnAvx512 declines.
    // steps.parameters is used only here; the functions with a loop of their own are computed
    // without it.
    if (steps.activation) {
        if (first) accelerate::roundToHalfPrecision({values, count});
        applyFloatFunction(*steps.activation, values, values, count, steps.parameters);
        if (round) accelerate::roundToHalfPrecision({values, count});
        // The values are already rounded by now, so a second rounding of the input would only cost
        // another pass.
        first = false;
    }
    // With no activation, scale or addend, and `first` unset, the values are left exactly as
    // given, even when roundToHalf is set.
    if (first || steps.scale || steps.addend)
        runLinearSteps({.first = first, .scale = steps.scale, .addend = steps.addend, .rounded = round}, values, count, road);
}

// Treat `gates` as scratch: the AVX-512 road leaves it alone, but the others overwrite it with
// rounded gates and then their sigmoids.
void gateFloats(float* values, float* gates, std::size_t count, bool roundToHalf, RoundingRoad road) {
#if defined(__x86_64__)
    if (road == RoundingRoad::avx512) return gateOnAvx512(values, gates, count, roundToHalf);
#endif
    if (roundToHalf) accelerate::roundToHalfPrecision({gates, count});
    applyFloatFunction(FloatFunction::sigmoid, gates, gates, count);
    // The sigmoids go in unrounded; stepBlock rounds them in registers, together with the values
    // and the product.
    runLinearSteps({.first = roundToHalf, .factors = gates, .rounded = roundToHalf}, values, count, road);
}

void finishFloats(const FinishingSteps& steps, float* values, std::size_t count) {
    // A function-local static is set on the first call, once even with several threads, so the
    // processor is not queried for every row.
    static const RoundingRoad road = widestRoad();
    finishFloats(steps, values, count, road);
}

void normalizeRowToHalf(const float* in, float* out, std::size_t count, double epsilon, const float* gamma,
                        const float* beta, RoundingRoad road) {
    // The moments are taken from the whole input before anything is written, which in-place use
    // depends on, and on every road alike, so the roads share one mean and scale.
    const Moments moments = momentsOf(in, count, epsilon);
    // Narrowed to float here because the loop works in float lanes; `inverse` becomes the row's
    // scale.
    const NormRow row{in, out, count, static_cast<float>(moments.mean), static_cast<float>(moments.inverse), gamma, beta};
#if defined(__x86_64__)
    if (road == RoundingRoad::avx512) return normalizeOnAvx512(row);
    if (road == RoundingRoad::avx2) return normalizeOnAvx2(row);
#endif
    (void)road;
    normalizePortable(row);
}

void normalizeRowToHalf(const float* in, float* out, std::size_t count, double epsilon, const float* gamma,
                        const float* beta) {
    static const RoundingRoad road = widestRoad();
    normalizeRowToHalf(in, out, count, epsilon, gamma, beta, road);
}

void softmaxRowToHalf(const float* in, float* out, std::size_t count, RoundingRoad road) {
    // An empty row has no terms to sum, and nothing is read or written.
    if (count == 0) return;
    // Fills `out` with the terms and returns their sum, so the division below works on `out` in
    // place. Terms 1 and 3 have the sum 4 and become 0.25 and 0.75.
    const float sum = softmaxTerms(in, out, count);
#if defined(__x86_64__)
    if (road == RoundingRoad::avx512) return divideOnAvx512(out, count, sum);
    if (road == RoundingRoad::avx2) return divideOnAvx2(out, count, sum);
#endif
    (void)road;
    dividePortable(out, count, sum);
}

void softmaxRowToHalf(const float* in, float* out, std::size_t count) {
    static const RoundingRoad road = widestRoad();
    softmaxRowToHalf(in, out, count, road);
}

void combineFloatsToHalf(FloatOperation operation, const float* a, bool aRepeated, const float* b, bool bRepeated, float* out,
                         std::size_t count, RoundingRoad road) {
    // combineLoop reads a[0] and b[0] unconditionally, so an empty combination has to stop here.
    if (count == 0) return;
    // The rounding loops have no maximum or minimum, so these take two passes, the combination and
    // then the rounding, whatever the road.
    if (operation == FloatOperation::maximum || operation == FloatOperation::minimum) {
        combineFloats(operation, a, aRepeated, b, bRepeated, out, count);
        return accelerate::roundToHalfPrecision({out, count});
    }
    const Combination combination{operation, a, aRepeated, b, bRepeated, out, count};
#if defined(__x86_64__)
    if (road == RoundingRoad::avx512) return combineOnAvx512(combination);
    if (road == RoundingRoad::avx2) return combineOnAvx2(combination);
#endif
    (void)road;
    combinePortable(combination);
}

void combineFloatsToHalf(FloatOperation operation, const float* a, bool aRepeated, const float* b, bool bRepeated, float* out,
                         std::size_t count) {
    static const RoundingRoad road = widestRoad();
    combineFloatsToHalf(operation, a, aRepeated, b, bRepeated, out, count, road);
}

void gateFloats(float* values, float* gates, std::size_t count, bool roundToHalf) {
    // Each overload without a road keeps its own static, but all of them are filled by widestRoad
    // and so agree.
    static const RoundingRoad road = widestRoad();
    gateFloats(values, gates, count, roundToHalf, road);
}

}  // namespace coreml::mlprogram
