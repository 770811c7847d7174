// upsample_nearest_neighbor and upsample_bilinear: the last two axes (height, width) resized by
// scale factors, each output size floor(scale × input size). Where an output position falls in
// the input follows from the two sizes, not from the factor, so a factor the compiler nudged
// (7.0001 / 3 for 3 -> 7) samples as the sizes say.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cmath>
#include <limits>

namespace coreml::mlprogram {
namespace {

// A factor that is not given counts as 1 and leaves the size as it is. 2.5 on a size of 3 gives
// floor(7.5) = 7, and a small factor can give 0, for which the sampling loops do not run.
std::int64_t scaledSize(const OpInputs& op, const char* factor, std::int64_t input) {
    const double scale = op.real(factor, 1);
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(scale > 0) || !std::isfinite(scale))
        op.fail(std::string(factor) + " must be a positive number, not " + numberText(scale) + ".");
    const double size = std::floor(scale * static_cast<double>(input));
    // The bound is checked while the size is still a double, because converting a double beyond
    // the integer's range is undefined.
    if (size > std::numeric_limits<std::int32_t>::max())
        op.fail(std::string(factor) + " " + numberText(scale) + " makes an axis of " + numberText(size) + ".");
    return static_cast<std::int64_t>(size);
}

// x's planes (everything before the last two axes) and the resized shape.
struct Resize {
    std::size_t planes = 1;
    std::int64_t inHeight = 0, inWidth = 0, outHeight = 0, outWidth = 0;
    Shape shape;
};

Resize resizeOf(const OpInputs& op, const Tensor& x) {
    // This has to come before the shape is read, since the lines below index from the end of it.
    if (x.rank() < 3) op.fail("x must have rank 3 or more, not " + shapeText(x.shape()) + ".");
    Resize resize;
    resize.inHeight = x.shape()[x.rank() - 2];
    resize.inWidth = x.shape()[x.rank() - 1];
    resize.outHeight = scaledSize(op, "scale_factor_height", resize.inHeight);
    resize.outWidth = scaledSize(op, "scale_factor_width", resize.inWidth);
    resize.shape = x.shape();
    resize.shape[x.rank() - 2] = resize.outHeight;
    resize.shape[x.rank() - 1] = resize.outWidth;
    // The product of the axes before the height: x of [2, 3, 4, 5] has 6 planes.
    resize.planes = splitAt(x.shape(), x.rank() - 2).outer;
    return resize;
}

std::vector<Tensor> upsampleNearest(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Resize resize = resizeOf(op, x);
    Tensor result = Tensor::zeros(floatingResultType(op), resize.shape);
    // Output position o takes input position floor(o × input / output), computed exactly.
    auto source = [](std::int64_t o, std::int64_t input, std::int64_t output) {
        return static_cast<std::size_t>(o * input / output);
    };
    const float* in = x.floats();
    // The pointer only moves forward, so the loops must run plane, row, column, the storage order
    // of the result.
    float* out = result.mutableFloats();
    const auto inPlane = static_cast<std::size_t>(resize.inHeight * resize.inWidth);
    for (std::size_t p = 0; p < resize.planes; ++p)
        for (std::int64_t oh = 0; oh < resize.outHeight; ++oh) {
            // The division by the output size happens only inside loops over that size, so it is
            // never a division by 0. For 4 -> 6 the positions taken are 0, 0, 1, 2, 2, 3.
            const float* row = in + p * inPlane + source(oh, resize.inHeight, resize.outHeight) * static_cast<std::size_t>(resize.inWidth);
            for (std::int64_t ow = 0; ow < resize.outWidth; ++ow) *out++ = row[source(ow, resize.inWidth, resize.outWidth)];
        }
    return {result};
}

// The two input positions an output position blends and the weight of the second.
struct Blend {
    // At the far edge both are the last input position, so a blend there yields that element
    // itself.
    std::size_t low = 0, high = 0;
    double weight = 0;
};

enum class Grid { alignCorners, halfPixel, asymmetric };

// Works out one axis at a time, independent of the data. An empty input axis scales to an empty
// output, so the loop does not run and in - 1 does not go below 0.
std::vector<Blend> blends(Grid grid, std::int64_t input, std::int64_t output) {
    std::vector<Blend> result(static_cast<std::size_t>(output));
    const double in = static_cast<double>(input), out = static_cast<double>(output);
    for (std::int64_t o = 0; o < output; ++o) {
        double at = 0;
        // A single output point has no spacing, and out - 1 would divide by 0, so it takes
        // position 0.
        if (grid == Grid::alignCorners) at = output > 1 ? static_cast<double>(o) * (in - 1) / (out - 1) : 0;
        else if (grid == Grid::halfPixel) at = (static_cast<double>(o) + 0.5) * in / out - 0.5;
        else at = static_cast<double>(o) * in / out;
        // Half-pixel positions can fall outside the input: for 2 -> 5 the first is 0.5 × 2 / 5 -
        // 0.5 = -0.3 and becomes 0. Without the clamp the conversion to an unsigned index below
        // would go wrong.
        at = std::clamp(at, 0.0, in - 1);
        Blend& blend = result[static_cast<std::size_t>(o)];
        blend.low = static_cast<std::size_t>(at);
        blend.high = std::min(blend.low + 1, static_cast<std::size_t>(input - 1));
        blend.weight = at - static_cast<double>(blend.low);
    }
    return result;
}

std::vector<Tensor> upsampleBilinear(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Resize resize = resizeOf(op, x);
    const bool alignCorners = op.flag("align_corners", true);
    // Defaults to the opposite of align_corners, so naming only align_corners cannot set both.
    // Both false selects the asymmetric grid.
    const bool halfPixelCenters = op.flag("half_pixel_centers", !alignCorners);
    if (alignCorners && halfPixelCenters) op.fail("align_corners and half_pixel_centers cannot both be true.");
    const Grid grid = alignCorners ? Grid::alignCorners : halfPixelCenters ? Grid::halfPixel : Grid::asymmetric;
    Tensor result = Tensor::zeros(floatingResultType(op), resize.shape);  // checks the sizes before the tables below
    // Rows and columns are separable, so the two tables are computed once and serve all planes.
    const auto rows = blends(grid, resize.inHeight, resize.outHeight), columns = blends(grid, resize.inWidth, resize.outWidth);
    const float* in = x.floats();
    float* out = result.mutableFloats();
    const auto width = static_cast<std::size_t>(resize.inWidth);
    const std::size_t inPlane = static_cast<std::size_t>(resize.inHeight) * width;
    for (std::size_t p = 0; p < resize.planes; ++p)
        for (const auto& row : rows) {
            const float* top = in + p * inPlane + row.low * width;
            const float* bottom = in + p * inPlane + row.high * width;
            for (const auto& column : columns) {
                // Blends along the width in both rows first, then between the rows. One operand is
                // widened to double so that the difference is not rounded to float: 1 and 3 at
                // weight 0.1 give 1.2.
                const double upper = top[column.low] + (top[column.high] - double(top[column.low])) * column.weight;
                const double lower = bottom[column.low] + (bottom[column.high] - double(bottom[column.low])) * column.weight;
                *out++ = static_cast<float>(upper + (lower - upper) * row.weight);
            }
        }
    return {result};
}

}  // namespace

void addResamplingKernels(KernelTable& table) {
    table["upsample_nearest_neighbor"] = upsampleNearest;
    table["upsample_bilinear"] = upsampleBilinear;
}

}  // namespace coreml::mlprogram
