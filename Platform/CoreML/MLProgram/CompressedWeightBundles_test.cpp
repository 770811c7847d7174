// Compressed weights as mlbundle writes them, in the form of each operation set, decompressed by
// the interpreter at load. Expected values come from float64 loops over the formulas here.
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;

// ios16 and ios17 keep the parameters in attributes (program(1.0)); ios18 passes them as arguments.
const std::vector<std::string> kCompressionOpsets{"ios16", "ios17", "ios18"};

struct OutputType {
    DataType written;
    DType read;
    double roundoff;  // unit roundoff: half the distance from 1 to the next value
};
const std::vector<OutputType> kOutputTypes{{DataType::float16, DType::float16, 0x1p-11},
                                           {DataType::float32, DType::float32, 0x1p-24}};

double rounded(const OutputType& type, double value) {
    return type.read == DType::float16 ? double(static_cast<_Float16>(value)) : double(static_cast<float>(value));
}

// The decompressed weight the description names "w", as a function output.
std::vector<double> decompressed(const testing::Description& describe, const std::string& opset, const Shape& shape) {
    const testing::DescribedFunction function(describe, opset);
    const Tensor weight = function.run({}).at("w");
    EXPECT_EQ(weight.shape(), shape);
    return testing::elements(weight);
}

// Channel magnitudes far apart, one channel all zeros: a scale taken along the wrong axis, or
// shared by the channels, shows at once.
TEST(CompressedWeightBundles, AffineWeightsComeBackWithinHalfAQuantizationStep) {
    const Shape shape{3, 2, 4};
    struct Axis {
        std::int64_t axis;
        std::size_t stride;  // of the channel axis, row-major
        std::vector<double> magnitudes;
    };
    const std::vector<Axis> axes{{0, 8, {100, 0, 0.01}}, {-1, 1, {1, 0.02, 0, 30}}};
    for (const auto& opset : kCompressionOpsets) {
        for (const auto& type : kOutputTypes) {
            for (const auto& [axis, stride, magnitudes] : axes) {
                SCOPED_TRACE(opset + " " + mlbundle::dtypeName(type.written) + " axis " + std::to_string(axis));
                const std::size_t channels = magnitudes.size();
                std::vector<float> values(24);
                for (std::size_t i = 0; i < values.size(); ++i)
                    values[i] = static_cast<float>(magnitudes[i / stride % channels] * std::sin(1.3 * double(i) + 0.2));
                const auto got = decompressed([&](BundleBuilder& b) {
                    b.output(b.affineWeight("w", type.written, shape, values, axis));
                }, opset, shape);
                ASSERT_EQ(got.size(), values.size());

                std::vector<double> scales(channels, 0.0);
                for (std::size_t i = 0; i < values.size(); ++i)
                    scales[i / stride % channels] = std::max(scales[i / stride % channels], std::fabs(double(values[i])) / 127);
                for (std::size_t i = 0; i < values.size(); ++i) {
                    const double scale = scales[i / stride % channels], v = values[i];
                    // Half a step of the (rounded) scale, then the rounding of the result.
                    const double bound = scale * (0.5 + type.roundoff) + type.roundoff * (std::fabs(v) + scale);
                    EXPECT_LE(std::fabs(got[i] - v), bound) << i;
                    if (scale == 0) {
                        EXPECT_EQ(got[i], 0) << i;
                    }
                }
            }
        }
    }
}

TEST(CompressedWeightBundles, PalettizedWeightsTakeTheNearestEntryOfTheirTable) {
    const Shape shape{5, 8};
    std::vector<float> spread(40), threeValues(40);
    for (std::size_t i = 0; i < spread.size(); ++i) {
        spread[i] = static_cast<float>(3 * std::sin(0.7 * double(i)) + 0.1 * double(i % 3));
        threeValues[i] = std::vector<float>{-1.25f, 0.5f, 2}[i * 7 % 3];
    }
    for (const auto& opset : kCompressionOpsets) {
        std::vector<unsigned> widths{1, 2, 4, 6, 8};
        if (opset == "ios18") widths.push_back(3);
        for (const auto& type : kOutputTypes) {
            for (unsigned bits : widths) {
                for (const auto* values : {&spread, &threeValues}) {
                    SCOPED_TRACE(opset + " " + mlbundle::dtypeName(type.written) + " " + std::to_string(bits) + " bits, " +
                                 (values == &spread ? "40 distinct values" : "three values"));
                    const auto got = decompressed([&](BundleBuilder& b) {
                        b.output(b.palettizedWeight("w", type.written, shape, *values, bits));
                    }, opset, shape);
                    ASSERT_EQ(got.size(), values->size());

                    std::vector<double> distinct;
                    for (float v : *values) distinct.push_back(rounded(type, v));
                    std::sort(distinct.begin(), distinct.end());
                    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
                    const double entries = std::ldexp(1.0, int(bits));
                    for (std::size_t i = 0; i < values->size(); ++i) {
                        const double v = rounded(type, (*values)[i]);
                        if (double(distinct.size()) <= entries) {
                            EXPECT_EQ(got[i], v) << i;  // every value has its own entry
                            continue;
                        }
                        // Levels evenly spaced from the smallest value to the largest.
                        const double low = distinct.front(), high = distinct.back();
                        double nearest = low;
                        for (double k = 0; k < entries; ++k) {
                            const double level = rounded(type, low + (high - low) * k / (entries - 1));
                            if (std::fabs(level - v) < std::fabs(nearest - v)) nearest = level;
                        }
                        EXPECT_EQ(got[i], nearest) << i;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
