#include "Platform/CoreML/MLProgram/Tensors/StridedCopy.hpp"

#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kCopyElementBytes = kStoredElementBytes;
// The side of a transposed tile.
constexpr std::size_t kTile = 32;

struct Axis {
    std::int64_t size, stride;
};

// The axes without those of size 1, each axis merged into the next when that one runs on where it
// ends; outermost first. Empty for a single element.
std::vector<Axis> mergedAxes(const Shape& shape, const std::vector<std::int64_t>& strides) {
    std::vector<Axis> axes;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (shape[k] == 1) continue;
        if (!axes.empty() && axes.back().stride == strides[k] * shape[k]) {
            axes.back() = {axes.back().size * shape[k], strides[k]};
            continue;
        }
        axes.push_back({shape[k], strides[k]});
    }
    return axes;
}

// The offset of the outer position `index` (row-major over `axes`).
std::int64_t offsetOf(const std::vector<Axis>& axes, std::size_t index) {
    std::int64_t offset = 0;
    for (std::size_t k = axes.size(); k-- > 0;) {
        const auto size = static_cast<std::size_t>(axes[k].size);
        offset += static_cast<std::int64_t>(index % size) * axes[k].stride;
        index /= size;
    }
    return offset;
}

void copyElement(const char* from, std::int64_t at, char* to, std::size_t i) {
    std::memcpy(to + i * kCopyElementBytes, from + static_cast<std::size_t>(at) * kCopyElementBytes, kCopyElementBytes);
}

// out[r · outStride + c] = in[r + c · inStride] for r, c < 8: eight rows of eight elements read
// and written whole and transposed in registers. Element by element, the reads of one output row
// would lie a source row apart, which for rows a multiple of 4 KiB long all fall in one set of
// the first-level cache and evict each other.
#if defined(__x86_64__)
[[gnu::target("avx")]] void transposeEightSquare(const float* in, std::size_t inStride, float* out, std::size_t outStride) {
    __m256 row[8], mixed[8];
    for (std::size_t c = 0; c < 8; ++c) row[c] = _mm256_loadu_ps(in + c * inStride);
    for (std::size_t c = 0; c < 8; c += 2) {
        mixed[c] = _mm256_unpacklo_ps(row[c], row[c + 1]);
        mixed[c + 1] = _mm256_unpackhi_ps(row[c], row[c + 1]);
    }
    for (std::size_t c = 0; c < 8; c += 4)
        for (std::size_t h = 0; h < 2; ++h) {
            row[c + 2 * h] = _mm256_shuffle_ps(mixed[c + h], mixed[c + h + 2], _MM_SHUFFLE(1, 0, 1, 0));
            row[c + 2 * h + 1] = _mm256_shuffle_ps(mixed[c + h], mixed[c + h + 2], _MM_SHUFFLE(3, 2, 3, 2));
        }
    for (std::size_t r = 0; r < 4; ++r) {
        _mm256_storeu_ps(out + r * outStride, _mm256_permute2f128_ps(row[r], row[r + 4], 0x20));
        _mm256_storeu_ps(out + (r + 4) * outStride, _mm256_permute2f128_ps(row[r], row[r + 4], 0x31));
    }
}
bool hasAVX() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
#endif

// One tile of the transposed copy: out[r · length + c] = in[source + r + c · stride] for r in
// [r0, r1) and c in [c0, c1), whole squares of eight at a time where the processor can.
void copyTransposedTile(const char* from, std::int64_t source, std::int64_t stride, char* to, std::size_t length,
                        std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1) {
    std::size_t rEnd = r0, cEnd = c0;
#if defined(__x86_64__)
    if (hasAVX()) {
        const auto* in = reinterpret_cast<const float*>(from);
        auto* out = reinterpret_cast<float*>(to);
        rEnd = r0 + (r1 - r0) / 8 * 8;
        cEnd = c0 + (c1 - c0) / 8 * 8;
        for (std::size_t r = r0; r < rEnd; r += 8)
            for (std::size_t c = c0; c < cEnd; c += 8)
                transposeEightSquare(in + source + static_cast<std::int64_t>(r) + static_cast<std::int64_t>(c) * stride,
                                     static_cast<std::size_t>(stride), out + r * length + c, length);
    }
#endif
    // What the squares leave: the columns right of them in their rows, then the rows below.
    for (std::size_t r = r0; r < r1; ++r)
        for (std::size_t c = r < rEnd ? cEnd : c0; c < c1; ++c)
            copyElement(from, source + static_cast<std::int64_t>(r) + static_cast<std::int64_t>(c) * stride, to,
                        r * length + c);
}

// One view's copy cut into tasks of about kSmallStepElementsPerTask elements each, so that several
// views' tasks can share one parallel region.
struct CopyTasks {
    std::size_t count = 0;
    std::function<void(std::size_t task)> run;
};

CopyTasks copyTasks(const char* from, char* to, const Shape& shape, const std::vector<std::int64_t>& strides,
                    std::int64_t base) {
    const std::size_t count = elementCount(shape);
    if (count == 0) return {};
    std::vector<Axis> axes = mergedAxes(shape, strides);
    if (axes.empty()) return {1, [=](std::size_t) { copyElement(from, base, to, 0); }};
    const Axis inner = axes.back();
    axes.pop_back();
    const auto length = static_cast<std::size_t>(inner.size);
    const std::size_t rows = count / length;
    if (inner.stride == 1) {
        // Rows that lie whole in the source, copied in stretches of kSmallStepElementsPerTask elements
        // whatever the rows' length: a part of a split or a slice that is one block of the source
        // is copied on all cores too.
        return {(count + kSmallStepElementsPerTask - 1) / kSmallStepElementsPerTask, [=](std::size_t task) {
                    const std::size_t end = std::min(count, (task + 1) * kSmallStepElementsPerTask);
                    for (std::size_t element = task * kSmallStepElementsPerTask; element < end;) {
                        const std::size_t r = element / length, c = element % length, run = std::min(length - c, end - element);
                        std::memcpy(to + element * kCopyElementBytes,
                                    from + (static_cast<std::size_t>(base + offsetOf(axes, r)) + c) * kCopyElementBytes,
                                    run * kCopyElementBytes);
                        element += run;
                    }
                }};
    }
    if (!axes.empty() && axes.back().stride == 1) {
        // The last two axes transposed: out[r, c] = in[r + c · stride], in tiles.
        const Axis transposed = axes.back();
        axes.pop_back();
        const auto height = static_cast<std::size_t>(transposed.size);
        const std::size_t tileRows = (height + kTile - 1) / kTile, tileColumns = (length + kTile - 1) / kTile;
        const std::size_t tilesPerPlane = tileRows * tileColumns, tiles = rows / height * tilesPerPlane;
        // Tiles of about kSmallStepElementsPerTask elements a task, the planes' edge tiles counted
        // at their size (a thin plane's tiles are all edges).
        const std::size_t perTile = std::max<std::size_t>(1, height * length / tilesPerPlane);
        const std::size_t perTask = std::max<std::size_t>(1, kSmallStepElementsPerTask / perTile);
        return {(tiles + perTask - 1) / perTask, [=](std::size_t task) {
                    for (std::size_t t = task * perTask; t < std::min(tiles, (task + 1) * perTask); ++t) {
                        const std::size_t plane = t / tilesPerPlane, tile = t % tilesPerPlane;
                        const std::size_t r0 = tile / tileColumns * kTile, c0 = tile % tileColumns * kTile;
                        copyTransposedTile(from, base + offsetOf(axes, plane), inner.stride,
                                           to + plane * height * length * kCopyElementBytes, length, r0,
                                           std::min(height, r0 + kTile), c0, std::min(length, c0 + kTile));
                    }
                }};
    }
    // Any other view, row by row.
    const std::size_t perTask = std::max<std::size_t>(1, kSmallStepElementsPerTask / length);
    return {(rows + perTask - 1) / perTask, [=](std::size_t task) {
                for (std::size_t r = task * perTask; r < std::min(rows, (task + 1) * perTask); ++r) {
                    const std::int64_t start = base + offsetOf(axes, r);
                    for (std::size_t c = 0; c < length; ++c)
                        copyElement(from, start + static_cast<std::int64_t>(c) * inner.stride, to, r * length + c);
                }
            }};
}

}  // namespace

void copyStrided(const char* from, char* to, const Shape& shape, const std::vector<std::int64_t>& strides,
                 std::int64_t base) {
    copyStridedViews({{from, to, shape, strides, base}});
}

void copyStridedViews(const std::vector<StridedView>& views) {
    std::vector<CopyTasks> tasks;
    std::vector<std::size_t> firsts;  // each view's first task among all
    std::size_t total = 0;
    for (const StridedView& view : views) {
        tasks.push_back(copyTasks(view.from, view.to, view.shape, view.strides, view.base));
        firsts.push_back(total);
        total += tasks.back().count;
    }
    // Tasks are chunks of one grain: the pool shares them as it does any kernel's chunks.
    parallelFor(total, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t task = begin; task < end; ++task) {
            const std::size_t view = std::size_t(std::upper_bound(firsts.begin(), firsts.end(), task) - firsts.begin()) - 1;
            tasks[view].run(task - firsts[view]);
        }
    });
}

void widenStrided(const accelerate::Float16* from, float* to, const Shape& shape, const std::vector<std::int64_t>& strides,
                  std::int64_t base) {
    const std::size_t count = elementCount(shape);
    if (count == 0) return;
    std::vector<Axis> axes = mergedAxes(shape, strides);
    const Axis inner = axes.empty() ? Axis{1, 1} : axes.back();
    if (!axes.empty()) axes.pop_back();
    const auto length = static_cast<std::size_t>(inner.size);
    if (inner.stride == 1) {
        // Rows that lie whole in the source, in stretches of kSmallStepElementsPerTask elements
        // whatever the rows' length, as copyStrided's.
        parallelFor(count, kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
            for (std::size_t element = begin; element < end;) {
                const std::size_t r = element / length, c = element % length, run = std::min(length - c, end - element);
                const auto at = static_cast<std::size_t>(base + offsetOf(axes, r)) + c;
                accelerate::convertHalfToFloat({from + at, run}, {to + element, run});
                element += run;
            }
        });
        return;
    }
    // Any other view, row by row: each row's halves gathered, then widened together.
    parallelFor(count / length, std::max<std::size_t>(1, kSmallStepElementsPerTask / length), [&](std::size_t begin, std::size_t end) {
        std::vector<accelerate::Float16> row(length);
        for (std::size_t r = begin; r < end; ++r) {
            const std::int64_t start = base + offsetOf(axes, r);
            for (std::size_t c = 0; c < length; ++c) row[c] = from[start + static_cast<std::int64_t>(c) * inner.stride];
            accelerate::convertHalfToFloat(row, {to + r * length, length});
        }
    });
}

void transposeFloats(const float* in, std::size_t inStride, std::size_t rows, std::size_t columns, float* out,
                     std::size_t outStride) {
    copyTransposedTile(reinterpret_cast<const char*>(in), 0, static_cast<std::int64_t>(inStride), reinterpret_cast<char*>(out),
                       outStride, 0, rows, 0, columns);
}

}  // namespace coreml::mlprogram
