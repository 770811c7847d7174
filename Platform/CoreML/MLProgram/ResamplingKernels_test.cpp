// upsample_nearest_neighbor and upsample_bilinear. The 1-D grids are the definition's own
// examples (an input of 2 sampled at 5 points: [0, .25, .5, .75, 1] with align_corners,
// [0, .1, .5, .9, 1] with half-pixel centres, [0, .4, .8, 1, 1] with neither); larger cases
// against a float64 reference of the definition's grid formulas, output sizes floor(scale × size).
#include "Platform/CoreML/MLProgram/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <cmath>
#include <optional>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using namespace testing;

struct ResampleCase {
    const char* name;
    const char* op;
    Shape x;
    std::optional<double> scaleHeight{}, scaleWidth{};
    std::optional<bool> alignCorners{}, halfPixelCenters{};
};

Shape outputShape(const ResampleCase& c) {
    Shape shape = c.x;
    shape[shape.size() - 2] = static_cast<std::int64_t>(std::floor(c.scaleHeight.value_or(1) * double(shape[shape.size() - 2])));
    shape[shape.size() - 1] = static_cast<std::int64_t>(std::floor(c.scaleWidth.value_or(1) * double(shape[shape.size() - 1])));
    return shape;
}

Description describeResample(const ResampleCase& c, DType type, const Shape& output) {
    return [c, type, output](BundleBuilder& b) {
        // Factors may be int32 or fp32; whole ones are written as int32.
        auto factor = [&b](const std::string& name, double value) {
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
    const bool align = c.alignCorners.value_or(true), halfPixel = c.halfPixelCenters.value_or(!align);
    double point = 0;
    if (align) point = out == 1 ? 0 : double(o) * double(in - 1) / double(out - 1);
    else if (halfPixel) point = double(o) * double(in) / double(out) + 0.5 * double(in) / double(out) - 0.5;
    else point = double(o) * double(in) / double(out);
    return std::min(double(in - 1), std::max(0.0, point));
}

std::vector<double> reference(const ResampleCase& c, const std::vector<double>& x) {
    const Shape out = outputShape(c);
    const std::int64_t inH = c.x[c.x.size() - 2], inW = c.x.back(), outH = out[out.size() - 2], outW = out.back();
    const auto planes = static_cast<std::int64_t>(x.size()) / (inH * inW);
    std::vector<double> result;
    for (std::int64_t p = 0; p < planes; ++p)
        for (std::int64_t oh = 0; oh < outH; ++oh)
            for (std::int64_t ow = 0; ow < outW; ++ow) {
                auto at = [&](std::int64_t h, std::int64_t w) { return x[static_cast<std::size_t>((p * inH + h) * inW + w)]; };
                if (std::string(c.op) == "upsample_nearest_neighbor") {
                    result.push_back(at(oh * inH / outH, ow * inW / outW));
                    continue;
                }
                const double gh = gridPoint(c, oh, inH, outH), gw = gridPoint(c, ow, inW, outW);
                const auto h0 = static_cast<std::int64_t>(std::floor(gh)), w0 = static_cast<std::int64_t>(std::floor(gw));
                const std::int64_t h1 = std::min(h0 + 1, inH - 1), w1 = std::min(w0 + 1, inW - 1);
                const double fh = gh - double(h0), fw = gw - double(w0);
                result.push_back(at(h0, w0) * (1 - fh) * (1 - fw) + at(h0, w1) * (1 - fh) * fw + at(h1, w0) * fh * (1 - fw) +
                                 at(h1, w1) * fh * fw);
            }
    return result;
}

TEST(ResamplingKernels, DefinitionGridsByHand) {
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
    const std::vector<ResampleCase> cases{
        {"bilinear 2-D, aligned corners", "upsample_bilinear", {1, 2, 3, 4}, 2.5, 2},
        {"bilinear 2-D, half-pixel centres, rank 5", "upsample_bilinear", {2, 1, 2, 3, 4}, 2, 1.5, false},
        {"bilinear 2-D, aligned corners given with half_pixel_centers false", "upsample_bilinear", {1, 3, 5}, 1.4, 3, true, false},
        {"nearest 2-D, rank 3", "upsample_nearest_neighbor", {2, 3, 2}, 3, 2},
    };
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            const auto x = sampleValues(elementCount(c.x), 1, precision.dtype);
            const Shape shape = outputShape(c);
            results.push_back({std::string(c.name) + ", " + precision.name, describeResample(c, precision.dtype, shape),
                               {{"x", floatTensor(c.x, x, precision.dtype)}}, shape, reference(c, x), precision.tolerance});
        }
    expectResults(results);
}

TEST(ResamplingKernels, FaultsNameTheOperationAndTheCause) {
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
    struct Limit {
        Limit() { setTensorByteLimit(64 << 20); }
        ~Limit() { setTensorByteLimit(0); }
    } limit;
    std::vector<FaultCase> faults;
    for (const auto& [c, message] : cases)
        faults.push_back({c.name, describeResample(c, DType::float32, {1, 1, 1}),
                          {{"x", floatTensor(c.x, sampleValues(elementCount(c.x), 1, DType::float32))}}, c.op, message});
    expectFaults(faults);
}

}  // namespace
}  // namespace coreml::mlprogram
