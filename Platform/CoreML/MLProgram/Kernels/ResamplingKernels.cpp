// Resizing the last axes of a tensor: upsample_nearest_neighbor and upsample_bilinear (height and
// width by scale factors, each output size floor(scale × input size)), resize_nearest_neighbor
// and resize_bilinear (height and width to target sizes) and resize (the last resized_dims axes
// to sizes a shape tensor gives). Where an output position falls in the input follows from the
// two sizes, not from a factor, so a factor the compiler nudged (7.0001 / 3 for 3 -> 7) samples
// as the sizes say. Interpolation over several axes is the 1-D interpolation along each in turn.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Kernels/SamplingGrid.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace coreml::mlprogram {
namespace {

// For each axis, the input position each output position takes; an empty list keeps the axis.
using Picks = std::vector<std::vector<std::size_t>>;
// For each axis, the pair of input positions each output position blends; empty keeps the axis.
using Blends = std::vector<std::vector<Blend>>;

// The elements of x at the picked positions: moved, never computed, so exact for every type.
Tensor picked(const Tensor& x, const Shape& shape, const Picks& picks) {
    Tensor result = Tensor::uninitialized(x.dtype(), shape);
    const auto strides = denseStridesOf(x.shape());
    const std::size_t rank = shape.size();
    auto source = [&](std::size_t k, std::int64_t i) {
        return static_cast<std::int64_t>(picks[k].empty() ? static_cast<std::size_t>(i) : picks[k][static_cast<std::size_t>(i)]);
    };
    const char* from = elementBytes(x);
    char* to = mutableElementBytes(result);
    std::vector<std::int64_t> index(rank, 0);
    for (std::size_t i = 0; i < result.count(); ++i) {
        std::int64_t offset = 0;
        for (std::size_t k = 0; k < rank; ++k) offset += source(k, index[k]) * strides[k];
        std::memcpy(to + i * kStoredElementBytes, from + static_cast<std::size_t>(offset) * kStoredElementBytes, kStoredElementBytes);
        for (std::size_t k = rank; k-- > 0;) {
            if (++index[k] < shape[k]) break;
            index[k] = 0;
        }
    }
    return result;
}

// x interpolated along each axis with blends, in double. Shrinking axes go first, so no
// intermediate holds more elements than the input or the result.
Tensor interpolated(const OpInputs& op, const Tensor& x, const Shape& shape, const Blends& blends) {
    Tensor result = Tensor::uninitialized(floatingResultType(op), shape);  // checks the size before any work
    const Tensor floats = asFloats(x);
    limitedElementCount(x.shape(), sizeof(double));  // the work copy below is in double
    std::vector<double> values(floats.floats(), floats.floats() + floats.count());
    Shape current = x.shape();
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < shape.size(); ++k)
        if (!blends[k].empty() && shape[k] < current[k]) order.push_back(k);
    for (std::size_t k = 0; k < shape.size(); ++k)
        if (!blends[k].empty() && shape[k] >= current[k]) order.push_back(k);
    for (std::size_t k : order) {
        const AxisSplit in = splitAt(current, k);
        current[k] = shape[k];
        std::vector<double> next(limitedElementCount(current, sizeof(double)));
        const std::size_t extent = static_cast<std::size_t>(shape[k]);
        // Output rows on all cores (a harmonic source's frame curve upsampled to 78,000 samples).
        parallelFor(in.outer * extent, std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(in.inner, 1)),
                    [&](std::size_t begin, std::size_t end) {
            for (std::size_t row = begin; row < end; ++row) {
                const std::size_t o = row / extent, j = row % extent;
                const Blend& blend = blends[k][j];
                const double* low = values.data() + (o * in.extent + blend.low) * in.inner;
                const double* high = values.data() + (o * in.extent + blend.high) * in.inner;
                double* out = next.data() + row * in.inner;
                for (std::size_t i = 0; i < in.inner; ++i) out[i] = low[i] + (high[i] - low[i]) * blend.weight;
            }
        });
        values = std::move(next);
    }
    float* const out = result.mutableFloats();
    parallelFor(values.size(), kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = static_cast<float>(values[i]);
    });
    return result;
}

// Nearest: output position o of `output` takes input floor(o × input / output), computed exactly.
std::vector<std::size_t> scaledPicks(std::int64_t input, std::int64_t output) {
    std::vector<std::size_t> picks(static_cast<std::size_t>(output));
    for (std::int64_t o = 0; o < output; ++o) picks[static_cast<std::size_t>(o)] = static_cast<std::size_t>(o * input / output);
    return picks;
}

// The height and width of x (rank 3 or more) and the shape with them resized.
struct Planes {
    std::size_t height = 0, width = 0;
    Shape shape;
};

Planes planesOf(const OpInputs& op, const Tensor& x, std::int64_t outHeight, std::int64_t outWidth) {
    if (x.rank() < 3) op.fail("x must have rank 3 or more, not " + shapeText(x.shape()) + ".");
    Planes planes{x.rank() - 2, x.rank() - 1, x.shape()};
    planes.shape[planes.height] = outHeight;
    planes.shape[planes.width] = outWidth;
    for (std::size_t k : {planes.height, planes.width})
        if (x.shape()[k] == 0 && planes.shape[k] > 0) op.fail("cannot resize the empty axis of " + shapeText(x.shape()) + ".");
    return planes;
}

std::int64_t scaledSize(const OpInputs& op, const char* factor, std::int64_t input) {
    const double scale = op.real(factor, 1);
    if (!(scale > 0) || !std::isfinite(scale))
        op.fail(std::string(factor) + " must be a positive number, not " + numberText(scale) + ".");
    const double size = std::floor(scale * static_cast<double>(input));
    if (size > std::numeric_limits<std::int32_t>::max())
        op.fail(std::string(factor) + " " + numberText(scale) + " makes an axis of " + numberText(size) + ".");
    return static_cast<std::int64_t>(size);
}

std::int64_t targetSize(const OpInputs& op, const char* name, std::optional<std::int64_t> fallback = std::nullopt) {
    const std::int64_t size = op.integer(name, fallback);
    if (size < 1) op.fail(std::string(name) + " must be positive, not " + std::to_string(size) + ".");
    return size;
}

Tensor nearestPlanes(const Tensor& x, const Planes& planes) {
    Picks picks(x.rank());
    for (std::size_t k : {planes.height, planes.width}) picks[k] = scaledPicks(x.shape()[k], planes.shape[k]);
    return picked(x, planes.shape, picks);
}

Tensor bilinearPlanes(const OpInputs& op, const Tensor& x, const Planes& planes, SamplingMode mode) {
    limitedElementCount(planes.shape, kStoredElementBytes);  // refuses a result past the limit before its tables are made
    Blends blends(x.rank());
    for (std::size_t k : {planes.height, planes.width}) blends[k] = axisBlends(mode, x.shape()[k], planes.shape[k]);
    return interpolated(op, x, planes.shape, blends);
}

std::vector<Tensor> upsampleNearest(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::int64_t height = x.rank() >= 3 ? x.shape()[x.rank() - 2] : 0, width = x.rank() >= 3 ? x.shape().back() : 0;
    const Planes planes = planesOf(op, x, scaledSize(op, "scale_factor_height", height), scaledSize(op, "scale_factor_width", width));
    return {nearestPlanes(x, planes)};
}

std::vector<Tensor> upsampleBilinear(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::int64_t height = x.rank() >= 3 ? x.shape()[x.rank() - 2] : 0, width = x.rank() >= 3 ? x.shape().back() : 0;
    const Planes planes = planesOf(op, x, scaledSize(op, "scale_factor_height", height), scaledSize(op, "scale_factor_width", width));
    const bool alignCorners = op.flag("align_corners", true);
    const bool halfPixelCenters = op.flag("half_pixel_centers", !alignCorners);
    if (alignCorners && halfPixelCenters) op.fail("align_corners and half_pixel_centers cannot both be true.");
    const SamplingMode mode = alignCorners ? SamplingMode::strictAlignCorners
                              : halfPixelCenters ? SamplingMode::halfPixel : SamplingMode::asymmetric;
    return {bilinearPlanes(op, x, planes, mode)};
}

std::vector<Tensor> resizeNearestNeighbor(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    return {nearestPlanes(x, planesOf(op, x, targetSize(op, "target_size_height"), targetSize(op, "target_size_width")))};
}

std::vector<Tensor> resizeBilinear(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Planes planes = planesOf(op, x, targetSize(op, "target_size_height", 1), targetSize(op, "target_size_width", 1));
    return {bilinearPlanes(op, x, planes, samplingModeOf(op))};
}

// The last resized_dims axes of x take the last resized_dims sizes of `shape` (0 keeping x's).
// Nearest takes the input position nearest the mode's grid point (halves rounded up).
std::vector<Tensor> resize(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const auto sizes = op.integers("shape");
    const std::int64_t resizedDims = op.integer("resized_dims");
    const std::string interpolation = op.text("interpolation_mode", "LINEAR");
    const SamplingMode mode = samplingModeOf(op);
    if (interpolation != "LINEAR" && interpolation != "NEAREST_NEIGHBOR")
        op.fail("interpolation_mode " + interpolation + " is neither LINEAR nor NEAREST_NEIGHBOR.");
    if (op.tensor("shape").rank() != 1) op.fail("shape must be a vector, not " + shapeText(op.tensor("shape").shape()) + ".");
    if (sizes.size() > x.rank()) op.fail("shape names " + std::to_string(sizes.size()) + " sizes for x of " + shapeText(x.shape()) + ".");
    if (resizedDims < 0 || resizedDims > static_cast<std::int64_t>(sizes.size()))
        op.fail("resized_dims " + std::to_string(resizedDims) + " is not within the " + std::to_string(sizes.size()) + " sizes of shape.");
    const bool linear = interpolation == "LINEAR";
    if (linear && !isFloating(x.dtype())) op.fail("LINEAR interpolation of " + dtypeName(x.dtype()) + " x is not run.");
    Shape shape = x.shape();
    const auto first = x.rank() - static_cast<std::size_t>(resizedDims);
    const auto skipped = sizes.size() - static_cast<std::size_t>(resizedDims);
    for (std::size_t k = first; k < x.rank(); ++k) {
        const std::int64_t size = sizes[skipped + k - first];
        if (size < 0) op.fail("shape " + shapeText(sizes) + " has a negative size.");
        if (size != 0) shape[k] = size;
        if (x.shape()[k] == 0 && shape[k] > 0) op.fail("cannot resize the empty axis of " + shapeText(x.shape()) + ".");
    }
    limitedElementCount(shape, kStoredElementBytes);  // refuses a result past the limit before its tables are made
    if (linear) {
        Blends blends(x.rank());
        for (std::size_t k = first; k < x.rank(); ++k) blends[k] = axisBlends(mode, x.shape()[k], shape[k]);
        return {interpolated(op, x, shape, blends)};
    }
    Picks picks(x.rank());
    for (std::size_t k = first; k < x.rank(); ++k)
        for (std::int64_t o = 0; o < shape[k]; ++o) {
            const double point = gridPoint(mode, o, shape[k], 0, static_cast<double>(x.shape()[k] - 1));
            picks[k].push_back(static_cast<std::size_t>(std::floor(point + 0.5)));
        }
    return {picked(x, shape, picks)};
}

}  // namespace

void addResamplingKernels(KernelTable& table) {
    table["upsample_nearest_neighbor"] = upsampleNearest;
    table["upsample_bilinear"] = upsampleBilinear;
    table["resize_nearest_neighbor"] = resizeNearestNeighbor;
    table["resize_bilinear"] = resizeBilinear;
    table["resize"] = resize;
}

}  // namespace coreml::mlprogram
