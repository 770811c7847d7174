// crop_resize, resample and affine. The images are mostly x[h, w] = 3h + w, which bilinear
// interpolation reproduces exactly at any point, so the expected values are 3h + w of the points
// worked by hand from the definitions; the padding modes are the definition's 1-D examples;
// resample's option combinations are checked against a float64 reference that pads the image
// as the definition draws it and interpolates in it.
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <cmath>

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;

// x [B, 1, 3, 3], image b holding 9b + 3h + w.
Tensor planes(std::int64_t batch) { return floatTensor({batch, 1, 3, 3}, iota(static_cast<std::size_t>(9 * batch))); }

// One row of the crop_resize table. `boxes` is flat, four numbers to a box, and `expected` is flat
// in output order: box, then row, then column.
struct CropCase {
    std::string name;
    std::int64_t batch;
    std::vector<double> boxes;
    std::int64_t height, width;
    // A plain function pointer, so the lambdas in the tables must not capture anything. It
    // receives the builder because option values are themselves made by it, in the same
    // description as the operation. Null means no options beyond the two target sizes.
    std::vector<mlbundle::Arg> (*options)(BundleBuilder&);
    std::vector<double> expected;
};

// The returned lambda holds its own copy of the case. It needs one because it can outlive the
// argument: the fault test passes a temporary that is gone once this function returns.
Description cropResize(const CropCase& c) {
    return [c](BundleBuilder& b) {
        // The number of boxes comes from the length of the list, so eight numbers make two boxes.
        // The division drops a remainder: a list whose length is not a multiple of four would
        // declare a shape that disagrees with its data.
        const auto count = static_cast<std::int64_t>(c.boxes.size() / 4);
        // Only x is an input; the boxes are a constant inside the program.
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", F32, {c.batch, 1, 3, 3})}, {"boxes", b.constant("boxes", F32, {count, 4}, c.boxes)},
                                             {"target_height", b.integer("th", c.height)}, {"target_width", b.integer("tw", c.width)}};
        // With a null `options` the optional arguments are absent rather than set to their
        // defaults, which is how the table reaches the operation's own defaults.
        if (c.options)
            for (auto& option : c.options(b)) arguments.push_back(option);
        // The first output dimension counts boxes, not images: one image with two boxes would give
        // two crops.
        b.output(b.op("crop_resize", arguments, {"z", F32, {count, 1, c.height, c.width}}));
    };
}

TEST(CropResampleKernels, CropResizeBoxesByHand) {
    using Options = std::vector<mlbundle::Arg>;
    // In the normalized case 0.25 and 0.75 are multiplied by 3 - 1 = 2, which gives the corners
    // 0.5 and 1.5 and so the same four values as the inner box. In the last case, which passes no
    // indices, box 1 lies on the point (2, 2) of image 1, hence 9 + 8 = 17.
    const std::vector<CropCase> cases{
        // The whole image at its own size: DEFAULT places 0, 1, 2.
        {"the whole image", 1, {0, 0, 2, 2}, 3, 3, nullptr, iota(9)},
        // [h 0.5..1.5] × [w 0.5..1.5] with corners aligned: (0.5, 0.5), (0.5, 1.5), ...
        {"an inner box, corners aligned", 1, {0.5, 0.5, 1.5, 1.5}, 2, 2,
         [](BundleBuilder& b) { return Options{{"sampling_mode", b.text("m", "STRICT_ALIGN_CORNERS")}}; }, {2, 3, 5, 6}},
        {"normalized corners scale by size - 1", 1, {0.25, 0.25, 0.75, 0.75}, 2, 2,
         [](BundleBuilder& b) { return Options{{"sampling_mode", b.text("m", "ALIGN_CORNERS")}, {"normalized_coordinates", b.flag("n", true)}}; },
         {2, 3, 5, 6}},
        // [w0, h0, w1, h1] = h 0..1, w 1..2.
        {"width first", 1, {1, 0, 2, 1}, 2, 2, [](BundleBuilder& b) {
             // The box is deliberately not symmetric in its axes: read height first it would cover
             // h 1..2 and w 0..1 and give 3, 4, 6, 7 instead.
             return Options{{"sampling_mode", b.text("m", "STRICT_ALIGN_CORNERS")}, {"box_coordinate_mode", b.text("c", "CORNERS_WIDTH_FIRST")}};
         }, {1, 2, 4, 5}},
        // Centre (1, 1), height 1, width 2: h 0.5..1.5, w 0..2.
        {"centre and size, height first", 1, {1, 1, 1, 2}, 2, 3, [](BundleBuilder& b) {
             // The height and width differ for the same reason, as a swap would otherwise go
             // unnoticed. The points are h 0.5 and 1.5 against w 0, 1 and 2, so the first row is
             // 1.5 + w.
             return Options{{"sampling_mode", b.text("m", "STRICT_ALIGN_CORNERS")}, {"box_coordinate_mode", b.text("c", "CENTER_SIZE_HEIGHT_FIRST")}};
         }, {1.5, 2.5, 3.5, 4.5, 5.5, 6.5}},
        // Centre (w 1, h 0.5), width 2, height 1: h 0..1, w 0..2.
        {"centre and size, width first", 1, {1, 0.5, 2, 1}, 2, 2, [](BundleBuilder& b) {
             // The two columns are w 0 and 2, so the rows are 0, 2 and 3, 5.
             return Options{{"sampling_mode", b.text("m", "STRICT_ALIGN_CORNERS")}, {"box_coordinate_mode", b.text("c", "CENTER_SIZE_WIDTH_FIRST")}};
         }, {0, 2, 3, 5}},
        {"a spatial scale", 1, {1, 1, 3, 3}, 2, 2, [](BundleBuilder& b) {
             // The scale applies to the box before sampling: 1..3 times 0.5 is 0.5..1.5, the inner
             // box again.
             return Options{{"sampling_mode", b.text("m", "STRICT_ALIGN_CORNERS")}, {"spatial_scale", b.real("s", 0.5)}};
         }, {2, 3, 5, 6}},
        // One point: ALIGN_CORNERS takes the box's middle.
        {"one point in the middle", 1, {0, 0, 2, 2}, 1, 1, [](BundleBuilder& b) { return Options{{"sampling_mode", b.text("m", "ALIGN_CORNERS")}}; },
         {4}},
        // OFFSET_CORNERS over 0..2 in two points: d = 1, points 0.5 and 1.5.
        {"offset corners", 1, {0, 0, 2, 2}, 2, 2, [](BundleBuilder& b) { return Options{{"sampling_mode", b.text("m", "OFFSET_CORNERS")}}; },
         {2, 3, 5, 6}},
        // UNALIGN_CORNERS over 0..2 (X = 3) in two points: 0.25 and 1.75.
        {"unaligned corners", 1, {0, 0, 2, 2}, 2, 2, [](BundleBuilder& b) { return Options{{"sampling_mode", b.text("m", "UNALIGN_CORNERS")}}; },
         {1, 2.5, 5.5, 7}},
        // Box h 1..3, w 1..3: every point but (1, 1) is off the image.
        {"points off the image take pad_value", 1, {1, 1, 3, 3}, 2, 2, [](BundleBuilder& b) {
             // Two points over 1..3 fall at 1 and 3, and 3 is a whole pixel past the last index,
             // 2. The expected value there is therefore pad_value itself, with no share of an edge
             // pixel.
             return Options{{"sampling_mode", b.text("m", "STRICT_ALIGN_CORNERS")}, {"pad_value", b.real("p", -7)}};
         }, {4, -7, -7, -7}},
        // Box 0 on image 1 (9 + 3h + w), box 1 on image 0.
        {"box indices choose the images", 2, {0, 0, 0, 1, 2, 2, 2, 2}, 1, 2, [](BundleBuilder& b) {
             // The indices are reversed so that ignoring them shows: box 0 would then start at 0
             // instead of 9, and box 1 would give 17 instead of 8. Box 1 has no extent, so both of
             // its points are (2, 2).
             return Options{{"sampling_mode", b.text("m", "STRICT_ALIGN_CORNERS")}, {"box_indices", b.integers("i", {1, 0})}};
         }, {9, 10, 8, 8}},
        {"each box on its own image by default", 2, {0, 0, 0, 0, 2, 2, 2, 2}, 1, 1, nullptr, {0, 17}},
    };
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        results.push_back({c.name, cropResize(c), {{"x", planes(c.batch)}}, {static_cast<std::int64_t>(c.boxes.size() / 4), 1, c.height, c.width},
                           c.expected, 1e-6});
    expectResults(results);
}

// The options of one resample case, read both by the description and by the float64 reference. The
// field order matters, because the reference test fills the struct by position.
struct SampleOptions {
    // These strings go to the operation as they are and are compared literally in the reference.
    // The reference does not reject unknown ones: it falls through to bilinear, symmetric and
    // unnormalized, so a misspelt mode would be computed as one of those.
    std::string sampling = "bilinear", padding = "constant", coordinates = "unnormalized";
    bool alignCorners = true;
    double padValue = 0;
};

// resample of x [1, 1, H, W] at the points of an input c [1, 1, n, 2].
Description resample(const Shape& x, std::int64_t points, const SampleOptions& o, DType type = DType::float32) {
    // Captured by copy, so a caller's local options may go out of scope before the description is
    // built.
    return [=](BundleBuilder& b) {
        // The type under test applies to x, the padding value and the output. The coordinates stay
        // F32 whatever the type of x.
        const auto t = builderTypeOf(type);
        b.output(b.op("resample", {{"x", b.input("x", t, x)}, {"coordinates", b.input("c", F32, {1, 1, points, 2})},
                                   {"sampling_mode", b.text("s", o.sampling)}, {"padding_mode", b.text("p", o.padding)},
                                   {"padding_value", b.real("v", o.padValue, t)}, {"coordinates_mode", b.text("m", o.coordinates)},
                                   {"align_corners", b.flag("a", o.alignCorners)}},
                      {"z", t, {1, 1, 1, points}}));
    };
}

// (w, h) pairs along the row h = 0: w = -3, -2, ..., 5.
Tensor rowPoints() {
    // Nine points, three to the left of a three-pixel row, three on it and three to the right. The
    // count is repeated in the shape below and in the calls that use these points, so the range
    // cannot change alone.
    std::vector<double> points;
    for (int w = -3; w <= 5; ++w) points.insert(points.end(), {double(w), 0});
    return floatTensor({1, 1, 9, 2}, points);
}

// Every point is a whole position, where the bilinear weight of the next pixel is zero. Nearest
// and bilinear must then agree, and one expected list serves both.
TEST(CropResampleKernels, ResamplePaddingAsTheDefinitionDrawsIt) {
    // |1, 2, 3| seen from -3 to 5.
    const Inputs x{{"x", floatTensor({1, 1, 1, 3}, {1, 2, 3})}, {"c", rowPoints()}};
    std::vector<ResultCase> cases;
    for (const char* sampling : {"nearest", "bilinear"}) {
        // Captures the loop's `sampling` by reference, which is sound because it is called only
        // within the same iteration; the description it returns keeps a copy of the options.
        auto with = [&](std::string padding, double value = 0) {
            SampleOptions o;
            o.sampling = sampling, o.padding = std::move(padding), o.padValue = value;
            return resample({1, 1, 1, 3}, 9, o);
        };
        const std::string s = sampling;
        // The second constant case uses 7 so that an implementation that always pads with zero
        // does not pass.
        cases.push_back({s + " constant", with("constant"), x, {1, 1, 1, 9}, {0, 0, 0, 1, 2, 3, 0, 0, 0}});
        cases.push_back({s + " constant 7", with("constant", 7), x, {1, 1, 1, 9}, {7, 7, 7, 1, 2, 3, 7, 7, 7}});
        cases.push_back({s + " border", with("border"), x, {1, 1, 1, 9}, {1, 1, 1, 1, 2, 3, 3, 3, 3}});
        cases.push_back({s + " reflection", with("reflection"), x, {1, 1, 1, 9}, {2, 3, 2, 1, 2, 3, 2, 1, 2}});
        cases.push_back({s + " symmetric", with("symmetric"), x, {1, 1, 1, 9}, {3, 2, 1, 1, 2, 3, 3, 2, 1}});
    }
    expectResults(cases);
}

// The padded image's pixel (h, w), as the definition's 1-D examples extend |1, 2, 3|.
double paddedPixel(const std::vector<double>& x, std::int64_t H, std::int64_t W, std::int64_t h, std::int64_t w, const SampleOptions& o) {
    // Maps an index on one axis to the pixel it repeats, or to nothing where the constant padding
    // applies. The axes are folded separately, so a point off a corner is folded on both.
    auto fold = [&](std::int64_t i, std::int64_t n) -> std::optional<std::int64_t> {
        if (i >= 0 && i < n) return i;
        if (o.padding == "constant") return std::nullopt;
        if (o.padding == "border") return std::clamp<std::int64_t>(i, 0, n - 1);
        if (o.padding == "reflection") {  // period 2(n - 1), edges not repeated
            // With a single pixel the period would be 0 and the remainder below a division by
            // zero.
            if (n == 1) return 0;
            // C++ remainders take the sign of the dividend, so the period is added before a second
            // remainder. For n = 3 the period is 4: i = -3 gives -3, then 1, the pixel 2; i = 3
            // gives 3, which mirrors to 4 - 3 = 1, the pixel 2 again.
            const std::int64_t period = 2 * (n - 1), r = ((i % period) + period) % period;
            return r < n ? r : period - r;
        }
        // For n = 3 the period is 6: i = -1 gives r = 5 and 6 - 1 - 5 = 0, the first pixel
        // repeated, and i = 4 gives 6 - 1 - 4 = 1. A single pixel needs no special case here, as
        // the period is 2.
        const std::int64_t period = 2 * n, r = ((i % period) + period) % period;  // symmetric: edges repeated
        return r < n ? r : period - 1 - r;
    };
    const auto fh = fold(h, H), fw = fold(w, W);
    // Being off the image on one axis is enough to take the padding value.
    if (!fh || !fw) return o.padValue;
    return x[static_cast<std::size_t>(*fh * W + *fw)];
}

// Takes the coordinates as the operation does, w before h, while `paddedPixel` takes h before w.
// Padding comes before interpolation, so a point between the edge and the outside blends the two:
// on |1, 2, 3| with padding 7, w = 2.5 gives 0.5 * 3 + 0.5 * 7 = 5.
double referenceSample(const std::vector<double>& x, std::int64_t H, std::int64_t W, double cx, double cy, const SampleOptions& o) {
    // Turns a coordinate into a pixel position. With aligned corners the ends of the range are the
    // centres of the first and last pixels; without, they are the outer edges of those pixels. For
    // n = 5 and the range -1..1, c = 1 becomes 4 when aligned and 4.5 when not.
    auto position = [&](double c, std::int64_t n) {
        if (o.coordinates == "normalized_minus_one_to_one") return o.alignCorners ? (c + 1) / 2 * double(n - 1) : ((c + 1) * double(n) - 1) / 2;
        if (o.coordinates == "normalized_zero_to_one") return o.alignCorners ? c * double(n - 1) : c * double(n) - 0.5;
        return c;
    };
    const double px = position(cx, W), py = position(cy, H);
    // Rounding happens before the index is folded, so -0.4 is still pixel 0 and takes no padding.
    // In the default rounding mode `nearbyint` sends ties to the even neighbour: 0.5 to 0, 1.5 to
    // 2.
    if (o.sampling == "nearest")
        return paddedPixel(x, H, W, static_cast<std::int64_t>(std::nearbyint(py)), static_cast<std::int64_t>(std::nearbyint(px)), o);
    // `floor` rather than a bare cast, which truncates towards zero. At -0.3 the floor is -1 and
    // the fraction 0.7; a cast would give 0 and a negative weight.
    const auto x0 = static_cast<std::int64_t>(std::floor(px)), y0 = static_cast<std::int64_t>(std::floor(py));
    const double fx = px - double(x0), fy = py - double(y0);
    // The four weights sum to 1, so a constant area keeps its value. Each neighbour is folded on
    // its own, and two of them may land on the same pixel.
    return paddedPixel(x, H, W, y0, x0, o) * (1 - fx) * (1 - fy) + paddedPixel(x, H, W, y0, x0 + 1, o) * fx * (1 - fy) +
           paddedPixel(x, H, W, y0 + 1, x0, o) * (1 - fx) * fy + paddedPixel(x, H, W, y0 + 1, x0 + 1, o) * fx * fy;
}

// Runs the full product of sampling, padding, coordinate convention and alignment, each in both
// precisions. The image is 4 × 5 rather than square, so that swapped axes change the result.
TEST(CropResampleKernels, ResampleMatchesThePaddedImageReference) {
    const Shape shape{1, 1, 4, 5};
    constexpr std::int64_t points = 40;
    std::vector<ResultCase> results;
    for (const char* sampling : {"bilinear", "nearest"})
        for (const char* padding : {"constant", "border", "reflection", "symmetric"})
            for (const char* coordinates : {"unnormalized", "normalized_minus_one_to_one", "normalized_zero_to_one"})
                for (bool align : {true, false})
                    for (const auto& precision : bothPrecisions()) {
                        // Filled in field order. The padding value is not zero, so ignoring it
                        // shows, and 0.25 is exact in binary floating point, so it adds no
                        // rounding of its own.
                        const SampleOptions o{sampling, padding, coordinates, align, 0.25};
                        // The reach has to pass the image's edges in each convention, or the
                        // padding would go untested. On the axis of 5, a coordinate of 1.6 in
                        // -1..1 with aligned corners is position 2.6 / 2 * 4 = 5.2, past the last
                        // index, 4.
                        const double reach = std::string(coordinates) == "unnormalized" ? 7 : 1.6;
                        const auto c = sampleValues(points * 2, 5, DType::float32, -reach, reach);
                        // The same values feed the reference and the input tensor.
                        const auto x = sampleValues(elementCount(shape), 6, precision.dtype);
                        std::vector<double> expected;
                        // The literal 4 and 5 are the height and width in `shape` and must change
                        // with it.
                        for (std::size_t p = 0; p < points; ++p) expected.push_back(referenceSample(x, 4, 5, c[2 * p], c[2 * p + 1], o));
                        results.push_back({std::string(sampling) + " " + padding + " " + coordinates + (align ? " aligned, " : " unaligned, ") +
                                               precision.name,
                                           resample(shape, points, o, precision.dtype),
                                           {{"x", floatTensor(shape, x, precision.dtype)}, {"c", floatTensor({1, 1, points, 2}, c)}},
                                           {1, 1, 1, points}, expected, precision.tolerance});
                    }
    expectResults(results);
}

// affine of x [B, 1, 3, 3] to an h × w output by `matrix` [D, 6].
Description affine(std::int64_t batch, const std::vector<double>& matrix, std::int64_t h, std::int64_t w, const char* sampling = "bilinear",
                   bool align = true, double padValue = 0) {
    // The copy covers the matrix, but for `sampling` only the pointer is copied. Callers must pass
    // a string that lives as long as the description, as a literal does.
    return [=](BundleBuilder& b) {
        // Six numbers to a matrix. The output below takes its first dimension from the batch
        // instead, since a single matrix may serve all images.
        const auto rows = static_cast<std::int64_t>(matrix.size() / 6);
        b.output(b.op("affine", {{"x", b.input("x", F32, {batch, 1, 3, 3})}, {"transform_matrix", b.constant("m", F32, {rows, 6}, matrix)},
                                 {"output_height", b.integer("h", h)}, {"output_width", b.integer("w", w)},
                                 {"sampling_mode", b.text("s", sampling)}, {"padding_mode", b.text("p", "constant")},
                                 {"padding_value", b.real("v", padValue)}, {"coordinates_mode", b.text("c", "normalized_minus_one_to_one")},
                                 {"align_corners", b.flag("a", align)}},
                      {"z", F32, {batch, 1, h, w}}));
    };
}

// A matrix {a, b, c, d, e, f} sends the output position (x, y) in [-1, 1] to the input position
// (ax + by + c, dx + ey + f), x along the width. In the transpose the outputs (0, -1) and (0, 1)
// read (-1, 0) and (1, 0), the two ends of the middle row: 3 and 5.
TEST(CropResampleKernels, AffineMapsTheOutputGridByHand) {
    // The second image is offset by 9, which shows which matrix went with which image. The output
    // is one row high and so sits on the middle row: image 0 unchanged gives 3, 4, 5, and image 1
    // turned half round gives 9 + 5 = 14, then 13 and 12.
    const Inputs one{{"x", planes(1)}}, two{{"x", planes(2)}};
    expectResults({
        {"the identity", affine(1, {1, 0, 0, 0, 1, 0}, 3, 3), one, {1, 1, 3, 3}, iota(9), 1e-6},
        {"a mirror", affine(1, {-1, 0, 0, 0, 1, 0}, 3, 3), one, {1, 1, 3, 3}, {2, 1, 0, 5, 4, 3, 8, 7, 6}, 1e-6},
        // One pixel right is 2 / (W - 1) = 1 in [-1, 1]: the last column falls off the image.
        {"a shift", affine(1, {1, 0, 1, 0, 1, 0}, 3, 3), one, {1, 1, 3, 3}, {1, 2, 0, 4, 5, 0, 7, 8, 0}, 1e-6},
        // Halved about the centre: positions 0.5, 1, 1.5 on both axes.
        {"a zoom", affine(1, {0.5, 0, 0, 0, 0.5, 0}, 3, 3), one, {1, 1, 3, 3}, {2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6}, 1e-6},
        // Rows and columns swapped; a single output position sits at 0, the centre.
        {"a transpose to a 2 × 1 output", affine(1, {0, 1, 0, 1, 0, 0}, 2, 1), one, {1, 1, 2, 1}, {3 * 1 + 0, 3 * 1 + 2}, 1e-6},
        {"a matrix per image", affine(2, {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0}, 1, 3), two, {2, 1, 1, 3}, {3, 4, 5, 14, 13, 12}, 1e-6},
    });
}

// Each case gives a description, its inputs, the operation to be named and the text of the cause.
// A case departs from a valid program in one respect, so that no other complaint can come first;
// keep to that when adding one.
TEST(CropResampleKernels, FaultsNameTheOperationAndTheCause) {
    const Inputs one{{"x", planes(1)}}, two{{"x", planes(2)}};
    const Inputs row{{"x", floatTensor({1, 1, 1, 3}, {1, 2, 3})}, {"c", rowPoints()}};
    auto options = [](std::string sampling, std::string padding, std::string coordinates) {
        SampleOptions o;
        o.sampling = std::move(sampling), o.padding = std::move(padding), o.coordinates = std::move(coordinates);
        return o;
    };
    // Targets are fixed at 1 × 1. The name and expected values stay empty because `cropResize`
    // does not read them.
    auto crop = [](std::int64_t batch, std::vector<double> boxes, std::vector<mlbundle::Arg> (*extra)(BundleBuilder&)) {
        return cropResize({"", batch, std::move(boxes), 1, 1, extra, {}});
    };
    using Options = std::vector<mlbundle::Arg>;
    // The index cases sit right at the limits. With two images the index 2 is the first one
    // outside; with one image and no indices, the second box falls on image 1. Indices {0, 1} are
    // both within a batch of two, so only their number is wrong for a single box.
    expectFaults({
        {"crop_resize of an unknown box convention", crop(1, {0, 0, 1, 1}, [](BundleBuilder& b) { return Options{{"box_coordinate_mode", b.text("c", "XYXY")}}; }),
         one, "crop_resize", "box_coordinate_mode XYXY is none of CORNERS_HEIGHT_FIRST"},
        {"crop_resize of an unknown sampling mode", crop(1, {0, 0, 1, 1}, [](BundleBuilder& b) { return Options{{"sampling_mode", b.text("m", "NEAREST")}}; }),
         one, "crop_resize", "sampling_mode NEAREST is none of"},
        {"crop_resize past the last image", crop(2, {0, 0, 1, 1}, [](BundleBuilder& b) { return Options{{"box_indices", b.integers("i", {2})}}; }), two,
         "crop_resize", "index 2 is outside"},
        {"crop_resize with more boxes than images by default", crop(1, {0, 0, 1, 1, 0, 0, 1, 1}, nullptr), one, "crop_resize", "index 1 is outside"},
        {"crop_resize with indices for other boxes", crop(2, {0, 0, 1, 1}, [](BundleBuilder& b) { return Options{{"box_indices", b.integers("i", {0, 1})}}; }),
         two, "crop_resize", "box_indices must be [1], not [2]"},
        {"crop_resize of a zero target", [](BundleBuilder& b) {
             // Written out in full because `crop` always asks for a 1 × 1 target.
             b.output(b.op("crop_resize", {{"x", b.input("x", F32, {1, 1, 3, 3})}, {"boxes", b.constant("boxes", F32, {1, 4}, {0, 0, 1, 1})},
                                           {"target_height", b.integer("th", 0)}}, {"z", F32, {1, 1, 0, 1}}));
         }, one, "crop_resize", "target_height must be positive, not 0"},
        {"crop_resize of boxes [1, 3]", [](BundleBuilder& b) {
             // Three numbers cannot go through `cropResize`, which would count 3 / 4 = 0 boxes and
             // declare the constant as [0, 4].
             b.output(b.op("crop_resize", {{"x", b.input("x", F32, {1, 1, 3, 3})}, {"boxes", b.constant("boxes", F32, {1, 3}, {0, 0, 1})}}, {"z", F32, {1, 1, 1, 1}}));
         }, one, "crop_resize", "boxes must be [N, 4], not [1, 3]"},
        {"resample of an unknown sampling", resample({1, 1, 1, 3}, 9, options("bicubic", "constant", "unnormalized")), row, "resample",
         "sampling_mode bicubic is neither bilinear nor nearest"},
        {"resample of an unknown padding", resample({1, 1, 1, 3}, 9, options("nearest", "wrap", "unnormalized")), row, "resample",
         "padding_mode wrap is none of constant, border, reflection and symmetric"},
        {"resample of an unknown convention", resample({1, 1, 1, 3}, 9, options("nearest", "border", "pixels")), row, "resample",
         "coordinates_mode pixels is none of unnormalized"},
        {"affine of nearest sampling", affine(1, {1, 0, 0, 0, 1, 0}, 3, 3, "nearest"), one, "affine", "sampling_mode nearest is not bilinear"},
        {"affine without aligned corners", affine(1, {1, 0, 0, 0, 1, 0}, 3, 3, "bilinear", false), one, "affine", "align_corners false is not one affine has"},
        {"affine with a padding value", affine(1, {1, 0, 0, 0, 1, 0}, 3, 3, "bilinear", true, 1), one, "affine", "padding_value 1 is not 0"},
        {"affine with matrices for two of three images", [](BundleBuilder& b) {
             // Twelve zeros make two matrices. The batch is three because two matrices would be a
             // valid choice for two images, and the values do not matter, as the shape is what is
             // refused.
             b.output(b.op("affine", {{"x", b.input("x", F32, {3, 1, 3, 3})}, {"transform_matrix", b.constant("m", F32, {2, 6}, std::vector<double>(12))},
                                      {"output_height", b.integer("h", 1)}, {"output_width", b.integer("w", 1)}, {"sampling_mode", b.text("s", "bilinear")},
                                      {"padding_mode", b.text("p", "constant")}, {"padding_value", b.real("v", 0)},
                                      {"coordinates_mode", b.text("c", "normalized_minus_one_to_one")}, {"align_corners", b.flag("a", true)}},
                           {"z", F32, {3, 1, 1, 1}}));
         }, {{"x", planes(3)}}, "affine", "transform_matrix must be [1, 6] or [3, 6], not [2, 6]"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
