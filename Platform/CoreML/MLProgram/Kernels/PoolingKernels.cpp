// max_pool and avg_pool over one, two or three spatial axes, and l2_pool (the root of the sum of
// squares in each window) over one or two.
#include "Platform/CoreML/MLProgram/Shapes/SlidingWindow.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cmath>

namespace coreml::mlprogram {
namespace {

// The reduction applied to a window; pool() captures one of these, so the three table entries
// share a single loop nest.
enum class Pool { max, average, l2 };

// The input elements one window covers along one axis, [first, last), and how many positions
// it counts when padding is part of the average.
struct WindowRange {
    // first and last are clipped to the input, so last − first counts real elements only. With
    // input 5, kernel 3, stride 2 and padding 1 a side, the first window starts at −1 and has
    // first 0, last 2 and counted 3.
    std::int64_t first = 0, last = 0, counted = 0;
};

std::vector<WindowRange> windowRanges(const WindowAxis& axis) {
    std::vector<WindowRange> ranges(static_cast<std::size_t>(axis.output));
    for (std::int64_t o = 0; o < axis.output; ++o) {
        const std::int64_t start = o * axis.stride - axis.padBegin, end = start + axis.kernel;
        WindowRange& range = ranges[static_cast<std::size_t>(o)];
        range.first = std::max<std::int64_t>(start, 0);
        // The outer max keeps last from falling below first when a window misses the input: with
        // input 4 and a window of [6, 7), last becomes 6 and the loops over it run zero times.
        range.last = std::max(range.first, std::min(end, axis.input));
        // A ceil-mode window running past the padding counts only up to its end.
        range.counted = std::max<std::int64_t>(std::min(end, axis.input + axis.padEnd) - start, 0);
    }
    return ranges;
}

Kernel pool(Pool kind) {
    return [kind](const OpInputs& op) {
        const Tensor x = asFloats(op.tensor("x"));
        const std::size_t mostSpatialAxes = kind == Pool::l2 ? 2 : 3;
        if (x.rank() < 3 || x.rank() > 2 + mostSpatialAxes)
            op.fail("x must be [N, C] followed by one to " + std::string(kind == Pool::l2 ? "two" : "three") +
                    " spatial axes, not " + shapeText(x.shape()) + ".");
        const auto kernels = op.integers("kernel_sizes");
        // rank() − 2 cannot wrap around here, because ranks below 3 have already failed.
        if (kernels.size() != x.rank() - 2)
            op.fail("kernel_sizes needs " + std::to_string(x.rank() - 2) + " values, not " + std::to_string(kernels.size()) + ".");
        const bool ceilMode = op.flag("ceil_mode", false);
        // The flag is looked up for the average alone; the other kinds stop at the first operand.
        const bool excludePadding = kind == Pool::average && op.flag("exclude_padding_from_average", false);
        std::vector<WindowAxis> spatial = windowAxes(op, x.shape(), kernels, false);
        slideWindows(op, spatial, ceilMode);
        Shape shape{x.shape()[0], x.shape()[1]};
        for (const auto& axis : spatial) shape.push_back(axis.output);
        Tensor result = Tensor::uninitialized(floatingResultType(op), shape);

        // One loop nest serves one, two and three spatial axes, and the index arithmetic below
        // relies on this order of the axes.
        const auto axes = withUnitAxes(spatial, 3);  // depth, height, width
        const auto depth = windowRanges(axes[0]), height = windowRanges(axes[1]), width = windowRanges(axes[2]);
        const auto inputPlane = static_cast<std::size_t>(axes[0].input * axes[1].input * axes[2].input);
        const std::size_t outputPlane = depth.size() * height.size() * width.size();
        const std::size_t planes = static_cast<std::size_t>(x.shape()[0] * x.shape()[1]);
        const auto rowLength = static_cast<std::size_t>(axes[2].input);
        const auto sliceLength = static_cast<std::size_t>(axes[1].input) * rowLength;
        const float* in = x.floats();
        float* out = result.mutableFloats();
        // The grain is the number of planes that make about 16384 output elements, and at least
        // one: outputs of 56 × 56 give 16384 / 3136 = 5 planes. The inner max avoids dividing by
        // zero when the output plane is empty.
        parallelFor(planes, std::max<std::size_t>((1 << 14) / std::max<std::size_t>(outputPlane, 1), 1), [&](std::size_t begin, std::size_t end) {
            for (std::size_t p = begin; p < end; ++p) {
                const float* plane = in + p * inputPlane;
                // Each plane writes only its own stretch of out, so tasks never write to the same
                // element.
                float* to = out + p * outputPlane;
                // The loops follow the row-major order of the output, which is why the result can
                // be stored through a pointer that just advances.
                for (const auto& d : depth)
                    for (const auto& h : height)
                        for (const auto& w : width) {
                            // A window holding no input element (only in ceil mode, with a
                            // kernel smaller than the stride) gives 0.
                            double value = 0;
                            // Marks whether an element has been seen. The maximum starts from the
                            // first element rather than from 0, so a window of −3 and −1 gives −1.
                            bool any = false;
                            for (auto id = d.first; id < d.last; ++id)
                                for (auto ih = h.first; ih < h.last; ++ih) {
                                    const float* row = plane + static_cast<std::size_t>(id) * sliceLength + static_cast<std::size_t>(ih) * rowLength;
                                    for (auto iw = w.first; iw < w.last; ++iw) {
                                        // Sums and squares are gathered in double and rounded to
                                        // float once, when the window is stored.
                                        const double element = row[iw];
                                        if (kind == Pool::average) value += element;
                                        else if (kind == Pool::l2) value += element * element;
                                        else value = any ? largest(value, element) : element;
                                        any = true;
                                    }
                                }
                            // Without the check on any, an empty window could divide 0 by 0. For a
                            // kernel of 3 covering 4, 6 and one padding position, the average is
                            // 10 / 2 = 5 with padding excluded and 10 / 3 with it counted.
                            if (kind == Pool::average && any) {
                                value /= excludePadding ? double(d.last - d.first) * double(h.last - h.first) * double(w.last - w.first)
                                                        : double(d.counted) * double(h.counted) * double(w.counted);
                            }
                            // The sum is not divided by the window's size: elements 3 and 4 give
                            // 5.
                            if (kind == Pool::l2) value = std::sqrt(value);
                            *to++ = static_cast<float>(value);
                        }
            }
        });
        return std::vector<Tensor>{result};
    };
}

}  // namespace

void addPoolingKernels(KernelTable& table) {
    table["max_pool"] = pool(Pool::max);
    table["avg_pool"] = pool(Pool::average);
    table["l2_pool"] = pool(Pool::l2);
}

}  // namespace coreml::mlprogram
