/*
 * Multiplies packed 8-bit weight rows by float activation vectors, using integer sums wherever a
 * vector can be quantized. QuantizedPanels holds the packed weight with its per-row scales and
 * zero points; QuantizedActivations turns each float vector into 16-bit levels or bytes plus a
 * scale, a zero point and a sum. The product first gathers integer sums for a group of vectors
 * against each panel, then applies both sides' scales and zero points to them in double.
 * QuantizedActivations::resize has to run before quantize, and quantize before
 * multiplyQuantizedPanels, with the activation width the weight was packed for. A NaN scale marks
 * a vector holding an infinity or NaN, and its product is taken from the original floats instead.
 */
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"

#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelPacking.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/Foundation/MappedData.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kGroupSums = panelkernel::kGroupVectors * kRowsPerPanel;  // a group's sums against one panel
// The range is symmetric, ±32767, so a value and its negative get opposite levels and no zero
// point is needed; -32768 is left unused.
constexpr std::int32_t kLargestLevel = 32767;                                     // of a quantized activation
constexpr std::int32_t kLargestByte = 255;                                        // of an 8-bit one

// A plain tally that publishes no other data, which is why relaxed ordering is enough.
std::atomic<std::size_t> quantizedPanelPackings{0};

// max(largest, |a[i]|) over i in [from, count), `finite` cleared by a value that is not.
float largestMagnitudeFrom(const float* a, std::size_t from, std::size_t count, float largest, bool& finite) {
    for (std::size_t i = from; i < count; ++i) largest = std::max(largest, std::fabs(a[i])), finite = finite && std::isfinite(a[i]);
    return largest;
}

// q[i] = a[i] · inverse rounded in double to the nearest integer, within ±kLargestLevel, for
// i < count; returns Σ q.
std::int64_t quantizedLevelsInDouble(const float* a, std::size_t count, double inverse, std::int16_t* q) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The clamp comes before the cast because converting a double outside int32's range is
        // undefined.
        const auto level = static_cast<std::int32_t>(
            std::clamp(std::nearbyint(double(a[i]) * inverse), -double(kLargestLevel), double(kLargestLevel)));
        q[i] = static_cast<std::int16_t>(level), sum += level;
    }
    return sum;
}

// The bytes u[i] = zero + a[i] · inverse rounded in double, within [0, kLargestByte], for
// i < count; returns Σ u.
std::int64_t byteLevelsInDouble(const float* a, std::size_t count, double inverse, std::int32_t zero, std::uint8_t* u) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The zero point is added after rounding, so the activation 0.0 lands exactly on the byte
        // `zero`. The vector form keeps the same order.
        const auto level = static_cast<std::int32_t>(std::clamp(std::nearbyint(double(a[i]) * inverse) + zero, 0.0, double(kLargestByte)));
        u[i] = static_cast<std::uint8_t>(level), sum += level;
    }
    return sum;
}

// min(lowest, a[i]) and max(highest, a[i]) over i in [from, count), `finite` cleared by a value
// that is not.
void rangeFrom(const float* a, std::size_t from, std::size_t count, float& lowest, float& highest, bool& finite) {
    for (std::size_t i = from; i < count; ++i)
        lowest = std::min(lowest, a[i]), highest = std::max(highest, a[i]), finite = finite && std::isfinite(a[i]);
}

#if defined(__x86_64__)
// out[w − firstRow] += Σ_i a[i] · weight(w, i) for weight rows w in [from, to), summed in floats
// in depth order: a vector that did not quantize, whose infinities or NaN the sum carries.
void multiplyInFloats(const QuantizedPanels& weight, const float* a, std::size_t from, std::size_t to, std::size_t firstRow,
                      float* out) {
    // Since Σ a · (w − z) = Σ a · w − z · Σ a, the activation sum is taken once and shared by all
    // the rows. Results are added to `out`, so the caller must have put the start values there.
    float activationSum = 0;
    for (std::size_t i = 0; i < weight.depth(); ++i) activationSum += a[i];
    for (std::size_t w = from; w < to; ++w) {
        float sum = 0;
        for (std::size_t i = 0; i < weight.depth(); ++i) sum += a[i] * float(weight.element(w, i));
        out[w - firstRow] += weight.scales()[w] * (sum - weight.zeros()[w] * activationSum);
    }
}

// to[i] += float((scales[i] · activationScale) · (sums[i] − zeros[i] · activationSum)) for
// i < 16, in double: the scalar form's very operations, lane by lane; added to from[i] (to's own
// or the results' start) and rounded to half precision when `Round`.
// The sums are Σ u · q, less activationZero · levelSums[i] (the rows' sums of levels, of panels
// for 8-bit activations; exact in double); at sixteen bits (no levelSums) the sums as they are.
template <bool Round>
[[gnu::always_inline]] PANEL_KERNEL inline void scaleSixteen(const double* sums, const float* scales, const float* zeros,
                                                             const std::int64_t* levelSums, double activationZero, double activationScale,
                                                             double activationSum, const float* from, float* to) {
    const __m256d scale = _mm256_set1_pd(activationScale), sum = _mm256_set1_pd(activationSum);
    const __m256d zero = _mm256_set1_pd(activationZero);
#pragma GCC unroll 2
    for (std::size_t half = 0; half < kRowsPerPanel; half += 8) {
        __m128 results[2];
#pragma GCC unroll 2
        for (std::size_t quarter = 0; quarter < 2; ++quarter) {
            const std::size_t at = half + 4 * quarter;
            // Unaligned loads, as the arrays come from plain new and from a vector's buffer.
            __m256d exact = _mm256_loadu_pd(sums + at);
            if (levelSums) {  // each below 2^31 in size: its low half, widened
                const __m256i four = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levelSums + at));
                // AVX2 has no conversion from int64 to double, so the low 32 bits of the four sums
                // are gathered and converted as int32. That keeps the sign: -5 has the low half
                // 0xFFFFFFFB, which is -5 again. A sum outside int32 would come out wrong.
                const __m128i low = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(four, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
                exact = _mm256_sub_pd(exact, _mm256_mul_pd(_mm256_cvtepi32_pd(low), zero));
            }
            // The two scales are multiplied together first and the centred sum last, as in the
            // scalar form for partial panels. Another order could round differently, and a row's
            // result would then depend on how the rows were split into tiles.
            const __m256d centred = _mm256_sub_pd(exact, _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(zeros + at)), sum));
            results[quarter] = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(scales + at)), scale), centred));
        }
        // _mm256_set_m128 takes the upper half first, so results[1], the later four rows, comes
        // before results[0].
        panelkernel::addEight<Round>(from + half, to + half, _mm256_set_m128(results[1], results[0]));
    }
}

// The group of `groupVectors` byte vectors from `firstVector` of `quantized` by the whole panels
// [firstPanel, endPanel), on the road's ByteGroupResults, its results from `out` on as
// multiplyQuantizedInRegisters writes them; false (nothing done) when one of its vectors did not
// quantize.
bool multiplyByteGroupInOnePass(const PanelRoadKernels& kernels, const QuantizedPanels& weight, std::size_t firstPanel,
                                std::size_t endPanel, const QuantizedActivations& quantized, std::size_t firstVector,
                                std::size_t groupVectors, float* out, std::size_t outStride, const PanelResults& results,
                                bool firstReading) {
    double scales[panelkernel::kGroupVectors], sums[panelkernel::kGroupVectors];
    std::int32_t zeros[panelkernel::kGroupVectors];
    const std::uint8_t* group[panelkernel::kGroupVectors];
    for (std::size_t r = 0; r < groupVectors; ++r) {
        const std::size_t vector = firstVector + r;
        // The refusal comes before anything is written to `out`, so the caller can take the whole
        // group through the slower path. One unquantized vector therefore sends its neighbours in
        // the group that way too.
        if (std::isnan(scales[r] = quantized.scale(vector))) return false;
        zeros[r] = static_cast<std::int32_t>(quantized.zero(vector));  // within [0, 255]
        // With no weight zero point the correction z · Σ (u − z_a) vanishes for every row, so the
        // sum is passed as 0.
        sums[r] = weight.hasZeros() ? static_cast<double>(quantized.sum(vector)) : 0.0;
        group[r] = quantized.bytes(vector);
    }
    ByteGroupScaling scaling{weight.wideScales(), weight.wideZeros(), weight.narrowLevelSums(), weight.hasZeros(), scales, zeros, sums,
                             out, outStride, panelkernel::kSixteenZeros, 0, 0, results.roundToHalf};
    // By default the start is one block of zeros with both steps 0, so each vector and panel reads
    // the same zeros. Starting from `out`, the start moves exactly as the output does. A start row
    // is shared by the vectors: its stride stays 0 and only the panel step advances.
    if (results.startsFromOut) scaling.start = out, scaling.startStride = outStride, scaling.startPanelStep = kRowsPerPanel;
    else if (results.startRow) scaling.start = results.startRow, scaling.startPanelStep = kRowsPerPanel;
    kernels.byteGroupResults(weight, firstPanel, endPanel, group, groupVectors, scaling, firstReading);
    return true;
}

// The product, 6 quantized vectors at a time (the last group perhaps fewer): a group's exact
// sums against every panel the rows touch (on the chosen road, PanelRoads.hpp), then each result scaled
// once and added to the results' start (16 at a time where a panel lies wholly inside the rows),
// and rounded as `results` says; the first group, which reads the panels from memory, prefetches
// them.
PANEL_KERNEL void multiplyQuantizedInRegisters(const QuantizedPanels& weight, std::size_t firstRow, std::size_t weightRows,
                                               const QuantizedActivations& quantized, std::size_t firstVectorOfAll,
                                               const PanelActivations& activations, std::size_t vectors, float* out,
                                               std::size_t outStride, const PanelResults& results) {
    const bool roundToHalf = results.roundToHalf;
    const std::size_t lastRow = firstRow + weightRows;
    // The first panel is rounded down and the end rounded up, so partly covered panels are
    // included. With sixteen rows to a panel, rows 20 to 39 touch panels 1 and 2: 20 / 16 = 1, and
    // 40 rows need 3 panels.
    const std::size_t firstPanel = firstRow / kRowsPerPanel, endPanel = panelCount(lastRow);
    const PanelRoadKernels& kernels = chosenPanelRoadKernels();
    const bool bytes = weight.activationBits() == ActivationBits::eight;
    thread_local std::vector<double> groupSumsOfThisThread;
    const std::size_t sumCount = (endPanel - firstPanel) * kGroupSums;
    // The scratch only grows and is kept between calls on the same thread. It therefore still
    // holds an earlier product's sums, and each group has to clear the part it adds to.
    if (groupSumsOfThisThread.size() < sumCount) groupSumsOfThisThread.resize(sumCount);
    double* const groupSums = groupSumsOfThisThread.data();  // looked up once, not in the loops
    const float *scales = weight.scales(), *zeros = weight.zeros();
    // Null for sixteen-bit activations, which is how the scaling below knows that there is no
    // activation zero point to take out.
    const std::int64_t* levelSums = weight.levelSums();
    // By bytes, on a road that scales them in one pass, over whole panels: each group whose
    // vectors all quantized goes straight from its int32 sums to its results.
    const bool inOnePass = bytes && kernels.byteGroupResults && firstRow % kRowsPerPanel == 0 && lastRow % kRowsPerPanel == 0 &&
                           weight.depth() <= kDeepestByteResultsDepth;
    for (std::size_t firstVector = 0; firstVector < vectors; firstVector += panelkernel::kGroupVectors) {
        const std::size_t groupVectors = std::min(panelkernel::kGroupVectors, vectors - firstVector);
        // A group that is refused has written nothing and falls through to the general path below.
        // `firstReading` is true just for the first group, whichever path it takes.
        if (inOnePass && multiplyByteGroupInOnePass(kernels, weight, firstPanel, endPanel, quantized, firstVectorOfAll + firstVector,
                                                    groupVectors, out + firstVector * outStride, outStride, results, firstVector == 0))
            continue;
        // Only the group's own rows of each panel's sums are added to: a group short of the
        // kernel's (a decoder's single vector) clears those alone.
        if (groupVectors == panelkernel::kGroupVectors) std::fill_n(groupSums, sumCount, 0.0);
        else
            for (std::size_t at = 0; at < sumCount; at += kGroupSums) std::fill_n(groupSums + at, groupVectors * kRowsPerPanel, 0.0);
        if (bytes) {
            const std::uint8_t* group[panelkernel::kGroupVectors];
            // A vector that did not quantize still has a row of zeros here, so it can stay in the
            // group; its sums are ignored later.
            for (std::size_t r = 0; r < groupVectors; ++r) group[r] = quantized.bytes(firstVectorOfAll + firstVector + r);
            kernels.sumByteGroup(weight, firstPanel, endPanel, group, groupVectors, groupSums, firstVector == 0);
        } else {
            const std::int16_t* group[panelkernel::kGroupVectors];
            for (std::size_t r = 0; r < groupVectors; ++r) group[r] = quantized.values(firstVectorOfAll + firstVector + r);
            kernels.sumQuantizedGroup(weight, firstPanel, endPanel, group, groupVectors, groupSums, firstVector == 0);
        }
        for (std::size_t r = 0; r < groupVectors; ++r) {
            const std::size_t vector = firstVectorOfAll + firstVector + r;
            float* row = out + (firstVector + r) * outStride;  // weight row w's at [w − firstRow]
            // An all-zero vector has scale 0 and takes the ordinary path, where its scaled sums
            // are 0 and the start values remain.
            const double activationScale = quantized.scale(vector);
            if (std::isnan(activationScale)) {
                // multiplyInFloats adds to the row, so the start has to be written first, unless
                // `out` already holds it.
                if (!results.startsFromOut)
                    for (std::size_t w = 0; w < weightRows; ++w) row[w] = results.start(w);
                // Two different origins are in play: activations.base points at this call's first
                // vector, while `quantized` is indexed from firstVectorOfAll.
                multiplyInFloats(weight, activations.base + (firstVector + r) * activations.stride, firstRow, lastRow, firstRow,
                                 row);
                // Rounding comes once, after the whole float sum has been added; rounding the
                // start beforehand would round twice.
                if (roundToHalf) accelerate::roundToHalfPrecision({row, weightRows});
                continue;
            }
            // Σ (u − z_a), for the zero points: the vector's own whatever the tile.
            const auto activationSum = weight.hasZeros() ? static_cast<double>(quantized.sum(vector)) : 0.0;
            const auto activationZero = static_cast<double>(quantized.zero(vector));
            for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
                // Sums lie panel by panel, and within a panel vector by vector, one per row. With
                // sixteen rows and six vectors a panel takes 96 sums, so vector 2 of the second
                // panel touched begins at 96 + 32 = 128.
                const double* sums = groupSums + (panel - firstPanel) * kGroupSums + r * kRowsPerPanel;
                const std::size_t panelFirst = panel * kRowsPerPanel;
                // Clips the panel to the rows asked for. For rows 20 to 39, panel 1 gives 20 to 32
                // and panel 2 gives 32 to 40, both partial, so both go to the scalar loop below.
                const std::size_t from = std::max(panelFirst, firstRow), to = std::min(panelFirst + kRowsPerPanel, lastRow);
                if (from == panelFirst && to == panelFirst + kRowsPerPanel) {
                    // Outputs count from firstRow while the weight's own arrays count from row 0,
                    // hence the subtraction here and the plain panelFirst for scales and zeros.
                    float* const sixteen = row + (panelFirst - firstRow);
                    const float* const start = results.startsFromOut ? sixteen
                                               : results.startRow    ? results.startRow + (panelFirst - firstRow)
                                                                     : panelkernel::kSixteenZeros;
                    // The null is passed on as it is, since scaleSixteen tests the pointer to
                    // choose between the two widths.
                    const std::int64_t* panelLevelSums = levelSums ? levelSums + panelFirst : nullptr;
                    if (roundToHalf)
                        scaleSixteen<true>(sums, scales + panelFirst, zeros + panelFirst, panelLevelSums, activationZero, activationScale,
                                           activationSum, start, sixteen);
                    else
                        scaleSixteen<false>(sums, scales + panelFirst, zeros + panelFirst, panelLevelSums, activationZero, activationScale,
                                            activationSum, start, sixteen);
                    continue;
                }
                // Σ (u − z_a)(q − z) is expanded as Σ u·q − z_a · Σ q − z · Σ (u − z_a). With u =
                // 3, 5, z_a = 2, q = 4, -1 and z = 1, the raw sum is 7; taking off 2 · 3 leaves 1,
                // and taking off 1 · 4 leaves -3, which equals 1 · 3 + 3 · (-2).
                for (std::size_t w = from; w < to; ++w)
                    row[w - firstRow] = (results.startsFromOut ? row[w - firstRow] : results.start(w - firstRow)) +
                                        static_cast<float>((double(scales[w]) * double(activationScale)) *
                                                           ((levelSums ? sums[w - panelFirst] - double(levelSums[w]) * activationZero
                                                                       : sums[w - panelFirst]) -
                                                            double(zeros[w]) * activationSum));
                // Only this panel's clipped rows are rounded here; whole panels were already
                // rounded inside scaleSixteen.
                if (roundToHalf) accelerate::roundToHalfPrecision({row + (from - firstRow), to - from});
            }
        }
    }
}
#endif

}  // namespace

#if defined(__x86_64__)
// max |a[i]| over i < count, and whether every a[i] is finite.
PANEL_KERNEL float roads::largestMagnitudeOnAvx2(const float* a, std::size_t count, bool& finite) {
    // Clearing the sign bit gives |value|, so one comparison with infinity covers both signs.
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)), infinity = _mm256_set1_ps(INFINITY);
    __m256 largest = _mm256_setzero_ps(), bounded = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 value = _mm256_and_ps(_mm256_loadu_ps(a + i), magnitude);
        // The ordered comparison is false for an infinity and for a NaN, and the AND keeps a lane
        // cleared once it fails. _mm256_max_ps returns its second operand when either is NaN, so a
        // later value can replace what came before: `largest` means something only while `finite`
        // is true.
        largest = _mm256_max_ps(largest, value), bounded = _mm256_and_ps(bounded, _mm256_cmp_ps(value, infinity, _CMP_LT_OQ));
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, largest);
    finite = _mm256_movemask_ps(bounded) == 0xff;
    return largestMagnitudeFrom(a, i, count, *std::max_element(lanes, lanes + 8), finite);
}

// q[i] = a[i] · inverse rounded to the nearest integer (ties to even), for i < count, within
// ±kLargestLevel; returns Σ q.
PANEL_KERNEL std::int64_t roads::quantizedLevelsOnAvx2(const float* a, std::size_t count, double inverse, std::int16_t* q) {
    std::int64_t sum = 0;
    std::size_t i = 0;
    // The fast path needs an inverse that fits a float. A largest magnitude of 1e-35 gives 32767 /
    // 1e-35, about 3.3e39, which is beyond float's 3.4e38 and goes to the double form at the end.
    if (inverse <= std::numeric_limits<float>::max()) {
        const __m256 scale = _mm256_set1_ps(float(inverse));
        const __m256i top = _mm256_set1_epi32(kLargestLevel), bottom = _mm256_set1_epi32(-kLargestLevel);
        // Lane sums of at most 4096 / 8 levels each: far from int32's bound.
        for (std::size_t chunk = 0; i + 8 <= count; chunk = i) {
            // A chunk adds at most 512 levels to a lane, so a lane reaches 512 · 32767 = 16776704
            // at most before it is moved into the 64-bit sum.
            __m256i sums = _mm256_setzero_si256();
            for (; i + 8 <= count && i < chunk + 4096; i += 8) {
                // The inverse is expected to come from this vector's own largest magnitude, which
                // keeps products close to ±32767. The conversion yields INT32_MIN for anything
                // beyond int32, and the clamp would then make even a large positive value the
                // bottom level.
                const __m256i levels =
                    _mm256_max_epi32(bottom, _mm256_min_epi32(top, _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(a + i), scale))));
                sums = _mm256_add_epi32(sums, levels);
                // _mm256_packs_epi32 works within each 128-bit half and leaves levels 0 to 3
                // twice, then 4 to 7 twice. Selector 0x08 brings 64-bit parts 0 and 2 together,
                // which puts the eight levels in order.
                const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(levels, levels), 0x08);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i), _mm256_castsi256_si128(packed));
            }
            alignas(32) std::int32_t lanes[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
            for (const std::int32_t lane : lanes) sum += lane;
        }
        for (; i < count; ++i) {
            // The tail uses the same float product and the same rounding as the vector loop, so an
            // element's level does not depend on its position.
            const int level = std::clamp(_mm_cvtss_si32(_mm_set_ss(a[i] * float(inverse))), -kLargestLevel, kLargestLevel);
            q[i] = static_cast<std::int16_t>(level), sum += level;
        }
        return sum;
    }
    // A vector of values far below float's normal range: its inverse scale only in double.
    return quantizedLevelsInDouble(a, count, inverse, q);
}
#else
float roads::largestMagnitudeOnAvx2(const float* a, std::size_t count, bool& finite) {
    finite = true;
    return largestMagnitudeFrom(a, 0, count, 0, finite);
}

std::int64_t roads::quantizedLevelsOnAvx2(const float* a, std::size_t count, double inverse, std::int16_t* q) {
    return quantizedLevelsInDouble(a, count, inverse, q);
}
#endif

#if defined(__x86_64__)
// Both ends start at 0, so the range always includes zero: values from 2 to 6 give 0 to 6.
// quantize relies on this for a zero point within a byte. The ends are meaningful only when
// `finite` comes back true, as a NaN can displace them in the minimum and maximum.
PANEL_KERNEL void roads::valueRangeOnAvx2(const float* a, std::size_t count, float& lowest, float& highest, bool& finite) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)), infinity = _mm256_set1_ps(INFINITY);
    __m256 low = _mm256_setzero_ps(), high = _mm256_setzero_ps(), bounded = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 value = _mm256_loadu_ps(a + i);
        low = _mm256_min_ps(low, value), high = _mm256_max_ps(high, value);
        bounded = _mm256_and_ps(bounded, _mm256_cmp_ps(_mm256_and_ps(value, magnitude), infinity, _CMP_LT_OQ));
    }
    alignas(32) float lows[8], highs[8];
    _mm256_store_ps(lows, low), _mm256_store_ps(highs, high);
    lowest = *std::min_element(lows, lows + 8), highest = *std::max_element(highs, highs + 8);
    finite = _mm256_movemask_ps(bounded) == 0xff;
    rangeFrom(a, i, count, lowest, highest, finite);
}

PANEL_KERNEL std::int64_t roads::byteLevelsOnAvx2(const float* a, std::size_t count, double inverse, std::int32_t zero,
                                                  std::uint8_t* u) {
    // 255 / range exceeds float's largest value once the range falls under about 7.5e-37; such a
    // vector is quantized in double.
    if (!(inverse <= std::numeric_limits<float>::max())) return byteLevelsInDouble(a, count, inverse, zero, u);
    const __m256 scale = _mm256_set1_ps(float(inverse));
    const __m256i shift = _mm256_set1_epi32(zero), top = _mm256_set1_epi32(kLargestByte), bottom = _mm256_setzero_si256();
    // The two packs work within 128-bit halves, so bytes 0 to 3 end up in 32-bit part 0 and bytes
    // 4 to 7 in part 4. This index places them side by side.
    const __m256i firstOfEachHalf = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    std::int64_t sum = 0;
    std::size_t i = 0;
    // Lane sums of at most 4096 / 8 bytes each: far from int32's bound.
    for (std::size_t chunk = 0; i + 8 <= count; chunk = i) {
        __m256i sums = _mm256_setzero_si256();
        for (; i + 8 <= count && i < chunk + 4096; i += 8) {
            // The clamp is needed even for values inside the range. For values from -1 to 1 the
            // inverse is 127.5 and the zero point 128, so 1 rounds to 128 and becomes 256, which
            // is cut to 255.
            const __m256i levels = _mm256_max_epi32(
                bottom, _mm256_min_epi32(top, _mm256_add_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(a + i), scale)), shift)));
            sums = _mm256_add_epi32(sums, levels);
            const __m256i words = _mm256_packs_epi32(levels, levels);
            const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), firstOfEachHalf);
            // Stores exactly eight bytes, so nothing past u + count is touched.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(u + i), _mm256_castsi256_si128(packed));
        }
        alignas(32) std::int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
        for (const std::int32_t lane : lanes) sum += lane;
    }
    for (; i < count; ++i) {
        const int level = std::clamp(_mm_cvtss_si32(_mm_set_ss(a[i] * float(inverse))) + zero, 0, kLargestByte);
        u[i] = static_cast<std::uint8_t>(level), sum += level;
    }
    return sum;
}

// Instantiates the shared byte kernel with this road's multiply-add. It adds to `groupSums`, so
// the caller clears them beforehand.
PANEL_KERNEL void roads::sumByteGroupOnAvx2(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                            const std::uint8_t* const* group, std::size_t groupVectors, double* groupSums,
                                            bool firstReading) {
    panelkernel::sumByteGroup<panelkernel::MultiplyAddQuads>(weight, firstPanel, endPanel, group, groupVectors, groupSums,
                                                             firstReading);
}

PANEL_KERNEL void roads::sumQuantizedGroupOnAvx2(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                                 const std::int16_t* const* group, std::size_t groupVectors, double* groupSums,
                                                 bool firstReading) {
    panelkernel::sumQuantizedGroup<panelkernel::MultiplyAddPairs>(weight, firstPanel, endPanel, group, groupVectors, groupSums,
                                                                  firstReading);
}
#else
// Off x86-64 the two sum kernels have empty bodies, and multiplyQuantizedPanels does not reach
// them there. The range and level functions still do their work in scalar form.
void roads::sumQuantizedGroupOnAvx2(const QuantizedPanels&, std::size_t, std::size_t, const std::int16_t* const*, std::size_t,
                                    double*, bool) {}
void roads::sumByteGroupOnAvx2(const QuantizedPanels&, std::size_t, std::size_t, const std::uint8_t* const*, std::size_t, double*,
                               bool) {}
void roads::valueRangeOnAvx2(const float* a, std::size_t count, float& lowest, float& highest, bool& finite) {
    // Starts both ends at 0, as the vector form does, so that the range includes zero.
    lowest = highest = 0, finite = true;
    rangeFrom(a, 0, count, lowest, highest, finite);
}
std::int64_t roads::byteLevelsOnAvx2(const float* a, std::size_t count, double inverse, std::int32_t zero, std::uint8_t* u) {
    return byteLevelsInDouble(a, count, inverse, zero, u);
}
#endif

QuantizedPanels::QuantizedPanels(const QuantizedRows& rows, ActivationBits bits)
    : rows_(rows.rows), depth_(rows.columns), bits_(bits), together_(depthsTogetherFor(bits)) {
    // The per-row arrays made here are padded with zeros to whole panels, so a load of a full
    // panel's scales or zero points stays inside them. The minimum of one element keeps the arrays
    // non-empty for a weight without rows.
    const std::size_t padded = panelCount(rows_) * kRowsPerPanel;
    storage_ = packedRowPanels(rows.values, sizeof(std::int8_t), rows_, depth_, together_);
    scales_.reset(new float[std::max<std::size_t>(1, padded)]());
    zeros_.reset(new float[std::max<std::size_t>(1, padded)]());
    std::copy_n(rows.scales.begin(), rows_, scales_.get());
    std::copy_n(rows.zeros.begin(), rows_, zeros_.get());
    // The rows' own sums where they were taken (a loaded weight's: QuantizedRows::sumRows), held
    // as long as these panels are; else sums of this weight's own.
    if (bits == ActivationBits::eight && rows.sums.size() == rows_) {
        // Borrowed, not copied, and without padding. That suffices because scaleSixteen loads a
        // full panel of sums only when the panel lies wholly inside the requested rows.
        levelSums_ = rows.sums.data();
    } else if (bits == ActivationBits::eight) {
        ownLevelSums_.reset(new std::int64_t[std::max<std::size_t>(1, padded)]());
        for (std::size_t r = 0; r < rows_; ++r)
            ownLevelSums_[r] = std::accumulate(rows.values + r * depth_, rows.values + (r + 1) * depth_, std::int64_t(0));
        levelSums_ = ownLevelSums_.get();
    }
    // Copies already widened to double, or narrowed to int32, for the one-pass byte kernels, which
    // then need no conversion in their loops. They are made only for eight-bit activations, the
    // one width that uses that path.
    if (bits == ActivationBits::eight) {
        wideScales_.reset(new double[std::max<std::size_t>(1, padded)]());
        wideZeros_.reset(new double[std::max<std::size_t>(1, padded)]());
        narrowLevelSums_.reset(new std::int32_t[std::max<std::size_t>(1, padded)]());
        // The narrowing keeps a level sum's low 32 bits, which is the sum itself as long as it
        // fits int32.
        for (std::size_t r = 0; r < rows_; ++r)
            wideScales_[r] = scales_[r], wideZeros_[r] = zeros_[r],
            narrowLevelSums_[r] = static_cast<std::int32_t>(static_cast<std::uint32_t>(levelSums_[r]));
    }
    // A single non-zero zero point switches the correction on for the whole weight. When there is
    // none, the product takes every activation sum as 0.
    hasZeros_ = std::any_of(rows.zeros.begin(), rows.zeros.end(), [](float zero) { return zero != 0; });
    quantizedPanelPackings.fetch_add(1, std::memory_order_relaxed);
}

// Counts constructions, so the number does not fall when panels are destroyed.
std::size_t QuantizedPanels::packedSoFar() noexcept { return quantizedPanelPackings.load(std::memory_order_relaxed); }

const QuantizedPanels* LazyQuantizedPanels::panels(std::size_t depth) const {
    // These tests come before panels_ is touched, so a refused depth packs nothing. The caller
    // must be ready for null and multiply some other way.
    if (depth < kSmallestQuantizedDepth || depth > kDeepestQuantizedPanelDepth || depth != rows_.columns ||
        !halfPanelKernelRuns())
        return nullptr;
    return &panels_.get([&] {
        // Rows deeper than kDeepestBytePanelDepth take sixteen-bit activations even when eight
        // bits is the chosen width.
        const ActivationBits bits = depth <= kDeepestBytePanelDepth ? chosenActivationBits() : ActivationBits::sixteen;
        auto made = std::make_unique<QuantizedPanels>(rows_, bits);
        // Has to follow the construction, which reads all the values to pack and sum them.
        // Afterwards the panels multiply from their own packed copy, so the mapped pages of the
        // source need not stay in memory.
        if (rows_.mappedFromFile) foundation::releaseWholePages(rows_.values, rows_.rows * rows_.columns);
        return made;
    });
}

// Lays out one block: the integer rows of all the vectors, each padded to paddedDepth_, then one
// VectorTerms per vector. It writes no values; quantize fills each slot before it is read.
void QuantizedActivations::resize(std::size_t vectors, std::size_t depth, ActivationBits bits) {
    depth_ = depth, bits_ = bits, paddedDepth_ = panelDepth(depth, QuantizedPanels::depthsTogetherFor(bits));
    const std::size_t integerBytes = vectors * paddedDepth_ * (bits == ActivationBits::eight ? sizeof(std::uint8_t) : sizeof(std::int16_t));
    // Rounds the end of the integers up to the alignment of VectorTerms. With an alignment of 8,
    // 100 bytes of integers put the terms at 104.
    termsAt_ = (integerBytes + alignof(VectorTerms) - 1) / alignof(VectorTerms) * alignof(VectorTerms);
    block_.reserve(termsAt_ + vectors * sizeof(VectorTerms));
}

// Vector v of `from` goes to slot first + v, and only those slots are written, so after one resize
// separate ranges can be filled by separate calls.
void QuantizedActivations::quantize(const PanelActivations& from, std::size_t count, std::size_t first) {
    const PanelRoadKernels& kernels = chosenPanelRoadKernels();
    if (bits_ == ActivationBits::eight) {
        for (std::size_t v = 0; v < count; ++v) {
            const float* a = from.base + v * from.stride;
            std::uint8_t* u = reinterpret_cast<std::uint8_t*>(block_.data()) + (first + v) * paddedDepth_;
            // Padding bytes must be 0, not the zero point: a 0 adds nothing to Σ u · q, whereas
            // the zero point would add terms that the depth-based sums do not take back out. The
            // block is reused, so they are written each time.
            std::fill(u + depth_, u + paddedDepth_, std::uint8_t(0));
            bool finite = true;
            float lowest = 0, highest = 0;
            kernels.valueRange(a, depth_, lowest, highest, finite);
            // Subtracting in double keeps the range finite when the floats are not far from their
            // limit: -3e38 to 3e38 spans 6e38, more than a float holds.
            const double range = double(highest) - double(lowest);
            terms()[first + v].zero = 0, terms()[first + v].sum = 0;
            // As the range includes zero, a range of 0 means that all the values are 0. Such a
            // vector gets scale 0, while a non-finite one gets NaN, the mark the product looks
            // for. Both leave zero bytes, so their slots can still be summed.
            if (!finite || range == 0) {
                std::fill_n(u, depth_, std::uint8_t(0));
                terms()[first + v].scale = finite ? 0.0 : std::nan("");
                continue;
            }
            const double inverse = kLargestByte / range;
            // For values -1, 1 and 3 the range is 4, the inverse 63.75 and the zero point 64,
            // which gives the bytes 0, 128 and 255.
            const auto zero = static_cast<std::int32_t>(std::clamp(std::nearbyint(-double(lowest) * inverse), 0.0, double(kLargestByte)));
            terms()[first + v].scale = range / kLargestByte, terms()[first + v].zero = zero;
            // Stores Σ (u − zero) over the real depth, without padding. The bytes 0, 128 and 255
            // with zero point 64 give 383 − 192 = 191, and 191 · 4 / 255 is about 3, the sum of
            // -1, 1 and 3.
            terms()[first + v].sum = kernels.byteLevels(a, depth_, inverse, zero, u) - std::int64_t(depth_) * zero;
        }
        return;
    }
    for (std::size_t v = 0; v < count; ++v) {
        const float* a = from.base + v * from.stride;
        std::int16_t* q = reinterpret_cast<std::int16_t*>(block_.data()) + (first + v) * paddedDepth_;
        std::fill(q + depth_, q + paddedDepth_, std::int16_t(0));
        bool finite = true;
        const float largest = kernels.largestMagnitude(a, depth_, finite);
        // Tested before `largest` is used as a divisor, so neither 0 nor a non-finite maximum
        // reaches the inverse below.
        if (!finite || largest == 0) {
            std::fill_n(q, depth_, std::int16_t(0));
            terms()[first + v].scale = finite ? 0.0 : std::nan("");
            terms()[first + v].sum = 0, terms()[first + v].zero = 0;
            continue;
        }
        // The largest magnitude maps to ±32767. With 2 as the largest, the inverse is 16383.5, so
        // 2 becomes 32767 and -1 becomes -16384, the tie going to the even level.
        terms()[first + v].scale = double(largest) / kLargestLevel, terms()[first + v].zero = 0;
        terms()[first + v].sum = kernels.quantizedLevels(a, depth_, kLargestLevel / double(largest), q);
    }
}

// The weight's activation width decides whether `quantized` is read as bytes or as 16-bit levels,
// so both must have been set up for the same width and depth. `activations` must still hold the
// floats that were quantized, because a vector marked with a NaN scale is multiplied from them.
void multiplyQuantizedPanels(const QuantizedPanels& weight, std::size_t firstRow, std::size_t weightRows,
                             const QuantizedActivations& quantized, std::size_t firstVector,
                             const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride,
                             const PanelResults& results) {
#if defined(__x86_64__)
    multiplyQuantizedInRegisters(weight, firstRow, weightRows, quantized, firstVector, activations, vectors, out, outStride,
                                 results);
#else
    (void)weight, (void)firstRow, (void)weightRows, (void)quantized, (void)firstVector, (void)activations, (void)vectors,
        (void)out, (void)outStride, (void)results;
#endif
}

}  // namespace coreml::mlprogram
