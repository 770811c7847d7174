// Sampling images [B, C, H, W] at computed points: crop_resize (boxes resized to one size by
// bilinear interpolation, points outside the image taking pad_value), resample (points a
// coordinates tensor gives, bilinear or nearest, with four ways to pad) and affine (points an
// affine map of the output grid gives).
#include "Platform/CoreML/MLProgram/Kernels/SamplingGrid.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace coreml::mlprogram {
namespace {

using foundation::asciiLowercased;

// Extents of a rank-4 x. Batch and channels are unsigned because they only index planes. Height
// and width stay signed because they enter arithmetic such as extent - 1 and comparisons with
// positions that may be negative.
struct Image {
    std::size_t batch = 0, channels = 0;
    std::int64_t height = 0, width = 0;
};

// A zero batch or channel count passes, and the loops over it then simply don't run. A zero height
// or width is refused, because the last position, extent - 1, would be -1 and leave no pixel to
// read. The shape is indexed right after the rank check, so this relies on op.fail not returning.
Image imageOf(const OpInputs& op, const Tensor& x) {
    if (x.rank() != 4) op.fail("x must have rank 4, not " + shapeText(x.shape()) + ".");
    const Image image{static_cast<std::size_t>(x.shape()[0]), static_cast<std::size_t>(x.shape()[1]), x.shape()[2], x.shape()[3]};
    if (image.height == 0 || image.width == 0) op.fail("x " + shapeText(x.shape()) + " has no pixels to sample.");
    return image;
}

// Reads a size that must be at least 1. With no fallback given, the empty optional is handed on to
// op.integer as it is.
std::int64_t positiveSize(const OpInputs& op, const char* name, std::optional<std::int64_t> fallback = std::nullopt) {
    const std::int64_t size = op.integer(name, fallback);
    if (size < 1) op.fail(std::string(name) + " must be positive, not " + std::to_string(size) + ".");
    return size;
}

// Bilinear value of one plane at (row, column), both within the plane.
double bilinear(const float* plane, std::int64_t width, const Blend& row, const Blend& column) {
    const auto w = static_cast<std::size_t>(width);
    const float* top = plane + row.low * w;
    const float* bottom = plane + row.high * w;
    // Each row is blended across its columns first, then the two results are blended down. The
    // high pixel is widened to double so the difference isn't taken in float. With top pixels 10
    // and 20 and a column weight of 0.25, upper is 12.5; if lower is 32.5 and the row weight 0.5,
    // the value is 22.5.
    const double upper = top[column.low] + (double(top[column.high]) - top[column.low]) * column.weight;
    const double lower = bottom[column.low] + (double(bottom[column.high]) - bottom[column.low]) * column.weight;
    return upper + (lower - upper) * row.weight;
}

// How crop_resize reads a box: its convention, scale and whether it is normalized.
struct BoxReading {
    std::string mode;
    bool normalized = false;
    double scale = 1;
};

BoxReading boxReadingOf(const OpInputs& op, const Tensor& boxes) {
    // The braces fill mode, normalized and scale in the order BoxReading declares them, so the
    // fields and these reads must keep the same order.
    BoxReading reading{op.text("box_coordinate_mode", "CORNERS_HEIGHT_FIRST"), op.flag("normalized_coordinates", false),
                       op.real("spatial_scale", 1.0)};
    static constexpr DType floating[]{DType::float16, DType::float32};
    // Only normalized boxes are held to floating types. Boxes in pixel units may have another
    // type, since boxCorners reads them through number().
    if (reading.normalized) requireType(op, "boxes", boxes.dtype(), floating);
    static const char* const modes[]{"CORNERS_HEIGHT_FIRST", "CORNERS_WIDTH_FIRST", "CENTER_SIZE_HEIGHT_FIRST", "CENTER_SIZE_WIDTH_FIRST"};
    // The match is exact, case included. boxCorners depends on it: it tests for three of the modes
    // and treats whatever remains as CORNERS_HEIGHT_FIRST.
    if (std::find(std::begin(modes), std::end(modes), reading.mode) == std::end(modes))
        op.fail("box_coordinate_mode " + reading.mode +
                " is none of CORNERS_HEIGHT_FIRST, CORNERS_WIDTH_FIRST, CENTER_SIZE_HEIGHT_FIRST and CENTER_SIZE_WIDTH_FIRST.");
    return reading;
}

// Box n as [h_start, w_start, h_end, w_end] in input positions.
std::array<double, 4> boxCorners(const OpInputs& op, const BoxReading& reading, const Tensor& boxes, std::size_t n, const Image& image) {
    double v[4];
    // The scale applies to all four numbers before they are interpreted, so in the centre modes it
    // scales centre and size alike. It also applies to normalized boxes.
    for (std::size_t k = 0; k < 4; ++k) v[k] = boxes.number(n * 4 + k) * reading.scale;
    std::array<double, 4> box{v[0], v[1], v[2], v[3]};
    // All conventions end up as start and end corners, height first. For example,
    // CENTER_SIZE_HEIGHT_FIRST with [10, 20, 4, 6] becomes [8, 17, 12, 23].
    if (reading.mode == "CORNERS_WIDTH_FIRST") box = {v[1], v[0], v[3], v[2]};
    else if (reading.mode == "CENTER_SIZE_HEIGHT_FIRST") box = {v[0] - v[2] / 2, v[1] - v[3] / 2, v[0] + v[2] / 2, v[1] + v[3] / 2};
    else if (reading.mode == "CENTER_SIZE_WIDTH_FIRST") box = {v[1] - v[3] / 2, v[0] - v[2] / 2, v[1] + v[3] / 2, v[0] + v[2] / 2};
    // Normalized 0 and 1 mean the first and last pixel, hence the factor extent - 1: in an image
    // of height 5, 0.5 becomes row 2. This has to follow the reordering above, since it takes
    // entries 0 and 2 as heights and 1 and 3 as widths.
    if (reading.normalized) {
        box[0] *= double(image.height - 1), box[2] *= double(image.height - 1);
        box[1] *= double(image.width - 1), box[3] *= double(image.width - 1);
    }
    // Checked after scaling, so a scale that isn't finite or a product that overflows is caught
    // along with a bad input box.
    for (double corner : box)
        if (!std::isfinite(corner)) op.fail("box " + std::to_string(n) + " has a corner that is not a finite number.");
    return box;
}

// Each box n, on image box_indices[n] (n by default), resized to target_height × target_width
// with the grid of sampling_mode laid over the box; points off the image take pad_value.
std::vector<Tensor> cropResize(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor& boxes = op.tensor("boxes");
    const Image image = imageOf(op, x);
    if (boxes.rank() != 2 || boxes.shape()[1] != 4) op.fail("boxes must be [N, 4], not " + shapeText(boxes.shape()) + ".");
    const auto count = static_cast<std::size_t>(boxes.shape()[0]);
    // Without box_indices, box n reads image n.
    std::vector<std::int64_t> indices(count);
    for (std::size_t n = 0; n < count; ++n) indices[n] = static_cast<std::int64_t>(n);
    if (op.has("box_indices")) {
        const Tensor& given = op.tensor("box_indices");
        // The length must equal the number of boxes, because the loop below reads indices[n] for
        // every box.
        if (given.rank() != 1 || given.count() != count)
            op.fail("box_indices must be [" + std::to_string(count) + "], not " + shapeText(given.shape()) + ".");
        indices = op.integers("box_indices");
    }
    const std::int64_t height = positiveSize(op, "target_height", 1), width = positiveSize(op, "target_width", 1);
    const SamplingMode mode = samplingModeOf(op);
    const double pad = op.real("pad_value", 0.0);
    const BoxReading reading = boxReadingOf(op, boxes);
    // The memory starts uninitialized, so the loops must write every element, padding included.
    // They run in box, channel, row, column order, which lets out advance by one each time.
    Tensor result = Tensor::uninitialized(floatingResultType(op), {boxes.shape()[0], x.shape()[1], height, width});
    const std::size_t plane = static_cast<std::size_t>(image.height * image.width);
    float* out = result.mutableFloats();
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t b = resolvedIndex(op, indices[n], static_cast<std::int64_t>(image.batch), false);
        const auto box = boxCorners(op, reading, boxes, n, image);
        // A point is on the image within [0, extent - 1].
        auto points = [&](std::int64_t size, double start, double end, std::int64_t extent) {
            // This local list hides the output tensor of the same name inside the lambda. An empty
            // entry marks a grid position that falls off the image.
            std::vector<std::optional<Blend>> result;
            for (std::int64_t o = 0; o < size; ++o) {
                const double point = gridPoint(mode, o, size, start, end);
                // Both ends are included: with extent 4, point 3 is kept while 3.2 and -0.1 become
                // empty. Only points within range reach blendAt.
                if (point >= 0 && point <= double(extent - 1)) result.push_back(blendAt(point, extent));
                else result.push_back(std::nullopt);
            }
            return result;
        };
        // A box is aligned with the axes, so a row's blend doesn't depend on the column. That
        // takes height + width points per box instead of height × width, and all channels reuse
        // them.
        const auto rows = points(height, box[0], box[2], image.height), columns = points(width, box[1], box[3], image.width);
        for (std::size_t c = 0; c < image.channels; ++c) {
            // Planes lie channel after channel within each image: with 3 channels, channel 2 of
            // image 1 is plane 5.
            const float* in = x.floats() + (b * image.channels + c) * plane;
            // A pixel off the image along either axis takes the pad value whole; it is not blended
            // with the nearest edge.
            for (const auto& row : rows)
                for (const auto& column : columns)
                    *out++ = static_cast<float>(row && column ? bilinear(in, image.width, *row, *column) : pad);
        }
    }
    return {result};
}

// How resample reads its points: sampling, padding beyond the image, and coordinate convention.
struct Sampler {
    enum class Padding { constant, border, reflection, symmetric };
    enum class Coordinates { unnormalized, minusOneToOne, zeroToOne };
    bool nearest = false;
    Padding padding = Padding::constant;
    double padValue = 0;
    Coordinates coordinates = Coordinates::unnormalized;
    bool alignCorners = false;

    // The input position of coordinate c along an axis of `extent`, before padding.
    double position(double c, std::int64_t extent) const {
        const double size = static_cast<double>(extent);
        // With aligned corners the ends of the coordinate range fall on the centres of the first
        // and last pixels; otherwise they fall on the outer edges, half a pixel further out. For
        // extent 4, minusOneToOne maps -1 and 1 to 0 and 3 when aligned, and to -0.5 and 3.5 when
        // not. Unnormalized coordinates are already positions, so alignCorners has no effect on
        // them.
        switch (coordinates) {
        case Coordinates::minusOneToOne: return alignCorners ? (c + 1) / 2 * (size - 1) : ((c + 1) * size - 1) / 2;
        case Coordinates::zeroToOne: return alignCorners ? c * (size - 1) : c * size - 0.5;
        case Coordinates::unnormalized: break;
        }
        return c;
    }
    // p folded back over [low, high] as often as it takes.
    static double reflected(double p, double low, double high) {
        const double span = high - low;
        // Reflection over a single pixel has low equal to high, and the division below would then
        // be by zero.
        if (span <= 0) return low;
        // folds counts the whole spans between p and low, and rest is what remains. After an even
        // count the position runs up from low, after an odd one back down from high. Over [0, 3],
        // 4 gives one fold and rest 1, so 2; 7 gives two folds and rest 1, so 1. Taking the
        // absolute distance does the fold at low: -1 becomes 1.
        const double distance = std::fabs(p - low), folds = std::floor(distance / span), rest = std::fmod(distance, span);
        return std::fmod(folds, 2) == 0 ? low + rest : high - rest;
    }
    // Position p moved into the image as the padding mode has it (constant leaves it).
    double padded(double p, std::int64_t extent) const {
        const double last = static_cast<double>(extent - 1);
        // Reflection turns at the centres of the edge pixels, symmetric at their outer edges, so
        // symmetric repeats the edge pixel: for extent 4, position -1 becomes 1 under reflection
        // and 0 under symmetric. The symmetric result can still lie up to half a pixel outside the
        // centres, which the clamp takes back.
        switch (padding) {
        case Padding::border: return std::clamp(p, 0.0, last);
        case Padding::reflection: return reflected(p, 0, last);
        case Padding::symmetric: return std::clamp(reflected(p, -0.5, last + 0.5), 0.0, last);
        case Padding::constant: break;
        }
        return p;
    }
    // The value of the plane [height, width] at coordinates (cx, cy), given as (w, h).
    double at(const float* plane, std::int64_t height, std::int64_t width, double cx, double cy) const {
        // cx runs along the width and cy along the height. The range test that follows is written
        // as a negation so that a NaN position, which fails every comparison, also returns
        // padValue.
        const double px = padded(position(cx, width), width), py = padded(position(cy, height), height);
        // Past a pixel beyond the edge every neighbour is padding (and no huge value is cast).
        if (!(px > -1 && px < double(width) && py > -1 && py < double(height))) return padValue;
        // Each neighbour is tested on its own, so constant padding fades in across the border: px
        // = -0.25 mixes a quarter of padValue with three quarters of pixel 0. At exactly the last
        // pixel the neighbour beyond is also padValue, but with weight 0.
        auto pixel = [&](double h, double w) {
            if (h < 0 || w < 0 || h >= double(height) || w >= double(width)) return padValue;
            return double(plane[static_cast<std::size_t>(h) * static_cast<std::size_t>(width) + static_cast<std::size_t>(w)]);
        };
        // Under the default rounding mode halves go to the even pixel: 0.5 reads pixel 0 and 1.5
        // reads pixel 2. Rounding comes before the bounds test, so -0.4 still reads pixel 0 while
        // -0.6 is padding.
        if (nearest) return pixel(std::nearbyint(py), std::nearbyint(px));
        const double x0 = std::floor(px), y0 = std::floor(py), fx = px - x0, fy = py - y0;
        return (pixel(y0, x0) * (1 - fx) + pixel(y0, x0 + 1) * fx) * (1 - fy) + (pixel(y0 + 1, x0) * (1 - fx) + pixel(y0 + 1, x0 + 1) * fx) * fy;
    }
};

Sampler samplerOf(const OpInputs& op) {
    Sampler sampler;
    // These names are matched exactly, case included, whereas affine lowercases its own before
    // comparing.
    const std::string sampling = op.text("sampling_mode"), padding = op.text("padding_mode"), coordinates = op.text("coordinates_mode");
    if (sampling == "nearest") sampler.nearest = true;
    else if (sampling != "bilinear") op.fail("sampling_mode " + sampling + " is neither bilinear nor nearest.");
    if (padding == "constant") sampler.padding = Sampler::Padding::constant;
    else if (padding == "border") sampler.padding = Sampler::Padding::border;
    else if (padding == "reflection") sampler.padding = Sampler::Padding::reflection;
    else if (padding == "symmetric") sampler.padding = Sampler::Padding::symmetric;
    else op.fail("padding_mode " + padding + " is none of constant, border, reflection and symmetric.");
    if (coordinates == "unnormalized") sampler.coordinates = Sampler::Coordinates::unnormalized;
    else if (coordinates == "normalized_minus_one_to_one") sampler.coordinates = Sampler::Coordinates::minusOneToOne;
    else if (coordinates == "normalized_zero_to_one") sampler.coordinates = Sampler::Coordinates::zeroToOne;
    else op.fail("coordinates_mode " + coordinates + " is none of unnormalized, normalized_minus_one_to_one and normalized_zero_to_one.");
    sampler.padValue = op.real("padding_value");
    sampler.alignCorners = op.flag("align_corners");
    return sampler;
}

// output[b, c, h, w] is x[b, c] sampled at coordinates[b, h, w] = (w', h').
std::vector<Tensor> resample(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor& coordinates = op.tensor("coordinates");
    const Image image = imageOf(op, x);
    const Sampler sampler = samplerOf(op);
    // Only the batch and the trailing pair are fixed. H and W set the output size, and a zero in
    // either gives an empty result.
    if (coordinates.rank() != 4 || coordinates.shape()[0] != x.shape()[0] || coordinates.shape()[3] != 2)
        op.fail("coordinates must be [" + std::to_string(image.batch) + ", H, W, 2], not " + shapeText(coordinates.shape()) + ".");
    const std::int64_t height = coordinates.shape()[1], width = coordinates.shape()[2];
    Tensor result = Tensor::uninitialized(floatingResultType(op), {x.shape()[0], x.shape()[1], height, width});
    const std::size_t plane = static_cast<std::size_t>(image.height * image.width), points = static_cast<std::size_t>(height * width);
    float* out = result.mutableFloats();
    for (std::size_t b = 0; b < image.batch; ++b)
        for (std::size_t c = 0; c < image.channels; ++c)
            for (std::size_t p = 0; p < points; ++p) {
                // Coordinates are stored as pairs, the one along the width first, and every
                // channel of an image reuses the same pairs. With 6 points per image, point 2 of
                // image 1 starts at (6 + 2) * 2 = 16.
                const std::size_t at = (b * points + p) * 2;
                *out++ = static_cast<float>(sampler.at(x.floats() + (b * image.channels + c) * plane, image.height, image.width,
                                                       coordinates.number(at), coordinates.number(at + 1)));
            }
    return {result};
}

// Output position (w, h) of an output_height × output_width grid spanning [-1, 1] (corners
// aligned; 0 for a single position) samples x at (a0 w + a1 h + a2, b0 w + b1 h + b2), bilinear,
// zero beyond the image: transform_matrix holds [a0, a1, a2, b0, b1, b2] for every image or one
// row for all.
std::vector<Tensor> affine(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor matrix = asFloats(op.tensor("transform_matrix"));
    const Image image = imageOf(op, x);
    // A single row is accepted for any batch size; otherwise there must be one row per image.
    if (matrix.rank() != 2 || matrix.shape()[1] != 6 || (matrix.shape()[0] != 1 && matrix.shape()[0] != x.shape()[0]))
        op.fail("transform_matrix must be [1, 6] or [" + std::to_string(image.batch) + ", 6], not " + shapeText(matrix.shape()) + ".");
    const std::int64_t height = positiveSize(op, "output_height"), width = positiveSize(op, "output_width");
    const std::string sampling = op.text("sampling_mode"), padding = op.text("padding_mode"), coordinates = op.text("coordinates_mode");
    if (asciiLowercased(sampling) != "bilinear") op.fail("sampling_mode " + sampling + " is not bilinear, the only one affine has.");
    if (asciiLowercased(padding) != "constant") op.fail("padding_mode " + padding + " is not constant, the only one affine has.");
    if (asciiLowercased(coordinates) != "normalized_minus_one_to_one")
        op.fail("coordinates_mode " + coordinates + " is not normalized_minus_one_to_one, the only one affine has.");
    const double padValue = op.real("padding_value");
    if (padValue != 0) op.fail("padding_value " + numberText(padValue) + " is not 0, the only one affine has.");
    if (!op.flag("align_corners")) op.fail("align_corners false is not one affine has.");
    // Filled by position: nearest, padding, padValue, coordinates, alignCorners. Reordering
    // Sampler's fields would change what this means. The constants are the settings the checks
    // above have just insisted on.
    const Sampler sampler{false, Sampler::Padding::constant, 0, Sampler::Coordinates::minusOneToOne, true};
    Tensor result = Tensor::uninitialized(floatingResultType(op), {x.shape()[0], x.shape()[1], height, width});
    // For size 5 the positions are -1, -0.5, 0, 0.5 and 1. Size 1 is handled apart because size -
    // 1 would divide by zero.
    auto spanned = [](std::int64_t i, std::int64_t size) { return size > 1 ? -1 + 2 * double(i) / double(size - 1) : 0.0; };
    const std::size_t plane = static_cast<std::size_t>(image.height * image.width);
    float* out = result.mutableFloats();
    for (std::size_t b = 0; b < image.batch; ++b) {
        // A shared matrix row stays at offset 0 for every image.
        const float* m = matrix.floats() + (matrix.shape()[0] == 1 ? 0 : b * 6);
        for (std::size_t c = 0; c < image.channels; ++c)
            for (std::int64_t h = 0; h < height; ++h)
                for (std::int64_t w = 0; w < width; ++w) {
                    // The map works on normalized coordinates, and sampler.at turns its result
                    // into pixels. With the matrix [1, 0, 0, 0, 1, 0] and an output as large as x,
                    // each pixel maps to itself: for width 5, w = 1 gives -0.5, which position()
                    // turns back into 1.
                    const double gx = spanned(w, width), gy = spanned(h, height);
                    *out++ = static_cast<float>(sampler.at(x.floats() + (b * image.channels + c) * plane, image.height, image.width,
                                                           m[0] * gx + m[1] * gy + m[2], m[3] * gx + m[4] * gy + m[5]));
                }
    }
    return {result};
}

}  // namespace

// The kernels have internal linkage, so other files reach them only through the entries made here.
void addCropResampleKernels(KernelTable& table) {
    table["crop_resize"] = cropResize;
    table["resample"] = resample;
    table["affine"] = affine;
}

}  // namespace coreml::mlprogram
