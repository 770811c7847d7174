/*
 * Copies a strided view into dense row-major storage by first reducing it to as few axes as its
 * strides allow, then choosing one of three loops. The innermost merged axis decides: stride 1
 * means whole rows can be copied at once, stride 1 on the axis just outside it means a
 * transposition done in tiles, and anything else goes element by element. The remaining outer axes
 * are walked through a flat index that is turned back into a source offset, so parallel ranges
 * need no shared counter. Each range writes its own part of the destination.
 */
#include "Platform/CoreML/MLProgram/StridedCopy.hpp"

#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <algorithm>
#include <cstring>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kCopyElementBytes = kStoredElementBytes;
// Elements one task copies, and the side of a transposed tile.
constexpr std::size_t kCopyElementsPerTask = 1 << 15;
constexpr std::size_t kTile = 32;

// The stride counts elements, not bytes; bytes enter only at the memcpy calls.
struct Axis {
    std::int64_t size, stride;
};

// The axes without those of size 1, each axis merged into the next when that one runs on where it
// ends; outermost first. Empty for a single element.
std::vector<Axis> mergedAxes(const Shape& shape, const std::vector<std::int64_t>& strides) {
    std::vector<Axis> axes;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (shape[k] == 1) continue;
        // Shape {2, 3, 4} with strides {12, 4, 1} folds step by step: 12 == 4 · 3 gives {6, 4},
        // then 4 == 1 · 4 gives {24, 1}, a single run.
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
    // The last axis varies fastest, so it is peeled off first: over axes {2, 12} and {3, 4}, index
    // 5 gives 2 · 4 + 1 · 12 = 20. With no axes left the offset is 0.
    std::int64_t offset = 0;
    for (std::size_t k = axes.size(); k-- > 0;) {
        const auto size = static_cast<std::size_t>(axes[k].size);
        offset += static_cast<std::int64_t>(index % size) * axes[k].stride;
        index /= size;
    }
    return offset;
}

void copyElement(const char* from, std::int64_t at, char* to, std::size_t i) {
    // Moves the bits without loading them as a float, so NaN payloads survive.
    std::memcpy(to + i * kCopyElementBytes, from + static_cast<std::size_t>(at) * kCopyElementBytes, kCopyElementBytes);
}

}  // namespace

void copyStrided(const char* from, char* to, const Shape& shape, const std::vector<std::int64_t>& strides,
                 std::int64_t base) {
    const std::size_t count = elementCount(shape);
    // Must come before the divisions below, since an axis of size 0 could make `length` zero.
    if (count == 0) return;
    std::vector<Axis> axes = mergedAxes(shape, strides);
    if (axes.empty()) return copyElement(from, base, to, 0);
    const Axis inner = axes.back();
    axes.pop_back();
    const auto length = static_cast<std::size_t>(inner.size);
    // Exact, because `length` is a product of some of the sizes that make up `count`.
    const std::size_t rows = count / length;
    if (inner.stride == 1) {
        // Rows that lie whole in the source.
        parallelFor(rows, std::max<std::size_t>(1, kCopyElementsPerTask / length), [&](std::size_t begin, std::size_t end) {
            for (std::size_t r = begin; r < end; ++r)
                std::memcpy(to + r * length * kCopyElementBytes,
                            from + static_cast<std::size_t>(base + offsetOf(axes, r)) * kCopyElementBytes, length * kCopyElementBytes);
        });
        return;
    }
    // Tested after the inner axis has been popped, so back() is now the second innermost axis.
    if (!axes.empty() && axes.back().stride == 1) {
        // The last two axes transposed: out[r, c] = in[r + c · stride], in tiles.
        const Axis transposed = axes.back();
        axes.pop_back();
        const auto height = static_cast<std::size_t>(transposed.size);
        // Rounded up so that partial tiles at the edges count too: 40 rows by 64 columns make 2 by
        // 2 tiles, the lower ones 8 rows high.
        const std::size_t tileRows = (height + kTile - 1) / kTile, tileColumns = (length + kTile - 1) / kTile;
        const std::size_t tilesPerPlane = tileRows * tileColumns;
        parallelFor(rows / height * tilesPerPlane, std::max<std::size_t>(1, kCopyElementsPerTask / (kTile * kTile)),
                    [&](std::size_t begin, std::size_t end) {
                        for (std::size_t t = begin; t < end; ++t) {
                            // With 2 by 2 tiles per plane, t = 7 is plane 1, tile 3, which starts
                            // at row 32 and column 32.
                            const std::size_t plane = t / tilesPerPlane, tile = t % tilesPerPlane;
                            const std::size_t r0 = tile / tileColumns * kTile, c0 = tile % tileColumns * kTile;
                            const std::int64_t source = base + offsetOf(axes, plane);
                            char* target = to + plane * height * length * kCopyElementBytes;
                            // The min calls cut edge tiles short, keeping them from running into
                            // the next row or past the plane.
                            for (std::size_t r = r0; r < std::min(height, r0 + kTile); ++r)
                                for (std::size_t c = c0; c < std::min(length, c0 + kTile); ++c)
                                    copyElement(from, source + static_cast<std::int64_t>(r) + static_cast<std::int64_t>(c) * inner.stride,
                                                target, r * length + c);
                        }
                    });
        return;
    }
    // Any other view, row by row.
    parallelFor(rows, std::max<std::size_t>(1, kCopyElementsPerTask / length), [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const std::int64_t start = base + offsetOf(axes, r);
            for (std::size_t c = 0; c < length; ++c)
                copyElement(from, start + static_cast<std::int64_t>(c) * inner.stride, to, r * length + c);
        }
    });
}

}  // namespace coreml::mlprogram
