#include "Platform/CoreML/MLProgram/Products/ConvolutionPanels.hpp"

#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace coreml::mlprogram {
namespace {

std::size_t extent(std::int64_t value) { return static_cast<std::size_t>(value); }
std::size_t roundedUpQuotient(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

// Output positions a task packs and multiplies: four panels, whose packed windows (up to some
// hundreds of kilobytes) stay in the core's second-level cache while every output channel's row
// streams past them.
constexpr std::size_t kTilePositions = 4 * kRowsPerPanel;
// The multiply-adds that make a task worth a thread of its own, and the most tasks the output
// channels are cut into bands for (a convolution over few positions).
constexpr std::size_t kTaskWork = std::size_t(1) << 20;
constexpr std::size_t kTargetTasks = 64;

// The packing runs only where the panel kernel does (AVX2 and FMA), so it is compiled for AVX2
// there: a depth's 16 positions are two vector moves, where the baseline build called memmove for
// each; elsewhere it only has to compile.
#if defined(__x86_64__)
#define WINDOW_PACKING [[gnu::target("avx2")]]
[[gnu::always_inline]] WINDOW_PACKING inline void copyPanelRow(const float* from, float* to) {
    static_assert(kRowsPerPanel == 16, "a panel row is two vectors of eight");
    _mm256_storeu_ps(to, _mm256_loadu_ps(from));
    _mm256_storeu_ps(to + 8, _mm256_loadu_ps(from + 8));
}
#else
#define WINDOW_PACKING
inline void copyPanelRow(const float* from, float* to) { std::copy_n(from, kRowsPerPanel, to); }
#endif

// The windows of output positions [first, first + width) over one group's input planes (`image`,
// groupIn planes of w.input values) as float panels: panel j holds positions first + 16 j on,
// depth (ic · taps + tap) at [depth · 16 + column], the input element at position + tap ·
// dilation − padBegin of plane ic (zero outside the plane, and past `width`).
WINDOW_PACKING void packWindows(const float* image, std::size_t groupIn, const WindowAxis& w, std::size_t first, std::size_t width,
                 float* panels) {
    const std::size_t taps = extent(w.kernel), depth = groupIn * taps;
    for (std::size_t begin = 0; begin < width; begin += kRowsPerPanel) {
        const std::size_t columns = std::min(kRowsPerPanel, width - begin);
        float* at = panels + begin * depth;
        for (std::size_t ic = 0; ic < groupIn; ++ic) {
            const float* row = image + ic * extent(w.input);
            for (std::size_t tap = 0; tap < taps; ++tap, at += kRowsPerPanel) {
                const std::int64_t from = std::int64_t(first + begin) + std::int64_t(tap) * w.dilation - w.padBegin;
                if (columns == kRowsPerPanel && from >= 0 && from + std::int64_t(kRowsPerPanel) <= w.input) {
                    copyPanelRow(row + from, at);
                    continue;
                }
                for (std::size_t c = 0; c < kRowsPerPanel; ++c) {
                    const std::int64_t index = from + std::int64_t(c);
                    at[c] = c < columns && index >= 0 && index < w.input ? row[index] : 0.0f;
                }
            }
        }
    }
}

#undef WINDOW_PACKING

}  // namespace

bool convolvesOnFloatPanels(const WindowAxis& h, const WindowAxis& w) {
    return h.input == 1 && h.kernel == 1 && h.output == 1 && w.stride == 1 && halfPanelKernelRuns();
}

void convolveOnFloatPanels(const PanelConvolution& conv) {
    const WindowAxis& w = conv.w;
    const std::size_t groupIn = extent(conv.channels / conv.groups), groupOut = extent(conv.outChannels / conv.groups);
    const std::size_t depth = groupIn * extent(w.kernel), positions = extent(w.output);
    const std::size_t planes = extent(conv.batch * conv.groups), tiles = roundedUpQuotient(positions, kTilePositions);
    if (positions == 0 || groupOut == 0 || planes == 0) return;
    // Bands of output channels, a multiple of the kernel's group of vectors, where the positions'
    // tiles alone are too few tasks for the work.
    const std::size_t work = planes * groupOut * depth * positions;
    const std::size_t wanted = std::clamp<std::size_t>(work / kTaskWork, 1, kTargetTasks);
    const std::size_t bands = std::clamp<std::size_t>(roundedUpQuotient(wanted, planes * tiles), 1,
                                                      roundedUpQuotient(groupOut, kPanelGroupVectors));
    const std::size_t bandRows = roundedUpQuotient(roundedUpQuotient(groupOut, bands), kPanelGroupVectors) * kPanelGroupVectors;
    const std::size_t bandCount = roundedUpQuotient(groupOut, bandRows);
    const std::size_t taskWork = std::max<std::size_t>(bandRows * depth * std::min(positions, kTilePositions), 1);
    // Where the road reads windows in place, a whole tile whose windows lie inside the input is
    // read there, each depth (input channel and tap) at its offset in the group's planes; only
    // the tiles at the ends (and a last part tile) are packed.
    const bool inPlace = floatWindowsReadInPlace();
    std::vector<std::size_t> offsets;
    if (inPlace)
        for (std::size_t ic = 0; ic < groupIn; ++ic)
            for (std::int64_t tap = 0; tap < w.kernel; ++tap) offsets.push_back(ic * extent(w.input) + extent(tap * w.dilation));
    // Each output channel's bias sixteen times, which a tile read in place starts its results
    // from as the kernel first stores them; a packed tile's results are filled with it first.
    std::vector<float> biasRows;
    if (inPlace && conv.bias)
        for (std::int64_t oc = 0; oc < conv.outChannels; ++oc) biasRows.insert(biasRows.end(), kRowsPerPanel, conv.bias[oc]);
    const auto readsInPlace = [&](std::size_t first, std::size_t width) {
        return inPlace && width == kTilePositions && std::int64_t(first) >= w.padBegin &&
               std::int64_t(first + width) + (w.kernel - 1) * w.dilation - w.padBegin <= w.input;
    };
    parallelFor(planes * tiles * bandCount, std::max<std::size_t>(1, kTaskWork / taskWork), [&](std::size_t begin, std::size_t end) {
        // The chunk's panels, from the process's recycler (some hundreds of kilobytes).
        Tensor scratch;
        float* panels = nullptr;
        std::size_t packedTask = std::size_t(-1);  // the plane and tile whose windows the panels hold
        for (std::size_t task = begin; task < end; ++task) {
            const std::size_t band = task % bandCount, tile = task / bandCount % tiles, plane = task / bandCount / tiles;
            const std::size_t n = plane / extent(conv.groups), g = plane % extent(conv.groups);
            const std::size_t first = tile * kTilePositions, width = std::min(kTilePositions, positions - first);
            const float* image = conv.in + (n * extent(conv.channels) + g * groupIn) * extent(w.input);
            const bool inputInPlace = readsInPlace(first, width);
            if (!inputInPlace && packedTask != task / bandCount) {
                if (!panels) {
                    scratch = Tensor::uninitialized(DType::float32, {std::int64_t(floatPanelElements(depth, kTilePositions))});
                    panels = scratch.mutableFloats();
                }
                packWindows(image, groupIn, w, first, width, panels);
                packedTask = task / bandCount;
            }
            const std::size_t firstRow = g * groupOut + band * bandRows, rows = std::min(bandRows, groupOut - band * bandRows);
            float* out = conv.out + (n * extent(conv.outChannels) + firstRow) * positions + first;
            const PanelActivations kernelRows{conv.weights + firstRow * depth, depth};
            if (inputInPlace) {
                const FloatWindows windows{image + (std::int64_t(first) - w.padBegin), offsets.data(),
                                           conv.bias ? biasRows.data() + firstRow * kRowsPerPanel : nullptr};
                multiplyFloatWindows(windows, depth, width, kernelRows, rows, out, positions, {.startsFromOut = false, .roundToHalf = conv.roundToHalf});
                continue;
            }
            if (conv.bias)
                for (std::size_t r = 0; r < rows; ++r) std::fill_n(out + r * positions, width, conv.bias[firstRow + r]);
            multiplyFloatPanels(panels, depth, width, kernelRows, rows, out, positions,
                                {.startsFromOut = conv.bias != nullptr, .roundToHalf = conv.roundToHalf});
        }
    });
}

}  // namespace coreml::mlprogram
