// quantize and dequantize against a float64 reference written from their definitions:
// quantize gives clamp(round_half_even(x / scale) + zero_point) in the output type's range, the
// quotient taken in the input's precision; dequantize gives scale · (q − zero_point). Parameters
// are one value for all, or one per position along the axis.
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <cmath>
#include <optional>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;
using namespace testing;

// One quantize or dequantize call with its parameters, from which both the program and the
// expected result are derived. Values are doubles whatever their declared type, so the reference
// works on them directly. The cases fill the fields by position, so their order matters and a new
// field belongs at the end with a default.
struct AffineCase {
    const char* name;
    DataType inputType;  // quantize: fp16 or fp32; dequantize: int8 or uint8
    Shape shape;
    std::vector<double> input;
    DataType scaleType;
    std::vector<double> scale;  // one value: a scalar, unless `vectors`
    std::vector<double> zeroPoint{};  // not given when empty
    std::optional<std::int64_t> axis{};
    std::string outputType{};  // quantize's output_dtype
    // Needed because the length cannot tell the forms apart: one scale value may be a scalar or a
    // vector of length 1.
    bool vectors = false;      // scale and zero_point given as vectors
};

// Every name other than uint8 maps to int8, including the int16 of a fault case. That case can
// then still declare an output type, and the output_dtype text is what carries the bad name.
DataType quantizedType(const std::string& name) { return name == "uint8" ? DataType::uint8 : DataType::int8; }

// Used for scale and zero_point alike but sized from scale alone, so a zero point in a vector case
// must have as many values as the scale.
Shape parameterShape(const AffineCase& c) {
    return c.vectors ? Shape{static_cast<std::int64_t>(c.scale.size())} : Shape{};
}

Description describeQuantize(const AffineCase& c) {
    // Captures the case by value, so the description does not depend on how long the caller's case
    // lives.
    return [c](BundleBuilder& b) {
        std::vector<mlbundle::Arg> arguments{{"input", b.input("x", c.inputType, c.shape)},
                                             {"scale", b.constant("scale", c.scaleType, parameterShape(c), c.scale)},
                                             {"output_dtype", b.text("output_dtype", c.outputType)}};
        // An empty zero point leaves the argument out of the call altogether and does not pass a
        // 0, so the default of the operation is what gets tested. The axis is treated the same
        // way.
        if (!c.zeroPoint.empty())
            arguments.push_back({"zero_point", b.constant("zero_point", quantizedType(c.outputType), parameterShape(c), c.zeroPoint)});
        if (c.axis) arguments.push_back({"axis", b.integer("axis", *c.axis)});
        b.output(b.op("quantize", arguments, {"z", quantizedType(c.outputType), c.shape}));
    };
}

Description describeDequantize(const AffineCase& c) {
    return [c](BundleBuilder& b) {
        std::vector<mlbundle::Arg> arguments{{"input", b.input("x", c.inputType, c.shape)},
                                             {"scale", b.constant("scale", c.scaleType, parameterShape(c), c.scale)}};
        if (!c.zeroPoint.empty())
            arguments.push_back({"zero_point", b.constant("zero_point", c.inputType, parameterShape(c), c.zeroPoint)});
        if (c.axis) arguments.push_back({"axis", b.integer("axis", *c.axis)});
        // The result takes the type of the scale, and the zero point above takes the type of the
        // input. Quantize differs: there the zero point follows the output type.
        b.output(b.op("dequantize", arguments, {"z", c.scaleType, c.shape}));
    };
}

// The parameter index of element i: its index along the axis, or 0 for scalars.
std::size_t parameterIndex(const AffineCase& c, std::size_t i) {
    // This test must come first, since the axis is dereferenced just below and scalar cases have
    // none. A vector case needs its axis set before it comes here.
    if (!c.vectors) return 0;
    // A negative axis counts from the end: -1 with a shape of rank 2 becomes 1.
    const auto axis = static_cast<std::size_t>(*c.axis < 0 ? *c.axis + std::int64_t(c.shape.size()) : *c.axis);
    return static_cast<std::size_t>(indexOf(i, c.shape)[axis]);
}

// A missing zero point counts as 0, so both references use one formula for either form.
double zeroPointOf(const AffineCase& c, std::size_t k) { return c.zeroPoint.empty() ? 0 : c.zeroPoint[k]; }

// Works from the floor, so the fraction is never negative. 2.5 has floor 2, which is even, and
// gives 2. -2.5 has floor -3, which is odd, and gives -2. -1.5 has floor -2 and stays there.
double roundHalfEven(double value) {
    const double below = std::floor(value), fraction = value - below;
    if (fraction != 0.5) return fraction < 0.5 ? below : below + 1;
    return std::fmod(below, 2) == 0 ? below : below + 1;
}

std::vector<double> referenceQuantize(const AffineCase& c) {
    const double lowest = c.outputType == "uint8" ? 0 : -128, highest = c.outputType == "uint8" ? 255 : 127;
    std::vector<double> out;
    for (std::size_t i = 0; i < c.input.size(); ++i) {
        const std::size_t k = parameterIndex(c, i);
        double quotient = c.input[i] / c.scale[k];
        // Rounding the quotient to half precision can create a tie. 1.75 / 1.16699 is about
        // 1.49958, and the nearest fp16 value is 1.5, which goes to 2; with the zero point of -1
        // the result is 1. Without this step it would round to 1 and give 0.
        if (c.inputType == DataType::float16) quotient = double(static_cast<_Float16>(quotient));
        // The zero point is added before clamping. With scale 0.5 and zero point 3, -100 becomes
        // -200, then -197, then -128. Clamping first would give -125.
        out.push_back(std::min(highest, std::max(lowest, roundHalfEven(quotient) + zeroPointOf(c, k))));
    }
    return out;
}

std::vector<double> referenceDequantize(const AffineCase& c) {
    std::vector<double> out;
    for (std::size_t i = 0; i < c.input.size(); ++i) {
        const std::size_t k = parameterIndex(c, i);
        // The difference is taken in double and so cannot wrap: for q = 127 and a zero point of -3
        // it is 130, beyond int8, and a scale of 0.1 gives about 13.
        out.push_back(c.scale[k] * (c.input[i] - zeroPointOf(c, k)));
    }
    return out;
}

// Types not listed fall through to float32, so a new integer type needs its own line here before a
// case can use it.
DType dtypeOf(DataType type) {
    switch (type) {
    case DataType::float16: return DType::float16;
    case DataType::int8: return DType::int8;
    case DataType::uint8: return DType::uint8;
    case DataType::int32: return DType::int32;
    default: return DType::float32;
    }
}

Tensor inputOf(const AffineCase& c) {
    if (c.inputType == DataType::float16 || c.inputType == DataType::float32)
        return floatTensor(c.shape, c.input, dtypeOf(c.inputType));
    // Integer inputs pass through int32, which holds the full int8 and uint8 ranges. The
    // conversion drops fractions, so integer cases should list whole numbers.
    std::vector<std::int32_t> values(c.input.begin(), c.input.end());
    return intTensor(c.shape, values, dtypeOf(c.inputType));
}

// Scales that are powers of two keep every quotient exact, so the ties (±0.5, 1.5, 2.5) are ties.
TEST(QuantizationKernels, QuantizeMatchesTheReference) {
    // The uint8 case without a zero point shows both ends: -0.125 / 0.25 is -0.5 and ties to 0,
    // 63.75 / 0.25 is exactly 255, and 80 / 0.25 is 320, which clamps to 255.
    const std::vector<AffineCase> cases{
        {"int8, scalar parameters: ties to even, both ends clamped", DataType::float32, {2, 4},
         {-1.25, -0.75, 0.25, 0.75, 1.25, 100, -100, 0}, DataType::float32, {0.5}, {3}, {}, "int8"},
        {"uint8 without a zero point: negatives clamp to 0", DataType::float32, {5},
         {-3, -0.125, 0.375, 63.75, 80}, DataType::float32, {0.25}, {}, {}, "uint8"},
        {"uint8 per channel along axis 1", DataType::float32, {2, 3, 2},
         {-1.25, 0.75, 0.375, -0.125, 5, -3, 1, 70, 0.125, 200, 9, -30}, DataType::float32, {0.5, 0.25, 2},
         {128, 0, 10}, 1, "uint8", true},
        {"int8 per position along axis -1, no zero point", DataType::float32, {3, 2},
         {2.5, -2.5, 3.5, -3.5, 600, -600}, DataType::float32, {1, 4}, {}, -1, "int8", true},
        {"fp16 input: 1.75 / 1.167 is 1.4996 in fp32 but a tie, 1.5, in fp16", DataType::float16, {4},
         {1.75, -1.75, 3, 0.5}, DataType::float16, {0x1.2acp+0}, {-1}, {}, "int8"},
    };
    // The key "x" must match the input name used in the descriptions. The output has the shape of
    // the input, so the case's shape serves for both.
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        results.push_back({c.name, describeQuantize(c), {{"x", inputOf(c)}}, c.shape, referenceQuantize(c)});
    expectResults(results);
}

TEST(QuantizationKernels, DequantizeMatchesTheReference) {
    // The first case uses 0.1, which has no exact binary form, so an fp32 result can differ
    // slightly from the double reference. The other scales are exact in binary.
    const std::vector<AffineCase> cases{
        {"int8 with a scalar zero point", DataType::int8, {2, 3}, {-128, -3, 0, 5, 100, 127}, DataType::float32,
         {0.1}, {-3}},
        {"uint8 without a zero point", DataType::uint8, {4}, {0, 1, 128, 255}, DataType::float32, {0.5}},
        {"uint8 per channel along axis 0, fp16 scale and result", DataType::uint8, {3, 2}, {0, 255, 128, 127, 7, 9},
         DataType::float16, {0.0625, 2, 0.5}, {128, 127, 8}, 0, {}, true},
        {"int8 per position along axis -1", DataType::int8, {2, 2}, {-1, 2, 3, -4}, DataType::float32, {1.5, -0.25},
         {1, 2}, -1, {}, true},
    };
    // The last value of each entry depends on the scale's type because that is also the type of
    // the result: 1e-3 for fp16 and 1e-6 for fp32.
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        results.push_back({c.name, describeDequantize(c), {{"x", inputOf(c)}}, c.shape, referenceDequantize(c),
                           c.scaleType == DataType::float16 ? 1e-3 : 1e-6});
    expectResults(results);
}

TEST(QuantizationKernels, FaultsNameTheOperationAndTheCause) {
    // The two base cases are well-formed, and each fault below is a small edit of one of them, so
    // the edit is what the expected message has to be about.
    const AffineCase quantizing{"", DataType::float32, {2, 3}, {0, 1, 2, 3, 4, 5}, DataType::float32, {0.5}, {1}, {}, "int8"};
    const AffineCase dequantizing{"", DataType::int8, {2, 3}, {0, 1, 2, 3, 4, 5}, DataType::float32, {0.5}, {1}};
    // Takes the case by value and returns the edited copy, so the shared base stays as it was for
    // the next entry.
    auto changed = [](AffineCase c, auto change) {
        change(c);
        return c;
    };
    // Each entry holds a name, the case, whether it is for quantize, and the message. Some edits
    // touch further fields so that a second fault does not get in first: vector scales come with
    // zero points of equal length, and the floating dequantize input drops its zero point, which
    // would otherwise become fp32 as well.
    const std::vector<std::tuple<const char*, AffineCase, bool, std::string>> cases{
        {"an output type other than int8 and uint8", changed(quantizing, [](auto& c) { c.outputType = "int16"; c.zeroPoint = {}; }), true,
         "output_dtype \"int16\" is neither int8 nor uint8"},
        {"a zero scale", changed(quantizing, [](auto& c) { c.scale = {0}; }), true, "scale holds 0, which cannot divide"},
        {"vector parameters without an axis", changed(quantizing, [](auto& c) { c.scale = {1, 2, 3}; c.zeroPoint = {0, 0, 0}; c.vectors = true; }), true,
         "scale is a vector, so axis must be given"},
        {"an axis with scalar parameters", changed(dequantizing, [](auto& c) { c.axis = 0; }), false,
         "axis is given, but scale is a scalar"},
        {"a scale vector of the wrong length", changed(dequantizing, [](auto& c) { c.scale = {1, 2}; c.zeroPoint = {0, 0}; c.axis = 1; c.vectors = true; }), false,
         "scale holds 2 values; axis 1 of input has 3"},
        {"an axis out of range", changed(quantizing, [](auto& c) { c.scale = {1, 2}; c.zeroPoint = {0, 0}; c.axis = 2; c.vectors = true; }), true,
         "axis 2"},
        {"a floating input to dequantize", changed(dequantizing, [](auto& c) { c.inputType = DataType::float32; c.zeroPoint = {}; }), false,
         "input is fp32; it must be int8 or uint8"},
        {"an integer input to quantize", changed(quantizing, [](auto& c) { c.inputType = DataType::int32; }), true,
         "input is int32; it must be fp16 or fp32"},
    };
    std::vector<FaultCase> faults;
    for (const auto& [name, c, isQuantize, fault] : cases) {
        // No reference is computed for these cases. That matters for the vector case without an
        // axis, since parameterIndex() would dereference the empty optional.
        faults.push_back({name, isQuantize ? describeQuantize(c) : describeDequantize(c), {{"x", inputOf(c)}},
                          isQuantize ? "quantize" : "dequantize", fault});
    }
    // An int8 zero point for a uint8 output (the case's zero point always has its output type).
    const AffineCase mismatched = quantizing;
    // Written out by hand because describeQuantize() derives the zero point's type from the output
    // type and so cannot express a mismatch. The declared result agrees with output_dtype, which
    // leaves the zero point as the only odd one out.
    const Description describeMismatch = [mismatched](BundleBuilder& b) {
        b.output(b.op("quantize",
                      {{"input", b.input("x", mismatched.inputType, mismatched.shape)},
                       {"scale", b.constant("scale", DataType::float32, {}, {0.5})},
                       {"zero_point", b.constant("zero_point", DataType::int8, {}, {1})},
                       {"output_dtype", b.text("output_dtype", "uint8")}},
                      {"z", DataType::uint8, mismatched.shape}));
    };
    faults.push_back({"a zero point of another type than the output", describeMismatch, {{"x", inputOf(mismatched)}},
                      "quantize", "zero_point is int8; it must be uint8"});
    expectFaults(faults);
}

// The compiler's program(1.0) form: typed-tensor literals, arguments in alphabetical order, a
// quantized activation passed straight to dequantize, scalar and per-axis parameters.
constexpr const char* kQuantizationCompilerForm = R"mil(program(1.0)
{
    func main<ios17>(tensor<fp32, [1, 4]> x) {
            tensor<string, []> q_output_dtype_0 = const()[name = tensor<string, []>("q_output_dtype_0"), val = tensor<string, []>("int8")];
            tensor<fp32, []> q_scale_0 = const()[name = tensor<string, []>("q_scale_0"), val = tensor<fp32, []>(0x1p-2)];
            tensor<int8, []> q_zero_point_0 = const()[name = tensor<string, []>("q_zero_point_0"), val = tensor<int8, []>(3)];
            tensor<int8, [1, 4]> q = quantize(input = x, output_dtype = q_output_dtype_0, scale = q_scale_0, zero_point = q_zero_point_0)[name = tensor<string, []>("q")];
            tensor<fp32, [1, 4]> tensor_wise = dequantize(input = q, scale = q_scale_0, zero_point = q_zero_point_0)[name = tensor<string, []>("tensor_wise")];
            tensor<int32, []> c_axis_0 = const()[name = tensor<string, []>("c_axis_0"), val = tensor<int32, []>(1)];
            tensor<string, []> c_output_dtype_0 = const()[name = tensor<string, []>("c_output_dtype_0"), val = tensor<string, []>("uint8")];
            tensor<fp32, [4]> c_scale_0 = const()[name = tensor<string, []>("c_scale_0"), val = tensor<fp32, [4]>([0x1p-1, 0x1p+0, 0x1p+1, 0x1p+2])];
            tensor<uint8, [4]> c_zero_point_0 = const()[name = tensor<string, []>("c_zero_point_0"), val = tensor<uint8, [4]>([0, 10, 20, 30])];
            tensor<uint8, [1, 4]> c = quantize(axis = c_axis_0, input = x, output_dtype = c_output_dtype_0, scale = c_scale_0, zero_point = c_zero_point_0)[name = tensor<string, []>("c")];
            tensor<fp32, [1, 4]> channel_wise = dequantize(axis = c_axis_0, input = c, scale = c_scale_0, zero_point = c_zero_point_0)[name = tensor<string, []>("channel_wise")];
        } -> (tensor_wise, channel_wise);
}
)mil";

// By hand: x / 0.25 = [4.5, -1.5, 160, -2.5] rounds to [4, -2, 160, -2], + 3 clamped to int8 is
// [7, 1, 127, 1], and back, 0.25 · (q − 3) = [1, -0.5, 31, -0.5]. Per channel, x / [0.5, 1, 2, 4]
// = [2.25, -0.375, 20, -0.156] rounds to [2, 0, 20, 0], + [0, 10, 20, 30] and back gives
// [1, 0, 40, 0].
TEST(QuantizationKernels, RunAProgramAsTheCompilerWritesIt) {
    const Program program = parseProgram(kQuantizationCompilerForm);
    // Every constant in the text is written inline and none uses BLOBFILE, so the program refers
    // to no weight file under this path.
    const auto compiled = CompiledFunction::compile(program.functions.at(0), "/nonexistent");
    const auto outputs = compiled->run({{"x", floatTensor({1, 4}, {1.125, -0.375, 40, -0.625})}}, nullptr);
    // Exact comparison is reasonable here: the scales are powers of two and the quantized values
    // are small whole numbers, so the products have exact fp32 forms.
    EXPECT_EQ(elements(outputs.at("tensor_wise")), (std::vector<double>{1, -0.5, 31, -0.5}));
    // Each column has its own scale and zero point, so parameters applied in the wrong order would
    // change the results. The last input comes back as 0 because -0.625 is less than half a step
    // of its scale, 4.
    EXPECT_EQ(elements(outputs.at("channel_wise")), (std::vector<double>{1, 0, 40, 0}));
}

}  // namespace
}  // namespace coreml::mlprogram
