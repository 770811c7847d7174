// upsample_nearest_neighbor, upsample_bilinear, resize_nearest_neighbor, resize_bilinear and
// resize. The 1-D grids are the definitions' own examples (an input of 2 sampled at 5 or 6
// points, as each sampling mode places them); larger cases against a float64 reference of the
// definitions' grid formulas, output sizes floor(scale × size) or the targets.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <cmath>
#include <optional>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using namespace testing;

// Filled by position in the tests. An option left unset is not written into the program, so the
// kernel's default applies, and the reference helpers below repeat those defaults: factors of 1,
// aligned corners, and half-pixel centres only when corners are not aligned.
struct ResampleCase {
    const char* name;
    const char* op;
    Shape x;
    std::optional<double> scaleHeight{}, scaleWidth{};
    std::optional<bool> alignCorners{}, halfPixelCenters{};
};

// Resizes the last two axes and copies the rest. It needs rank 2 or more: {1, 2, 3, 4} with
// factors 2.5 and 2 becomes {1, 2, 7, 8}, as 7.5 rounds down.
Shape outputShape(const ResampleCase& c) {
    Shape shape = c.x;
    shape[shape.size() - 2] = static_cast<std::int64_t>(std::floor(c.scaleHeight.value_or(1) * double(shape[shape.size() - 2])));
    shape[shape.size() - 1] = static_cast<std::int64_t>(std::floor(c.scaleWidth.value_or(1) * double(shape[shape.size() - 1])));
    return shape;
}

Description describeResample(const ResampleCase& c, DType type, const Shape& output) {
    // Copies of the case, type and shape are captured, because the description is run later, when
    // the case list is handed to the checker, and not while the loop variable is in scope.
    return [c, type, output](BundleBuilder& b) {
        // Factors may be int32 or fp32; whole ones are written as int32.
        auto factor = [&b](const std::string& name, double value) {
            // A value equal to its own floor is whole, so 2 becomes an integer argument and 1.5 a
            // real one. Both argument kinds are thereby covered without a separate field in the
            // case.
            return value == std::floor(value) ? b.integer(name, static_cast<std::int64_t>(value)) : b.real(name, value);
        };
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", builderTypeOf(type), c.x)}};
        if (c.scaleHeight) arguments.push_back({"scale_factor_height", factor("scale_factor_height", *c.scaleHeight)});
        if (c.scaleWidth) arguments.push_back({"scale_factor_width", factor("scale_factor_width", *c.scaleWidth)});
        if (c.alignCorners) arguments.push_back({"align_corners", b.flag("align_corners", *c.alignCorners)});
        if (c.halfPixelCenters) arguments.push_back({"half_pixel_centers", b.flag("half_pixel_centers", *c.halfPixelCenters)});
        b.output(b.op(c.op, arguments, {"z", builderTypeOf(type), output}));
    };
}

// Where output position o of `out` samples an input of `in`, as the definition's notes give it.
double gridPoint(const ResampleCase& c, std::int64_t o, std::int64_t in, std::int64_t out) {
    // halfPixel follows the opposite of align when it is not given, so a case that sets only
    // align_corners to false gets half-pixel centres, and one that sets both to false gets the
    // plain ratio.
    const bool align = c.alignCorners.value_or(true), halfPixel = c.halfPixelCenters.value_or(!align);
    double point = 0;
    // For an input of 2 and an output of 5, position 1 samples 0.25 with aligned corners, 0.4 +
    // 0.2 - 0.5 = 0.1 with half-pixel centres, and 0.4 with neither. An output of 1 is handled
    // apart because out - 1 would be 0.
    if (align) point = out == 1 ? 0 : double(o) * double(in - 1) / double(out - 1);
    else if (halfPixel) point = double(o) * double(in) / double(out) + 0.5 * double(in) / double(out) - 0.5;
    else point = double(o) * double(in) / double(out);
    // Points before the first element or after the last are moved onto it, so the callers can take
    // the floor as a valid index.
    return std::min(double(in - 1), std::max(0.0, point));
}

// Computes every output element straight from the definition, in plane, row, column order, which
// is the storage order the results are compared in.
std::vector<double> reference(const ResampleCase& c, const std::vector<double>& x) {
    const Shape out = outputShape(c);
    const std::int64_t inH = c.x[c.x.size() - 2], inW = c.x.back(), outH = out[out.size() - 2], outW = out.back();
    // Everything before the last two axes is folded into one count, so any rank of 2 or more goes
    // through the same loops. The height and width must not be 0, as they divide here.
    const auto planes = static_cast<std::int64_t>(x.size()) / (inH * inW);
    std::vector<double> result;
    for (std::int64_t p = 0; p < planes; ++p)
        for (std::int64_t oh = 0; oh < outH; ++oh)
            for (std::int64_t ow = 0; ow < outW; ++ow) {
                // Reads one element of the current plane. With inH = 3 and inW = 4, plane 1, row
                // 2, column 1 is element (3 + 2) × 4 + 1 = 21.
                auto at = [&](std::int64_t h, std::int64_t w) { return x[static_cast<std::size_t>((p * inH + h) * inW + w)]; };
                if (std::string(c.op) == "upsample_nearest_neighbor") {
                    // Integer division gives the floor without rounding error. The grid options
                    // play no part in nearest sampling, so the rest of the body is skipped.
                    result.push_back(at(oh * inH / outH, ow * inW / outW));
                    continue;
                }
                const double gh = gridPoint(c, oh, inH, outH), gw = gridPoint(c, ow, inW, outW);
                const auto h0 = static_cast<std::int64_t>(std::floor(gh)), w0 = static_cast<std::int64_t>(std::floor(gw));
                // On the last row or column there is no next element. The index is held back to
                // stay in range, and the fraction is 0 there, so the repeated element adds
                // nothing.
                const std::int64_t h1 = std::min(h0 + 1, inH - 1), w1 = std::min(w0 + 1, inW - 1);
                const double fh = gh - double(h0), fw = gw - double(w0);
                // Sums the four corners, each weighted by the product of its row and column
                // weights; the weights add up to 1. The kernel reaches the same value by blending
                // along the width and then the height, so the two differ in rounding, which the
                // tolerance must cover.
                result.push_back(at(h0, w0) * (1 - fh) * (1 - fw) + at(h0, w1) * (1 - fh) * fw + at(h1, w0) * fh * (1 - fw) +
                                 at(h1, w1) * fh * fw);
            }
    return result;
}

TEST(ResamplingKernels, DefinitionGridsByHand) {
    // The expected values are written out, so these cases do not depend on gridPoint or reference;
    // only the output shape is computed.
    struct Case {
        ResampleCase resample;
        std::vector<double> x, expected;
    };
    // x [1, 3] along the width: each sample is 1 + 2 × its grid point.
    const std::vector<Case> cases{
        {{"bilinear aligns corners by default", "upsample_bilinear", {1, 1, 2}, {}, 2.5}, {1, 3}, {1, 1.5, 2, 2.5, 3}},
        {{"bilinear without aligned corners takes half-pixel centres", "upsample_bilinear", {1, 1, 2}, {}, 2.5, false}, {1, 3}, {1, 1.2, 2, 2.8, 3}},
        {{"bilinear with neither", "upsample_bilinear", {1, 1, 2}, {}, 2.5, false, false}, {1, 3}, {1, 1.8, 2.6, 3, 3}},
        // The rows 0, 0, 1, 1 and columns 0, 0, 1, 2 of a 2 × 3 input.
        {{"nearest, an int32 factor and an fp32 one", "upsample_nearest_neighbor", {1, 1, 2, 3}, 2, 1.5}, {1, 2, 3, 4, 5, 6},
         {1, 1, 2, 3, 1, 1, 2, 3, 4, 4, 5, 6, 4, 4, 5, 6}},
        // 4 -> 6 through a factor of 6.0001 / 4: position 3 samples 3 × 4 / 6 = 2, as the sizes say.
        {{"nearest through a nudged factor", "upsample_nearest_neighbor", {1, 1, 4}, {}, 1.500025}, {10, 20, 30, 40}, {10, 10, 20, 30, 30, 40}},
        {{"nearest with both factors at their default of 1", "upsample_nearest_neighbor", {2, 1, 2}}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    std::vector<ResultCase> results;
    for (const auto& [c, x, expected] : cases)
        results.push_back({c.name, describeResample(c, DType::float32, outputShape(c)), {{"x", floatTensor(c.x, x)}}, outputShape(c),
                           expected, bothPrecisions()[0].tolerance});
    expectResults(results);
}

TEST(ResamplingKernels, MatchTheReference) {
    // Factors that do not give whole sizes are included on purpose of the floor: 2.5 × 3 makes 7
    // rows and 1.4 × 3 makes 4. The ranks 3, 4 and 5 check that the leading axes are carried
    // through as planes.
    const std::vector<ResampleCase> cases{
        {"bilinear 2-D, aligned corners", "upsample_bilinear", {1, 2, 3, 4}, 2.5, 2},
        {"bilinear 2-D, half-pixel centres, rank 5", "upsample_bilinear", {2, 1, 2, 3, 4}, 2, 1.5, false},
        {"bilinear 2-D, aligned corners given with half_pixel_centers false", "upsample_bilinear", {1, 3, 5}, 1.4, 3, true, false},
        {"nearest 2-D, rank 3", "upsample_nearest_neighbor", {2, 3, 2}, 3, 2},
    };
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            // The samples are drawn for the precision under test, and the same numbers feed both
            // the input tensor and the reference, so the two start from equal values.
            const auto x = sampleValues(elementCount(c.x), 1, precision.dtype);
            const Shape shape = outputShape(c);
            results.push_back({std::string(c.name) + ", " + precision.name, describeResample(c, precision.dtype, shape),
                               {{"x", floatTensor(c.x, x, precision.dtype)}}, shape, reference(c, x), precision.tolerance});
        }
    expectResults(results);
}

TEST(ResamplingKernels, FaultsNameTheOperationAndTheCause) {
    // The two large factors fail at different points. 1e9 on 4 columns asks for 4e9, above the
    // int32 maximum, and is refused while the size is computed. 5e8 asks for 2000000000, which is
    // still within int32, and is refused when the result tensor is requested.
    const std::vector<std::pair<ResampleCase, std::string>> cases{
        {{"both grids", "upsample_bilinear", {1, 2, 2}, 2, 2, true, true}, "align_corners and half_pixel_centers cannot both be true"},
        {{"a zero factor", "upsample_bilinear", {1, 2, 2}, 0}, "scale_factor_height must be a positive number, not 0"},
        {{"a negative factor", "upsample_nearest_neighbor", {1, 2, 2}, {}, -1.5}, "scale_factor_width must be a positive number, not -1.5"},
        // An fp32 factor (1e9 + 0.5 rounds to 1e9 in fp32).
        {{"a factor past any size", "upsample_nearest_neighbor", {1, 2, 4}, {}, 1e9 + 0.5}, "scale_factor_width 1e+09 makes an axis of 4e+09"},
        // Refused before any table of that size is made, under the 64 MiB limit set below.
        {{"an output past the tensor limit", "upsample_bilinear", {1, 1, 4}, {}, 5e8}, "asks for a tensor of shape [1, 1, 2000000000]"},
        {{"rank 2", "upsample_nearest_neighbor", {2, 2}}, "x must have rank 3 or more"},
        {{"nearest has no align_corners", "upsample_nearest_neighbor", {1, 2, 2}, 2, 2, true}, "does not handle the argument align_corners"},
    };
    // Sets the limit for this test only. The destructor puts it back to 0 even if something below
    // throws, so later tests do not run under it. The object must be named: an unnamed temporary
    // would be destroyed at once and the limit lifted before any case ran.
    struct Limit {
        Limit() { setTensorByteLimit(64 << 20); }
        ~Limit() { setTensorByteLimit(0); }
    } limit;
    std::vector<FaultCase> faults;
    // The declared output {1, 1, 1} is a filler, since these programs are expected to fail before
    // a result is compared.
    for (const auto& [c, message] : cases)
        faults.push_back({c.name, describeResample(c, DType::float32, {1, 1, 1}),
                          {{"x", floatTensor(c.x, sampleValues(elementCount(c.x), 1, DType::float32))}}, c.op, message});
    expectFaults(faults);
}


// The definition's spacing formulas for resize_bilinear's sampling modes, output i of `out` over an
// input of `in`.
double modePoint(const std::string& mode, std::int64_t i, std::int64_t in, std::int64_t out) {
    // Working in double from here on keeps in / out from being an integer division.
    const double xin = double(in), xout = double(out), o = double(i);
    double point = 0;
    // With two or more outputs these two modes are the same: both ends of the input are hit and
    // the rest is evenly spaced. They part only for a single output, where STRICT_ALIGN_CORNERS
    // stays at 0 and ALIGN_CORNERS takes the middle, so an input of 3 is sampled at 1.
    if (mode == "STRICT_ALIGN_CORNERS" || mode == "ALIGN_CORNERS") {
        if (out > 1) point = o * (xin - 1) / (xout - 1);
        else if (mode == "ALIGN_CORNERS") point = (xin - 1) / 2;
    } else if (mode == "DEFAULT") {
        // The step simplifies to in / out: for 2 -> 5 it is (2 - 0.4) / 4 = 0.4, so the points are
        // 0, 0.4, 0.8, 1.2 and 1.6 before the limit below. A single output stays at 0.
        if (out > 1) point = o * (xin - xin / xout) / (xout - 1);
    } else if (mode == "OFFSET_CORNERS") {
        // Places the outputs at the centres of equal parts of the span between the first and last
        // elements. For 2 -> 5 delta is 0.2 and the points are 0.1, 0.3, 0.5, 0.7 and 0.9. The
        // lower bound of 1 matters for an input of 1, whose points are then brought back to 0 at
        // the end.
        const double delta = std::max(1.0, xin - 1) / xout;
        point = 0.5 * delta + o * delta;
    } else {
        // UNALIGN_CORNERS, and also any name not matched above, so a misspelt mode in a case would
        // silently use this formula. For 2 -> 5 the points are -0.3, 0.1, 0.5, 0.9 and 1.3, with
        // the first and last moved to 0 and 1.
        const double spacing = xin / xout;
        point = o * spacing + 0.5 * spacing - 0.5;
    }
    // Keeps the point within the input in all modes; the interpolation below relies on it when it
    // takes the floor as an index.
    return std::min(xin - 1, std::max(0.0, point));
}

// x of `from` linearly interpolated to `to` along every axis whose size differs or is listed in
// `resized`, each corner of the surrounding cell weighted by the product of its 1-D weights.
std::vector<double> multilinear(const std::vector<double>& x, const Shape& from, const Shape& to, const std::string& mode,
                                std::size_t resized) {
    std::vector<double> result;
    // The resized axes are the trailing ones. Of four axes with two resized, first is 2.
    const std::size_t rank = from.size(), first = rank - resized;
    for (std::size_t flat = 0; flat < elementCount(to); ++flat) {
        const auto index = indexOf(flat, to);
        double sum = 0;
        // One pass per corner of the cell, with one bit per resized axis choosing its lower or
        // upper neighbour: two axes give 4 corners, three give 8.
        for (std::size_t corner = 0; corner < (std::size_t{1} << resized); ++corner) {
            // The axes before first keep the output's own index, so from and to must have equal
            // sizes there.
            std::vector<std::int64_t> at = index;
            double weight = 1;
            for (std::size_t k = first; k < rank; ++k) {
                const double point = modePoint(mode, index[k], from[k], to[k]);
                const auto low = static_cast<std::int64_t>(std::floor(point));
                const bool high = (corner >> (k - first)) & 1;
                // The upper neighbour of the last element is held at the last element. Its weight
                // is 0 in that case, but the index must still be valid because x is read for every
                // corner.
                at[k] = std::min(low + (high ? 1 : 0), from[k] - 1);
                // A point of 0.4 gives its lower neighbour 0.6 and its upper one 0.4. The weights
                // of all corners add up to 1, so a constant input stays constant.
                weight *= high ? point - double(low) : 1 - (point - double(low));
            }
            sum += weight * x[flatOf(at, from)];
        }
        result.push_back(sum);
    }
    return result;
}

// Takes target sizes instead of factors and always writes both of them. Without a mode the
// argument is left out, so the operation has to fall back on its default.
Description resizeBilinear(DType type, const Shape& x, std::int64_t height, std::int64_t width, const std::optional<std::string>& mode) {
    return [=](BundleBuilder& b) {
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", builderTypeOf(type), x)},
                                             {"target_size_height", b.integer("h", height)},
                                             {"target_size_width", b.integer("w", width)}};
        if (mode) arguments.push_back({"sampling_mode", b.text("mode", *mode)});
        Shape out = x;
        out[out.size() - 2] = height, out.back() = width;
        b.output(b.op("resize_bilinear", arguments, {"z", builderTypeOf(type), out}));
    };
}

// resize of x to the last resized_dims of `sizes` (given as a constant, or as an input s when
// `sizesAsInput`), with the options when given.
Description resizeTo(DType type, const Shape& x, const std::vector<std::int64_t>& sizes, std::int64_t resizedDims, const Shape& out,
                     std::optional<std::string> interpolation = {}, std::optional<std::string> mode = {}, bool sizesAsInput = false) {
    // The output shape is a separate parameter because it cannot be read off the sizes alone:
    // sizes {9, 0, 3} with two resized axes go with the output {1, 2, 3}, where the 9 is ignored
    // and the 0 stands for x's own size.
    return [=](BundleBuilder& b) {
        // When the sizes are an input, s is declared as a one-dimensional int32 tensor with one
        // element per size, and the caller has to supply its values together with x.
        std::vector<mlbundle::Arg> arguments{
            {"x", b.input("x", builderTypeOf(type), x)},
            {"shape", sizesAsInput ? b.input("s", mlbundle::DataType::int32, {static_cast<std::int64_t>(sizes.size())}) : b.integers("shape", sizes)},
            {"resized_dims", b.constant("resized_dims", mlbundle::DataType::uint32, {}, {double(resizedDims)})}};
        if (interpolation) arguments.push_back({"interpolation_mode", b.text("interpolation", *interpolation)});
        if (mode) arguments.push_back({"sampling_mode", b.text("mode", *mode)});
        b.output(b.op("resize", arguments, {"z", builderTypeOf(type), out}));
    };
}

TEST(ResamplingKernels, ResizeGridsByHand) {
    const auto f32 = DType::float32;
    // Shared by the grid cases below: with two elements, 1 and 3, the output shows the grid point
    // directly, since a sample of 1.8 can come only from the point 0.4.
    const Inputs pair{{"x", floatTensor({1, 1, 2}, {1, 3})}};
    // x [1, 3] along the width: each sample is 1 + 2 × the definition's grid point.
    auto samples = [](std::vector<double> grid) { return mapped(grid, [](double g) { return 1 + 2 * g; }); };
    // The grids to 6 step by 1/3. UNALIGN_CORNERS starts at 1/6 - 1/2 = -1/3, so its first two
    // points are both 0, while DEFAULT starts at 0 and reaches 1 at the fourth point.
    const double third = 1.0 / 3;
    // The grids are typed in as numbers, so an error in modePoint cannot hide one in the
    // operation. The outputs 5 and 6 differ in that 5 has a point exactly in the middle for the
    // symmetric modes and 6 does not.
    std::vector<ResultCase> cases{
        {"UNALIGN_CORNERS to 5", resizeBilinear(f32, {1, 1, 2}, 1, 5, "UNALIGN_CORNERS"), pair, {1, 1, 5}, samples({0, .1, .5, .9, 1}), 1e-6},
        {"STRICT_ALIGN_CORNERS to 5", resizeBilinear(f32, {1, 1, 2}, 1, 5, "STRICT_ALIGN_CORNERS"), pair, {1, 1, 5}, samples({0, .25, .5, .75, 1}), 1e-6},
        {"ALIGN_CORNERS to 5", resizeBilinear(f32, {1, 1, 2}, 1, 5, "ALIGN_CORNERS"), pair, {1, 1, 5}, samples({0, .25, .5, .75, 1}), 1e-6},
        {"DEFAULT to 5 when not given", resizeBilinear(f32, {1, 1, 2}, 1, 5, {}), pair, {1, 1, 5}, samples({0, .4, .8, 1, 1}), 1e-6},
        {"OFFSET_CORNERS to 5", resizeBilinear(f32, {1, 1, 2}, 1, 5, "OFFSET_CORNERS"), pair, {1, 1, 5}, samples({.1, .3, .5, .7, .9}), 1e-6},
        {"UNALIGN_CORNERS to 6", resizeBilinear(f32, {1, 1, 2}, 1, 6, "UNALIGN_CORNERS"), pair, {1, 1, 6}, samples({0, 0, third, 2 * third, 1, 1}), 1e-6},
        {"STRICT_ALIGN_CORNERS to 6", resizeBilinear(f32, {1, 1, 2}, 1, 6, "STRICT_ALIGN_CORNERS"), pair, {1, 1, 6}, samples({0, .2, .4, .6, .8, 1}), 1e-6},
        {"DEFAULT to 6", resizeBilinear(f32, {1, 1, 2}, 1, 6, "DEFAULT"), pair, {1, 1, 6}, samples({0, third, 2 * third, 1, 1, 1}), 1e-6},
        {"OFFSET_CORNERS to 6", resizeBilinear(f32, {1, 1, 2}, 1, 6, "OFFSET_CORNERS"), pair, {1, 1, 6},
         samples({1.0 / 12, .25, 5.0 / 12, 7.0 / 12, .75, 11.0 / 12}), 1e-6},
        // One output point: ALIGN_CORNERS takes the middle, STRICT_ALIGN_CORNERS the start.
        {"ALIGN_CORNERS to 1", resizeBilinear(f32, {1, 1, 3}, 1, 1, "ALIGN_CORNERS"), {{"x", floatTensor({1, 1, 3}, {1, 3, 5})}}, {1, 1, 1}, {3}},
        {"STRICT_ALIGN_CORNERS to 1", resizeBilinear(f32, {1, 1, 3}, 1, 1, "STRICT_ALIGN_CORNERS"), {{"x", floatTensor({1, 1, 3}, {1, 3, 5})}}, {1, 1, 1}, {1}},
        {"target sizes default to 1", [](BundleBuilder& b) {
             // With neither targets nor a mode given, the output is a single element per plane.
             // The DEFAULT grid puts a lone point at 0 on both axes, so the result is the first
             // element, 7.
             b.output(b.op("resize_bilinear", {{"x", b.input("x", mlbundle::DataType::float32, {1, 2, 2})}}, {"z", mlbundle::DataType::float32, {1, 1, 1}}));
         }, {{"x", floatTensor({1, 2, 2}, {7, 8, 9, 10})}}, {1, 1, 1}, {7}},
        // Nearest takes floor(o × in / out): rows 0, 1 and columns 0, 0, 0 of a 2 × 1 input; 4 -> 2 takes 0 and 2.
        {"resize_nearest_neighbor widening", [](BundleBuilder& b) {
             b.output(b.op("resize_nearest_neighbor", {{"x", b.input("x", mlbundle::DataType::float32, {1, 1, 2, 1})},
                           {"target_size_height", b.integer("h", 2)}, {"target_size_width", b.integer("w", 3)}}, {"z", mlbundle::DataType::float32, {1, 1, 2, 3}}));
         }, {{"x", floatTensor({1, 1, 2, 1}, {0.37, 6.17})}}, {1, 1, 2, 3}, {0.37, 0.37, 0.37, 6.17, 6.17, 6.17}, 1e-6},
        {"resize_nearest_neighbor narrowing", [](BundleBuilder& b) {
             b.output(b.op("resize_nearest_neighbor", {{"x", b.input("x", mlbundle::DataType::float32, {1, 1, 4})},
                           {"target_size_height", b.integer("h", 1)}, {"target_size_width", b.integer("w", 2)}}, {"z", mlbundle::DataType::float32, {1, 1, 2}}));
         }, {{"x", floatTensor({1, 1, 4}, {10, 20, 30, 40})}}, {1, 1, 2}, {10, 30}},
        // resize: nearest to the DEFAULT grid 0, 2/3, 4/3 (clamped to 1) takes rows 0, 1, 1.
        {"resize nearest, rank 5", resizeTo(f32, {1, 1, 1, 2, 1}, {1, 1, 3, 2}, 2, {1, 1, 1, 3, 2}, "NEAREST_NEIGHBOR", "DEFAULT"),
         {{"x", floatTensor({1, 1, 1, 2, 1}, {-6.174, 9.371})}}, {1, 1, 1, 3, 2}, {-6.174, -6.174, 9.371, 9.371, 9.371, 9.371}, 1e-6},
        {"resize linear by default", resizeTo(f32, {1, 1, 2}, {1, 1, 5}, 2, {1, 1, 5}), {{"x", floatTensor({1, 1, 2}, {0, 1})}}, {1, 1, 5},
         {0, .4, .8, 1, 1}, 1e-6},
        {"resize to sizes given at run time", resizeTo(f32, {1, 1, 2}, {3, 1, 5}, 2, {1, 1, 5}, "LINEAR", {}, true),
         {{"x", floatTensor({1, 1, 2}, {0, 1})}, {"s", intTensor({3}, {3, 1, 5})}}, {1, 1, 5}, {0, .4, .8, 1, 1}, 1e-6},
        // A 0 keeps x's size; only the last resized_dims sizes count.
        {"resize keeping an axis through 0", resizeTo(f32, {1, 2, 2}, {9, 0, 3}, 2, {1, 2, 3}, "LINEAR", "STRICT_ALIGN_CORNERS"),
         {{"x", floatTensor({1, 2, 2}, {0, 2, 4, 6})}}, {1, 2, 3}, {0, 1, 2, 4, 5, 6}, 1e-6},
        {"resize nearest moves int32 exactly", [](BundleBuilder& b) {
             // 16777217 has no exact float32 form, so a route through floats would show. The grid
             // 0, 1/3, 2/3, 1 rounds to the elements 0, 0, 1, 1. The shape lists one size for an x
             // of rank 2, so the first axis is left alone.
             b.output(b.op("resize", {{"x", b.input("x", mlbundle::DataType::int32, {1, 2})}, {"shape", b.integers("shape", {4})},
                                      {"resized_dims", b.constant("d", mlbundle::DataType::uint32, {}, {1})},
                                      {"interpolation_mode", b.text("i", "NEAREST_NEIGHBOR")}, {"sampling_mode", b.text("m", "ALIGN_CORNERS")}},
                           {"z", mlbundle::DataType::int32, {1, 4}}));
         }, {{"x", intTensor({1, 2}, {16777217, -2147483647})}}, {1, 4}, {16777217, 16777217, -2147483647, -2147483647}},
    };
    expectResults(cases);
}

TEST(ResamplingKernels, ResizesMatchTheMultilinearReference) {
    // resized counts the trailing axes that are interpolated; the axes before them must be equal
    // in from and to, as multilinear expects.
    struct Case {
        std::string mode;
        Shape from, to;
        std::size_t resized;
    };
    // The sizes grow on one axis and shrink on another in several cases, and ALIGN_CORNERS has an
    // axis of size 1 that stays 1, so a mix-up of height and width or a division by a zero span
    // would show.
    const std::vector<Case> cases{
        {"DEFAULT", {2, 3, 4}, {2, 5, 3}, 2},      {"STRICT_ALIGN_CORNERS", {1, 3, 4}, {1, 2, 7}, 2},
        {"ALIGN_CORNERS", {1, 4, 1}, {1, 6, 1}, 2}, {"OFFSET_CORNERS", {2, 1, 3, 5}, {2, 1, 4, 2}, 2},
        {"UNALIGN_CORNERS", {3, 5, 2}, {3, 2, 6}, 2},
        // Through resize: three axes at once, and one.
        {"UNALIGN_CORNERS", {2, 3, 4}, {3, 5, 2}, 3}, {"OFFSET_CORNERS", {2, 3, 4}, {2, 3, 7}, 1},
    };
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            const auto x = sampleValues(elementCount(c.from), 3, precision.dtype);
            // A case of rank 3 with two resized axes runs as resize_bilinear, where to[1] and
            // to[2] are the height and width. The others, including the one of rank 4, run as
            // resize and pass only the trailing sizes, so {2, 3, 7} with one resized axis passes
            // {7}.
            const Description describe =
                c.resized == 2 && c.from.size() == 3
                    ? resizeBilinear(precision.dtype, c.from, c.to[1], c.to[2], c.mode)
                    : resizeTo(precision.dtype, c.from, std::vector<std::int64_t>(c.to.end() - static_cast<std::ptrdiff_t>(c.resized), c.to.end()),
                               static_cast<std::int64_t>(c.resized), c.to, "LINEAR", c.mode);
            // The name is put together from the mode, both shapes and the precision, as several
            // cases share a mode and would otherwise be hard to tell apart.
            results.push_back({c.mode + " " + shapeText(c.from) + " -> " + shapeText(c.to) + ", " + precision.name, describe,
                               {{"x", floatTensor(c.from, x, precision.dtype)}}, c.to, multilinear(x, c.from, c.to, c.mode, c.resized),
                               precision.tolerance});
        }
    expectResults(results);
}

TEST(ResamplingKernels, ResizeFaultsNameTheOperationAndTheCause) {
    const auto f32 = DType::float32;
    const Inputs x{{"x", floatTensor({1, 2, 2}, {1, 2, 3, 4})}};
    // The arguments are otherwise valid in these cases, so the message must come from the one
    // thing each case gets wrong. For resize the checks cover both directions: 3 resized axes
    // cannot be taken from 2 sizes, and 4 sizes are too many for an x of rank 3.
    expectFaults({
        {"an unknown sampling mode", resizeBilinear(f32, {1, 2, 2}, 2, 2, "CORNERS"), x, "resize_bilinear",
         "sampling_mode CORNERS is none of STRICT_ALIGN_CORNERS, ALIGN_CORNERS, DEFAULT, OFFSET_CORNERS and UNALIGN_CORNERS"},
        {"a zero target", resizeBilinear(f32, {1, 2, 2}, 0, 2, {}), x, "resize_bilinear", "target_size_height must be positive, not 0"},
        {"nearest without a target", [](BundleBuilder& b) {
             // The height is given and only the width is absent, so the message must name the
             // width. Here a missing target is an error, whereas resize_bilinear above falls back
             // to 1.
             b.output(b.op("resize_nearest_neighbor", {{"x", b.input("x", mlbundle::DataType::float32, {1, 2, 2})}, {"target_size_height", b.integer("h", 2)}},
                           {"z", mlbundle::DataType::float32, {1, 2, 2}}));
         }, x, "resize_nearest_neighbor", "the argument target_size_width is missing"},
        {"an unknown interpolation", resizeTo(f32, {1, 2, 2}, {3, 3}, 2, {1, 3, 3}, "CUBIC"), x, "resize",
         "interpolation_mode CUBIC is neither LINEAR nor NEAREST_NEIGHBOR"},
        {"more resized axes than sizes", resizeTo(f32, {1, 2, 2}, {3, 3}, 3, {1, 3, 3}), x, "resize", "resized_dims 3 is not within the 2 sizes of shape"},
        {"more sizes than axes", resizeTo(f32, {1, 2, 2}, {1, 1, 3, 3}, 2, {1, 3, 3}), x, "resize", "shape names 4 sizes for x of [1, 2, 2]"},
        {"a negative size", resizeTo(f32, {1, 2, 2}, {-3, 3}, 2, {1, 3, 3}), x, "resize", "shape [-3, 3] has a negative size"},
        {"linear integers", [](BundleBuilder& b) {
             // Close to the int32 case that succeeds above, but without an interpolation mode, so
             // the default LINEAR applies. Blending would give fractions an int32 result cannot
             // hold, and the operation is expected to refuse.
             b.output(b.op("resize", {{"x", b.input("x", mlbundle::DataType::int32, {1, 2})}, {"shape", b.integers("shape", {4})},
                                      {"resized_dims", b.constant("d", mlbundle::DataType::uint32, {}, {1})}},
                           {"z", mlbundle::DataType::int32, {1, 4}}));
         }, {{"x", intTensor({1, 2}, {1, 2})}}, "resize", "LINEAR interpolation of int32 x is not run"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram
