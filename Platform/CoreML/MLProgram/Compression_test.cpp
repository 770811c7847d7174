// The compressed-weight operations, in the program text the compiler writes: the ios16 forms in
// program(1.0) (typed literals, parameters as attributes), the ios18 forms in program(1.3) (bare
// scalars, parameters as arguments). Expected values come from float64 loops written from the
// operations' definitions below, or by hand from their worked examples.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>

namespace coreml::mlprogram {
namespace {

// Decides how literals are spelled, whether parameters go in the attributes or in the argument
// list, and which program header run() puts in front. A body must be run with the same value it
// was written with.
enum class Dialect { attributes, arguments };

// A parameter: a tensor (rank 0 for a scalar) or a text.
struct Param {
    // Element type as the program text spells it, such as "uint3" or "fp16". It goes into the text
    // unchanged, and heldAs() and numberLiteral() compare against it.
    std::string type;
    Shape shape;
    // Row-major elements as the test wrote them, not yet rounded to the type. Readers go through
    // stored() or heldAs() when the rounding matters.
    std::vector<double> values;
    // When set, literal() writes this and ignores the type, shape and values.
    std::optional<std::string> text;
};

// Nothing ties the number of values to the shape. Some tests use this to pass a bare list with an
// empty shape to sparseReference(), which reads only the values.
Param tensor(std::string type, Shape shape, std::vector<double> values) { return {std::move(type), std::move(shape), std::move(values), {}}; }
// The empty shape makes literal() write a single number in parentheses instead of a bracketed
// list.
Param scalar(std::string type, double value) { return {std::move(type), {}, {value}, {}}; }
Param text(std::string value) { return {"string", {}, {}, std::move(value)}; }

using Params = std::vector<std::pair<std::string, Param>>;

// The types written in hexadecimal and rounded before writing. Every other type is treated as an
// integer.
bool isFloatType(const std::string& type) { return type == "fp16" || type == "fp32"; }

// A value as an element of that type holds it (fp16 and fp32 round).
double heldAs(const std::string& type, double value) {
    // Goes from double to half precision in one rounding: 0.1 becomes 0.0999755859375. Going
    // through float first could round twice.
    if (type == "fp16") return static_cast<double>(static_cast<_Float16>(value));
    if (type == "fp32") return static_cast<double>(static_cast<float>(value));
    return value;
}

// Floats as the compiler writes them: the element's value in C's hexadecimal form.
std::string numberLiteral(const std::string& type, double number) {
    // Integers are written in decimal. The cast drops a fraction, so integer parameters must be
    // given whole values.
    if (!isFloatType(type)) return std::to_string(static_cast<long long>(number));
    // Rounding comes first so that the text holds exactly the element the reference later gets
    // from stored(). Both sides then start from the same number.
    const double value = heldAs(type, number);
    char buffer[64];
    // to_chars writes hexadecimal without the 0x prefix and without a terminating zero, so the
    // prefix is added below and the end pointer bounds the string. It gets the magnitude because
    // the minus sign has to stand before the prefix: -2.5 becomes -0x1.4p+1.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::hex).ptr;
    // signbit rather than a comparison with zero, so that a negative zero keeps its sign.
    return (std::signbit(value) ? "-0x" : "0x") + std::string(buffer, end);
}

std::string typeText(const std::string& type, const Shape& shape) {
    std::string dims;
    // A comma goes before each dimension but the first: shape {2, 3} gives [2, 3], and an empty
    // shape gives [], the typed form of a scalar.
    for (std::size_t k = 0; k < shape.size(); ++k) dims += (k ? ", " : "") + std::to_string(shape[k]);
    return "tensor<" + type + ", [" + dims + "]>";
}

std::string literal(const Param& param, Dialect dialect) {
    // Only strings and scalars differ between the two forms. Tensors with dimensions are spelled
    // alike in both.
    const bool typed = dialect == Dialect::attributes;
    // Writes tensor<string, []>("fp32") or string("fp32"). The text isn't escaped, so it must not
    // hold a quote or a backslash.
    if (param.text) return (typed ? "tensor<string, []>" : std::string("string")) + "(\"" + *param.text + "\")";
    // The number 1 of type int32 becomes tensor<int32, []>(1) or int32(1). at(0) throws if a
    // scalar was built without a value.
    if (param.shape.empty())
        return (typed ? typeText(param.type, {}) : param.type) + "(" + numberLiteral(param.type, param.values.at(0)) + ")";
    // The elements stay one flat row-major list whatever the rank. No values give ([]), which the
    // sparse case with nothing set depends on.
    std::string list;
    for (std::size_t i = 0; i < param.values.size(); ++i) list += (i ? ", " : "") + numberLiteral(param.type, param.values[i]);
    return typeText(param.type, param.shape) + "([" + list + "])";
}

// One operation as the compiler writes it: program(1.0) keeps the parameters with the name in
// the attributes (in name order), program(1.3) passes them as arguments.
std::string operation(Dialect dialect, const std::string& outputs, const std::string& type, Params params) {
    // The operation goes by its first output's name.
    const auto start = outputs.find("> ") + 2, end = outputs.find(',', start);
    // Outputs are written as type and name pairs. In "tensor<uint1, [3, 8]> m, tensor<fp32, [14]>
    // v" the first "> " closes the first type, so the name starts after it and runs to the next
    // comma, giving m. The comma inside the brackets lies before the start and can't mislead the
    // search. A single output has no later comma, so its name runs to the end.
    const std::string name = outputs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string list;
    if (dialect == Dialect::arguments) {
        // Arguments keep the order in which the caller listed them, and the name stays apart in
        // the trailing attribute list.
        for (const auto& [key, value] : params) list += (list.empty() ? "" : ", ") + key + " = " + literal(value, dialect);
        return outputs + " = " + type + "(" + list + ")[name = string(\"" + name + "\")];";
    }
    // Here the name is one more attribute and has to join before the sort, so that it lands
    // between, say, lut and shape. The list is a copy, so the caller's parameters don't change.
    params.emplace_back("name", text(name));
    std::sort(params.begin(), params.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : params) list += (list.empty() ? "" : ", ") + key + " = " + literal(value, dialect);
    return outputs + " = " + type + "()[" + list + "];";
}

// Wraps the body in a one-function program, parses, compiles and runs it without inputs, and gives
// back the returned tensors by name. An error from any of these stages leaves through this call,
// which the fault test relies on.
std::map<std::string, Tensor> run(Dialect dialect, const std::string& body, const std::string& returned) {
    const std::string text =
        dialect == Dialect::attributes
            ? "program(1.0)\n[buildInfo = dict<tensor<string, []>, tensor<string, []>>({{\"coremlc-version\", \"3304.5.2\"}})]\n{\n    func main<ios17>() {\n"
            : "program(1.3)\n[buildInfo = dict<string, string>({{\"coremlc-version\", \"3402.3.1\"}})]\n{\n    func main<ios18>() {\n";
    // The returned names must be outputs that the body defines, separated by commas when there are
    // several.
    const Program program = parseProgram(text + "        " + body + "\n    } -> (" + returned + ");\n}\n");
    // The weights stand as literals in the text, so the path can name a place that doesn't exist.
    return CompiledFunction::compile(program.functions.at(0), "/nonexistent")->run({}, nullptr);
}

// ---- the float64 reference

struct Dense {
    // A reference result: row-major float64 values, not rounded to any element type. The
    // comparison's tolerance takes up the difference.
    Shape shape;
    std::vector<double> values;
};

// References read parameters through this, so a scale written as 0.1 in fp16 counts as
// 0.0999755859375, the value the program text carries. An index past the values throws.
double stored(const Param& param, std::size_t index) { return heldAs(param.type, param.values.at(index)); }

// Turns a flat row-major position into one index per axis, the last axis running fastest. Position
// 7 in shape {2, 3, 2} gives 1, then 0, then 1 from the last axis to the first, so {1, 0, 1}. A
// dimension of zero would divide by zero, but callers loop up to count(), which is then zero.
std::vector<std::int64_t> unravel(std::size_t flat, const Shape& shape) {
    std::vector<std::int64_t> index(shape.size());
    for (std::size_t k = shape.size(); k-- > 0;) {
        index[k] = static_cast<std::int64_t>(flat % static_cast<std::size_t>(shape[k]));
        flat /= static_cast<std::size_t>(shape[k]);
    }
    return index;
}

// The inverse of unravel(): {1, 0, 1} in shape {2, 3, 2} is (1 * 3 + 0) * 2 + 1 = 7. Indices
// aren't checked, and one outside its dimension would land on another element.
std::size_t ravel(const std::vector<std::int64_t>& index, const Shape& shape) {
    std::size_t flat = 0;
    for (std::size_t k = 0; k < shape.size(); ++k) flat = flat * static_cast<std::size_t>(shape[k]) + static_cast<std::size_t>(index[k]);
    return flat;
}

// An empty shape counts one element, the scalar, and a zero dimension makes the count zero.
std::size_t count(const Shape& shape) {
    std::size_t n = 1;
    for (auto d : shape) n *= static_cast<std::size_t>(d);
    return n;
}

// scale × (data − offset): per axis when `axis` is given (affine: a vector runs along it, a
// scalar serves all), else per block (block size = data dimension / scale dimension).
Dense dequantizeReference(const Param& data, const Param& scale, const Param* offset, std::optional<int> axis) {
    Dense out{data.shape, {}};
    for (std::size_t i = 0; i < count(data.shape); ++i) {
        const auto index = unravel(i, data.shape);
        // Finds which element of a parameter serves the current data element. It is called
        // separately for scale and offset because in the affine form one may be a scalar while the
        // other is a vector.
        auto pick = [&](const Param& parameter) -> std::size_t {
            if (axis) {
                // A negative axis counts from the end: -1 with rank 2 is axis 1.
                const auto a = static_cast<std::size_t>(*axis < 0 ? *axis + static_cast<int>(data.shape.size()) : *axis);
                return parameter.shape.empty() ? 0 : static_cast<std::size_t>(index[a]);
            }
            std::vector<std::int64_t> block(index.size());
            // Needs equal ranks and data dimensions that are multiples of the parameter's. Data
            // {2, 4} with scale {2, 2} has blocks of 1 by 2, so data index {1, 3} falls in block
            // {1, 1}, flat index 3. In the int4 case that gives 0.125 * (2 - 7) = -0.625.
            for (std::size_t k = 0; k < index.size(); ++k) block[k] = index[k] / (data.shape[k] / parameter.shape[k]);
            return ravel(block, parameter.shape);
        };
        // A missing offset counts as zero.
        const double shift = offset ? stored(*offset, pick(*offset)) : 0.0;
        // In the first affine case, data element 5 is 9 at index {0, 2, 1}. Axis 1 picks scale
        // 0.001 and zero point 127, so the result is 0.001 * (9 - 127) = -0.118.
        out.values.push_back(stored(scale, pick(scale)) * (stored(data, i) - shift));
    }
    return out;
}

// Output element m reads lut[blocks of m, indices[m with m[axis] / size], m[axis] % size].
Dense lutReference(const Param& indices, const Param& lut, std::optional<int> vectorAxis) {
    // The table has two dimensions more than the indices: one per axis giving the number of blocks
    // there, then the palettes, then the length of each vector.
    const std::size_t rank = indices.shape.size();
    const auto size = lut.shape[rank + 1];
    // Without a vector axis, axis 0 stands in. That is harmless only because the vectors then have
    // one element, so dividing by the size and taking the remainder change nothing.
    const std::size_t axis = vectorAxis ? static_cast<std::size_t>(*vectorAxis < 0 ? *vectorAxis + static_cast<int>(rank) : *vectorAxis) : 0;
    Dense out{indices.shape, {}};
    // Each index yields a whole vector, so the chosen axis grows by the vector length.
    out.shape[axis] *= size;
    for (std::size_t o = 0; o < count(out.shape); ++o) {
        auto index = unravel(o, out.shape);
        // The place within the vector must be taken before the division below discards it. In the
        // case with axis -2 and vectors of two, output row 3, column 0 gives element 1 and index
        // row 1. The index there is 1, and row 1 has its own table, so the entry is -4.
        const auto element = index[axis] % size;
        index[axis] /= size;
        std::vector<std::int64_t> at(rank + 2);
        // Blocks are measured in positions of the indices, not of the grown output, so this has to
        // follow the division. With indices {2, 4} and lut {1, 2, 8, 1}, index {0, 3} lies in
        // block {0, 1} and holds 5. That is flat entry 1 * 8 + 5 = 13, or -3.5 + 13 * 0.75 = 6.25.
        for (std::size_t k = 0; k < rank; ++k) at[k] = index[k] / (indices.shape[k] / lut.shape[k]);
        at[rank] = static_cast<std::int64_t>(indices.values[ravel(index, indices.shape)]);
        at[rank + 1] = element;
        out.values.push_back(stored(lut, ravel(at, lut.shape)));
    }
    return out;
}

Dense sparseReference(const Param& mask, const Param& values) {
    Dense out{mask.shape, {}};
    // Moves on only at a set bit, so the values are taken in row-major order of the mask. Mask 1 0
    // 1 1 with values -8, 7, 2 gives -8, 0, 7, 2. Too few values throw in stored(), and surplus
    // ones are ignored.
    std::size_t next = 0;
    for (double bit : mask.values) out.values.push_back(bit != 0 ? stored(values, next++) : 0.0);
    return out;
}

// The mask with every element repeated `times` times along `axis`.
Param repeatedMask(const Param& mask, int axis, std::int64_t times) {
    // Negative axes count from the end, as in lutReference(), so both grow the same axis.
    const auto a = static_cast<std::size_t>(axis < 0 ? axis + static_cast<int>(mask.shape.size()) : axis);
    Param out = tensor("uint1", mask.shape, {});
    out.shape[a] *= times;
    for (std::size_t o = 0; o < count(out.shape); ++o) {
        auto index = unravel(o, out.shape);
        // Maps a grown position back to its source the way lutReference() does, so position i here
        // matches position i of its result. A row 1 0 repeated twice along its own axis becomes 1
        // 1 0 0.
        index[a] /= times;
        out.values.push_back(mask.values[ravel(index, mask.shape)]);
    }
    return out;
}

// Collects the elements under set bits in row-major order, so mask and dense result must have the
// same layout. Vectors needn't stay together: two vectors (2, 2) and (3, 3) side by side along
// axis 0 come out as 2, 3, 2, 3, because their second elements lie in the next row.
std::vector<double> keptReference(const Dense& dense, const Param& mask) {
    std::vector<double> kept;
    for (std::size_t i = 0; i < mask.values.size(); ++i)
        if (mask.values[i] != 0) kept.push_back(dense.values[i]);
    return kept;
}

// `bits`-bit elements packed into bytes, least significant bit first, running on into the next
// byte: the older operation set's layout of indices and masks.
Param packed(const std::vector<double>& elements, unsigned bits) {
    // The byte count rounds up: five 2-bit elements are 10 bits and take 2 bytes.
    Param bytes = tensor("uint8", {static_cast<std::int64_t>((elements.size() * bits + 7) / 8)}, {});
    bytes.values.assign(static_cast<std::size_t>(bytes.shape[0]), 0);
    // Bit b of element i goes to stream position i * bits + b. With 6 bits, elements 63, 0, 17, 42
    // fill positions 0 to 23: 17 starts at position 12 and sets bits 12 and 16, so it spans bytes
    // 1 and 2. The bytes are 63, 16 and 169. Each position is visited once, so adding the bit's
    // value works like setting the bit, which a double couldn't do directly.
    for (std::size_t i = 0; i < elements.size(); ++i)
        for (unsigned b = 0; b < bits; ++b)
            if ((static_cast<unsigned>(elements[i]) >> b) & 1u) bytes.values[(i * bits + b) / 8] += 1 << ((i * bits + b) % 8);
    return bytes;
}

void expectTensor(const Tensor& actual, const std::string& type, const Shape& shape, const std::vector<double>& expected) {
    // Type and shape mismatches are reported without stopping, so one failure can show all that is
    // wrong.
    EXPECT_EQ(dtypeName(actual.dtype()), type);
    EXPECT_EQ(actual.shape(), shape);
    // A wrong count leaves the function here, since the loop below would otherwise read past the
    // end of the result.
    ASSERT_EQ(actual.count(), expected.size());
    // fp16 results are rounded to half precision; the reference is not.
    const double tolerance = type == "fp16" ? 1e-3 : type == "fp32" ? 1e-6 : 0;
    // The tolerance is relative above magnitude 1 and absolute below it: an expected fp16 value of
    // 200 allows 0.2, one of 0.01 allows 0.001. Integer types have tolerance 0 and must match
    // exactly.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual.number(i), expected[i], tolerance * std::max(1.0, std::fabs(expected[i]))) << "element " << i;
}

std::vector<double> sequence(std::size_t n, double first, double step) {
    std::vector<double> values;
    // Each value is computed from the start rather than from the one before, so rounding doesn't
    // build up. sequence(16, 255, -16) runs from 255 down to 15 and stays within uint8.
    for (std::size_t i = 0; i < n; ++i) values.push_back(first + step * static_cast<double>(i));
    return values;
}

// ---- dequantization

struct DequantizeCase {
    const char* name;
    // The scale's type is also the type of the result.
    Param data, scale;
    std::optional<Param> offset;  // zero_point of the affine form
    std::optional<int> axis;      // given: the ios16 affine form; else the ios18 block-wise one
};

// Writes each case as program text, runs it and compares the result with dequantizeReference().
// The cases mix data types, signs, scalar and vector parameters, and block layouts, because the
// two operations choose their scale in different ways.
TEST(Compression, DequantizationMatchesTheReference) {
    const std::vector<DequantizeCase> cases{
        {"affine int8 along the middle axis", tensor("int8", {2, 3, 2}, {-128, 127, 0, 5, -3, 9, 100, -100, 1, 2, 64, -64}),
         tensor("fp32", {3}, {0.5, 0.25, 0.001}), tensor("int8", {3}, {0, -1, 127}), 1},
        {"affine uint8 along the last axis, fp32 zero point, fp16 scale", tensor("uint8", {2, 3}, {0, 128, 255, 7, 64, 200}),
         tensor("fp16", {3}, {0.1, 0.02, 1.5}), scalar("fp32", 127.5), -1},
        {"affine with a scalar scale and a vector zero point", tensor("uint8", {3, 2}, {10, 20, 30, 40, 50, 60}),
         scalar("fp32", 0.5), tensor("uint8", {3}, {10, 20, 255}), 0},
        {"block-wise int4, blocks of two columns, int4 offset", tensor("int4", {2, 4}, {-8, 7, 3, -1, 0, 5, -4, 2}),
         tensor("fp16", {2, 2}, {0.5, 0.25, 1.5, 0.125}), tensor("int4", {2, 2}, {1, -2, 0, 7}), {}},
        {"block-wise uint4 in row blocks, no offset", tensor("uint4", {4, 2}, {0, 15, 1, 14, 7, 8, 3, 12}),
         tensor("fp32", {2, 1}, {0.1, 3}), {}, {}},
        {"block-wise int8 in three dimensions, fp16 offset",
         tensor("int8", {2, 3, 4}, sequence(24, -120, 10)), tensor("fp32", {1, 3, 2}, {0.5, -0.25, 2, 1e-3, 7, 0.125}),
         tensor("fp16", {1, 3, 2}, {0.5, -1.25, 3, 0, -8, 100}), {}},
        {"block-wise uint8 with one scale for all", tensor("uint8", {3, 2}, {0, 1, 127, 128, 200, 255}),
         tensor("fp32", {1, 1}, {0.01}), tensor("uint8", {1, 1}, {128}), {}},
        {"block-wise fp16 data", tensor("fp16", {2, 2}, {1.5, -2.25, 0.1, 1000}), tensor("fp32", {2, 1}, {2, -0.5}),
         tensor("fp32", {2, 1}, {0.25, 1}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer refers into the case itself, which outlives the call.
        const Dense expected = dequantizeReference(c.data, c.scale, c.offset ? &*c.offset : nullptr, c.axis);
        // The declared output takes the scale's type and the data's shape, and its name is the one
        // asked of run() below.
        const std::string output = typeText(c.scale.type, expected.shape) + " out";
        std::string body;
        // An affine case must carry an offset, since the zero point is read from it without a
        // test. Only block-wise cases may leave it empty.
        if (c.axis) {
            body = operation(Dialect::attributes, output, "constexpr_affine_dequantize",
                             {{"quantized_data", c.data}, {"scale", c.scale}, {"zero_point", *c.offset}, {"axis", scalar("int32", *c.axis)}});
        } else {
            Params params{{"data", c.data}, {"scale", c.scale}};
            // Without an offset the argument is left out altogether, which is a different text
            // from passing zeros.
            if (c.offset) params.emplace_back("offset", *c.offset);
            body = operation(Dialect::arguments, output, "constexpr_blockwise_shift_scale", params);
        }
        const auto dialect = c.axis ? Dialect::attributes : Dialect::arguments;
        expectTensor(run(dialect, body, "out").at("out"), c.scale.type, expected.shape, expected.values);
    }
}

// ---- lookup tables

struct LutCase {
    const char* name;
    Param indices;  // ios16: the unpacked indices [count] (packed here), uintN naming the bits
    // The ios18 form gives the full table: one dimension per axis of the indices, then palettes,
    // then vector length.
    Param lut;      // ios16: [palettes]
    std::optional<Shape> shape;  // given: the ios16 form
    // Read only for the ios18 form. The default lets the other cases leave it out.
    std::optional<int> vectorAxis = {};
};

TEST(Compression, PalettizationMatchesTheReference) {
    // Both lists hold the lowest and the highest index, 0 with 63 or 255, so the lookups reach
    // both ends of the table.
    std::vector<double> picks6{63, 0, 17, 42, 5, 33}, picks8{0, 255, 128, 77};
    const std::vector<LutCase> cases{
        {"packed 6-bit indices crossing bytes", tensor("uint6", {6}, picks6), tensor("fp32", {64}, sequence(64, -16, 0.5)), Shape{2, 3}},
        {"packed 1-bit indices into an int8 table", tensor("uint1", {9}, {1, 0, 0, 1, 1, 1, 0, 1, 0}), tensor("int8", {2}, {-7, 100}), Shape{3, 3}},
        {"packed 4-bit indices into a uint8 table", tensor("uint4", {3}, {15, 0, 9}), tensor("uint8", {16}, sequence(16, 255, -16)), Shape{3}},
        {"packed 8-bit indices into an fp16 table", tensor("uint8", {4}, picks8), tensor("fp16", {256}, sequence(256, -16, 0.125)), Shape{2, 1, 2}},
        {"uint3 indices with a table per column pair", tensor("uint3", {2, 4}, {7, 0, 3, 5, 1, 2, 6, 4}),
         tensor("fp32", {1, 2, 8, 1}, sequence(16, -3.5, 0.75)), {}},
        {"uint4 indices with tables in both axes", tensor("uint4", {4, 2}, {0, 15, 8, 7, 1, 2, 14, 13}),
         tensor("fp16", {2, 2, 16, 1}, sequence(64, 0.5, 0.25)), {}},
        {"uint1 vectors along a negative axis, per-row tables", tensor("uint1", {2, 3}, {0, 1, 1, 1, 0, 0}),
         tensor("int8", {2, 1, 2, 2}, {1, 2, 3, 4, -1, -2, -3, -4}), {}, -2},
        {"uint6 vectors of three along the last axis", tensor("uint6", {2, 2}, {0, 63, 32, 1}),
         tensor("fp32", {1, 1, 64, 3}, sequence(192, -20, 0.25)), {}, 1},
        {"uint8 indices into a uint8 table", tensor("uint8", {3}, {255, 0, 128}), tensor("uint8", {1, 256, 1}, sequence(256, 0, 1)), {}},
        {"uint2 scalar palettes with a vector axis given", tensor("uint2", {2, 2}, {3, 2, 1, 0}),
         tensor("fp32", {1, 1, 4, 1}, {0.5, 1.5, 2.5, 3.5}), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        Dense expected;
        if (c.shape) {
            // The ios16 table is a plain vector, while lutReference() wants two dimensions more
            // than the indices have. For a flat list of indices that means one block, all the
            // palettes, and vectors of one element.
            Param flatLut = c.lut;
            flatLut.shape = {1, c.lut.shape[0], 1};
            expected = lutReference(c.indices, flatLut, {});
            // The lookup ran over a flat list. Since that list is in row-major order, giving the
            // result its real shape doesn't move any value.
            expected.shape = *c.shape;
            // For a power of two the number of trailing zero bits is its logarithm: 64 entries
            // need 6 bits, 2 need 1. The table sizes in the ios16 cases must therefore be powers
            // of two.
            const unsigned bits = static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(c.lut.shape[0])));
            // The packed bytes don't show how many elements they hold or how these are arranged,
            // so the shape travels as a parameter of its own.
            Param shape = tensor("uint32", {static_cast<std::int64_t>(c.shape->size())}, {});
            for (auto d : *c.shape) shape.values.push_back(static_cast<double>(d));
            body = operation(Dialect::attributes, typeText(c.lut.type, expected.shape) + " out", "constexpr_lut_to_dense",
                             {{"indices", packed(c.indices.values, bits)}, {"lut", c.lut}, {"shape", shape}});
        } else {
            // No packing here: sub-byte indices are written as typed tensors, one number per
            // element, and already have their shape.
            expected = lutReference(c.indices, c.lut, c.vectorAxis);
            Params params{{"indices", c.indices}, {"lut", c.lut}};
            if (c.vectorAxis) params.emplace_back("vector_axis", scalar("int32", *c.vectorAxis));
            body = operation(Dialect::arguments, typeText(c.lut.type, expected.shape) + " out", "constexpr_lut_to_dense", params);
        }
        // Must match the form the body was written in above.
        const auto dialect = c.shape ? Dialect::attributes : Dialect::arguments;
        expectTensor(run(dialect, body, "out").at("out"), c.lut.type, expected.shape, expected.values);
    }
}

// ---- sparse tensors

struct SparseCase {
    const char* name;
    Param mask;  // ios16: the bits [count] (packed here)
    // As many values as the mask has set bits, in row-major order of the mask.
    Param values;
    std::optional<Shape> shape;  // given: the ios16 form
};

// The packed masks cover a partly used second byte, an exactly full byte, and a lone bit in a
// second byte. The others cover 4-bit values and an empty value list, where the result is all
// zeros.
TEST(Compression, SparseToDenseMatchesTheReference) {
    const std::vector<SparseCase> cases{
        {"packed mask over two bytes, int8", tensor("uint1", {12}, {1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1}),
         tensor("int8", {6}, {-128, 5, 127, -1, 3, 9}), Shape{3, 4}},
        {"packed mask of exactly one byte, fp16", tensor("uint1", {8}, {0, 1, 1, 0, 0, 0, 1, 1}),
         tensor("fp16", {4}, {0.1, -2.5, 65504, 3}), Shape{2, 2, 2}},
        {"packed mask of nine uint8 elements", tensor("uint1", {9}, {0, 0, 0, 0, 0, 0, 0, 0, 1}), tensor("uint8", {1}, {255}), Shape{9}},
        {"uint1 mask, int4 values", tensor("uint1", {2, 3}, {1, 0, 1, 1, 0, 1}), tensor("int4", {4}, {-8, 7, 0, -1}), {}},
        {"uint1 mask, uint4 values", tensor("uint1", {3, 1, 2}, {0, 1, 1, 1, 1, 0}), tensor("uint4", {4}, {15, 1, 2, 3}), {}},
        {"uint1 mask with nothing set", tensor("uint1", {2, 2}, {0, 0, 0, 0}), tensor("fp32", {0}, {}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the packed form the mask is flat, so this result has a flat shape until the case's
        // shape replaces it below.
        Dense expected = sparseReference(c.mask, c.values);
        std::string body;
        if (c.shape) {
            expected.shape = *c.shape;
            Param shape = tensor("uint32", {static_cast<std::int64_t>(c.shape->size())}, {});
            for (auto d : *c.shape) shape.values.push_back(static_cast<double>(d));
            // The 12-element mask packs to bytes 57 and 10: elements 0, 3, 4 and 5 give 1 + 8 + 16
            // + 32, and elements 9 and 11 give 2 + 8.
            body = operation(Dialect::attributes, typeText(c.values.type, expected.shape) + " out", "constexpr_sparse_to_dense",
                             {{"mask", packed(c.mask.values, 1)}, {"nonzero_data", c.values}, {"shape", shape}});
        } else {
            body = operation(Dialect::arguments, typeText(c.values.type, expected.shape) + " out", "constexpr_sparse_to_dense",
                             {{"mask", c.mask}, {"nonzero_data", c.values}});
        }
        const auto dialect = c.shape ? Dialect::attributes : Dialect::arguments;
        expectTensor(run(dialect, body, "out").at("out"), c.values.type, expected.shape, expected.values);
    }
}

// ---- the sparse-to-sparse pair

struct SparsePairCase {
    const char* name;
    // The values are a flat list with one entry per set mask bit: indices for the lookup form,
    // data for the shift-scale form.
    Param mask, values;
    Param table;                     // lut, or scale for the shift-scale form
    std::optional<Param> offset;     // shift-scale only
    std::optional<int> vectorAxis;   // lut only
    // Being true by default, it has to be written out as false by the shift-scale cases, which are
    // otherwise built the same way.
    bool lookup = true;
};

// There is no separate sparse reference. Each case is spread out to a dense tensor, run through
// the dense reference, and then reduced to the elements under the mask.
TEST(Compression, SparseToSparseMatchesTheReference) {
    // Nine bits are set, so each case that uses this mask must bring nine values.
    const Param mask = tensor("uint1", {4, 4}, {1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0});
    const std::vector<SparsePairCase> cases{
        {"lut, uint2 indices, a table per row pair", mask, tensor("uint2", {9}, {3, 0, 1, 2, 2, 3, 1, 0, 3}),
         tensor("fp32", {2, 1, 4, 1}, {1, 2, 3, 4, -1, -2, -3, -4}), {}, {}},
        {"lut, vectors of two along the columns", mask, tensor("uint1", {9}, {0, 1, 1, 0, 1, 1, 0, 0, 1}),
         tensor("fp16", {1, 1, 2, 2}, {2, 20, 3, 30}), {}, 1},
        {"lut, vectors of three along the rows", mask, tensor("uint1", {9}, {1, 1, 0, 0, 1, 0, 1, 0, 1}),
         tensor("int8", {1, 2, 2, 3}, {1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6}), {}, -2},
        {"shift-scale, uint4 in 2x2 blocks, no offset", mask, tensor("uint4", {9}, {0, 15, 3, 4, 5, 6, 7, 8, 9}),
         tensor("fp16", {2, 2}, {0.5, 0.25, 2, -1}), {}, {}, false},
        {"shift-scale, fp32 values, fp16 offset per row", mask, tensor("fp32", {9}, {1.5, -2, 0.25, 8, 9, 10, -11, 12, 13}),
         tensor("fp32", {4, 1}, {1, 2, 3, 4}), tensor("fp16", {4, 1}, {0.5, 0, -1, 2}), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays the input mask unless the lookup yields vectors, which widen it.
        Param keptMask = c.mask;
        Dense dense;
        std::string op;
        Params params;
        if (c.lookup) {
            Param indices = c.values;
            indices.shape = c.mask.shape;
            // Unset positions get index 0, a valid index whose looked-up value keptReference()
            // drops again. The uint8 wrapper only carries the numbers, and its empty shape isn't
            // read.
            indices.values = sparseReference(c.mask, tensor("uint8", {}, c.values.values)).values;
            dense = lutReference(indices, c.table, c.vectorAxis);
            // The table's last dimension is the vector length, the factor by which lutReference()
            // widens the same axis. Without this the mask and the dense result would no longer
            // line up.
            if (c.vectorAxis) keptMask = repeatedMask(c.mask, *c.vectorAxis, c.table.shape.back());
            op = "constexpr_lut_to_sparse";
            params = {{"indices_mask", c.mask}, {"indices_nonzero_data", c.values}, {"lut", c.table}};
            if (c.vectorAxis) params.emplace_back("vector_axis", scalar("int32", *c.vectorAxis));
        } else {
            Param data = c.values;
            data.shape = c.mask.shape;
            // Gaps become 0, but their dequantized value needn't be: with scale 1 and offset 0.5 a
            // gap gives -0.5. The result is only right once the mask has taken those elements out.
            data.values = sparseReference(c.mask, c.values).values;
            dense = dequantizeReference(data, c.table, c.offset ? &*c.offset : nullptr, {});
            op = "constexpr_sparse_blockwise_shift_scale";
            params = {{"data_mask", c.mask}, {"nonzero_data", c.values}, {"scale", c.table}};
            if (c.offset) params.emplace_back("offset", *c.offset);
        }
        // With vectors of two along the columns, the first mask row 1 1 0 0 and indices 0, 1 widen
        // to 1 1 1 1 0 0 0 0 and keep 2, 20, 3, 30.
        const std::vector<double> kept = keptReference(dense, keptMask);
        // The operation has two results, the mask and then the kept values, whose length is known
        // only after the reference has run.
        const std::string outputs = typeText("uint1", keptMask.shape) + " m, " +
                                    typeText(c.table.type, {static_cast<std::int64_t>(kept.size())}) + " v";
        const auto results = run(Dialect::arguments, operation(Dialect::arguments, outputs, op, params), "m, v");
        // The mask is compared too, since for vectors it differs from the one passed in.
        expectTensor(results.at("m"), "uint1", keptMask.shape, keptMask.values);
        expectTensor(results.at("v"), c.table.type, {static_cast<std::int64_t>(kept.size())}, kept);
    }
}

// A palettized sparse weight made dense, as the compiler chains them.
TEST(Compression, LutToSparseThenSparseToDenseGivesTheDensePalettizedWeight) {
    // Seven bits are set, matching the seven indices below. With vectors of two they yield the 14
    // values declared in the program text.
    const Param mask = tensor("uint1", {3, 4}, {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1});
    const Param values = tensor("uint2", {7}, {3, 1, 0, 2, 2, 3, 1});
    // One table for each pair of index columns, each with four vectors of two elements: 2 * 4 * 2
    // = 16 entries.
    const Param lut = tensor("fp32", {1, 2, 4, 2}, sequence(16, 0.5, 1.25));
    // Unset positions hold index 0, and what it looks up is masked out again when the expected
    // values are built.
    Param indices = tensor("uint2", mask.shape, sparseReference(mask, tensor("uint8", {}, values.values)).values);
    const Dense palettized = lutReference(indices, lut, 1);
    // Axis 1 grows from 4 to 8 columns, the [3, 8] declared for the mask and the final weight.
    const Param grown = repeatedMask(mask, 1, 2);
    std::vector<double> expected;
    // Positions outside the widened mask are zero, not the entry for index 0. The first row begins
    // with index 3, whose vector is entries 6 and 7 of the table, then a gap: 8, 9.25, 0, 0.
    for (std::size_t i = 0; i < grown.values.size(); ++i) expected.push_back(grown.values[i] != 0 ? palettized.values[i] : 0.0);

    // The second operation takes m and v by name, so it has to follow the one that defines them.
    // Only w is returned, so the sparse pair stays inside the program.
    const std::string body =
        operation(Dialect::arguments, "tensor<uint1, [3, 8]> m, tensor<fp32, [14]> v", "constexpr_lut_to_sparse",
                  {{"indices_mask", mask}, {"indices_nonzero_data", values}, {"lut", lut}, {"vector_axis", scalar("int32", 1)}}) +
        "\n        tensor<fp32, [3, 8]> w = constexpr_sparse_to_dense(mask = m, nonzero_data = v)[name = string(\"w\")];";
    expectTensor(run(Dialect::arguments, body, "w").at("w"), "fp32", {3, 8}, expected);
}

// ---- the operations' own worked examples, by hand

TEST(Compression, WorkedExamplesOfTheDefinitions) {
    struct Example {
        const char* name;
        Dialect dialect;
        // Has to name the output under test w, the only one asked for. In the sparse pair that can
        // be either the mask or the values, which is why the same operation appears twice with w
        // in different places.
        std::string body;
        std::string type;
        Shape shape;
        // Row-major, worked out by hand rather than through the reference functions, so a mistake
        // shared by those and the operations would show up here.
        std::vector<double> expected;
    };
    // In the 2-group example rows 0 to 2 use table 1, 5, 9, 13 and rows 3 to 5 use 2, 10, 18, 26.
    // The first index, 2, gives 9, and the 3 that opens row 3 gives 26. In the per-column example
    // the first row's 10 and 11 become 0.1 * (10 - 1) = 0.9 and 0.2 * (11 - 2) = 1.8.
    const std::vector<Example> examples{
        // Indices 0, 3, 2, 1 in byte 0 (0b01101100), index 3 in the low bits of byte 1.
        {"2-bit indices packed in two bytes", Dialect::attributes,
         "tensor<fp32, [5]> w = constexpr_lut_to_dense()[indices = tensor<uint8, [2]>([108, 3]), lut = tensor<fp32, [4]>([0x1.4p+3, 0x1.4p+4, 0x1.ep+4, 0x1.4p+5]), name = tensor<string, []>(\"w\"), shape = tensor<uint32, [1]>([5])];",
         "fp32", {5}, {10, 40, 30, 20, 40}},
        // Elements 2 and 3 set: 0b00001100.
        {"a one-byte mask", Dialect::attributes,
         "tensor<fp16, [5]> w = constexpr_sparse_to_dense()[mask = tensor<uint8, [1]>([12]), name = tensor<string, []>(\"w\"), nonzero_data = tensor<fp16, [2]>([0x1.ep+2, -0x1p+0]), shape = tensor<uint32, [1]>([5])];",
         "fp16", {5}, {0, 0, 7.5, -1, 0}},
        {"2-group 2-bit palettization", Dialect::arguments,
         "tensor<fp16, [6, 2]> w = constexpr_lut_to_dense(indices = tensor<uint2, [6, 2]>([2, 3, 3, 0, 1, 0, 3, 0, 2, 1, 0, 3]), lut = tensor<fp16, [2, 1, 4, 1]>([0x1p+0, 0x1.4p+2, 0x1.2p+3, 0x1.ap+3, 0x1p+1, 0x1.4p+3, 0x1.2p+4, 0x1.ap+4]))[name = string(\"w\")];",
         "fp16", {6, 2}, {9, 13, 13, 1, 5, 1, 26, 2, 18, 10, 2, 26}},
        // a = (1, 2, 3), b = (-4, -5, -6).
        {"vector palettization along axis 1", Dialect::arguments,
         "tensor<int8, [2, 6, 2]> w = constexpr_lut_to_dense(indices = tensor<uint1, [2, 2, 2]>([0, 0, 1, 0, 1, 1, 0, 0]), lut = tensor<int8, [1, 1, 1, 2, 3]>([1, 2, 3, -4, -5, -6]), vector_axis = int32(1))[name = string(\"w\")];",
         "int8", {2, 6, 2}, {1, 1, 2, 2, 3, 3, -4, 1, -5, 2, -6, 3, -4, -4, -5, -5, -6, -6, 1, 1, 2, 2, 3, 3}},
        {"vector palettization along axis 2", Dialect::arguments,
         "tensor<int8, [2, 2, 6]> w = constexpr_lut_to_dense(indices = tensor<uint1, [2, 2, 2]>([0, 0, 1, 0, 1, 1, 0, 0]), lut = tensor<int8, [1, 1, 1, 2, 3]>([1, 2, 3, -4, -5, -6]), vector_axis = int32(2))[name = string(\"w\")];",
         "int8", {2, 2, 6}, {1, 2, 3, 1, 2, 3, -4, -5, -6, 1, 2, 3, -4, -5, -6, -4, -5, -6, 1, 2, 3, 1, 2, 3}},
        {"sparse scalar palettization, values", Dialect::arguments,
         "tensor<uint1, [4, 6]> m, tensor<fp16, [9]> w = constexpr_lut_to_sparse(indices_mask = tensor<uint1, [4, 6]>([1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0]), indices_nonzero_data = tensor<uint1, [9]>([0, 1, 1, 0, 1, 1, 0, 0, 1]), lut = tensor<fp16, [1, 1, 2, 1]>([0x1p+1, 0x1.8p+1]))[name = string(\"m\")];",
         "fp16", {9}, {2, 3, 3, 2, 3, 3, 2, 2, 3}},
        {"sparse vector palettization, values", Dialect::arguments,
         "tensor<uint1, [8, 6]> m, tensor<fp16, [18]> w = constexpr_lut_to_sparse(indices_mask = tensor<uint1, [4, 6]>([1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0]), indices_nonzero_data = tensor<uint1, [9]>([0, 1, 1, 0, 1, 1, 0, 0, 1]), lut = tensor<fp16, [1, 1, 2, 2]>([0x1p+1, 0x1p+1, 0x1.8p+1, 0x1.8p+1]), vector_axis = int32(0))[name = string(\"m\")];",
         "fp16", {18}, {2, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 2, 3, 2, 2, 3, 3}},
        {"sparse vector palettization, grown mask", Dialect::arguments,
         "tensor<uint1, [8, 6]> w, tensor<fp16, [18]> v = constexpr_lut_to_sparse(indices_mask = tensor<uint1, [4, 6]>([1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0]), indices_nonzero_data = tensor<uint1, [9]>([0, 1, 1, 0, 1, 1, 0, 0, 1]), lut = tensor<fp16, [1, 1, 2, 2]>([0x1p+1, 0x1p+1, 0x1.8p+1, 0x1.8p+1]), vector_axis = int32(0))[name = string(\"w\")];",
         "uint1", {8, 6},
         {1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1,
          0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"sparse per-column dequantization", Dialect::arguments,
         "tensor<uint1, [4, 4]> m, tensor<fp32, [9]> w = constexpr_sparse_blockwise_shift_scale(data_mask = tensor<uint1, [4, 4]>([1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0]), nonzero_data = tensor<int8, [9]>([10, 11, 3, 4, 5, 6, 7, 8, 9]), offset = tensor<int8, [1, 4]>([1, 2, 3, 4]), scale = tensor<fp32, [1, 4]>([0x1.99999ap-4, 0x1.99999ap-3, 0x1.333334p-2, 0x1.99999ap-2]))[name = string(\"m\")];",
         "fp32", {9}, {0.9, 1.8, 0.2, 0.4, 0.6, 0.9, 1.2, 0.7, 1.4}},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(e.name);
        expectTensor(run(e.dialect, e.body, "w").at("w"), e.type, e.shape, e.expected);
    }
}

// ---- cast

TEST(Compression, CastWidensHalfPrecisionWeightsInBothForms) {
    // 0.1 has no exact half value, 65504 is the largest finite half, and -6e-8 rounds to the
    // smallest subnormal, -2 to the power -24.
    const Param source = tensor("fp16", {2, 2}, {0.1, -2.5, 65504, -6e-8});
    std::vector<double> expected;
    // Expects the values after rounding to half precision. Widening to fp32 is exact, so nothing
    // further may change.
    for (std::size_t i = 0; i < 4; ++i) expected.push_back(stored(source, i));
    // Both forms take the same two parameters, so one list serves for the two texts.
    for (auto dialect : {Dialect::attributes, Dialect::arguments}) {
        const auto body = operation(dialect, "tensor<fp32, [2, 2]> w", "constexpr_cast",
                                    {{"source_val", source}, {"output_dtype", text("fp32")}});
        const Tensor out = run(dialect, body, "w").at("w");
        expectTensor(out, "fp32", {2, 2}, expected);
        // The comparison above allows 1e-6, which would let the subnormal through even if it came
        // out as zero. Exact equality doesn't.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out.number(i), expected[i]) << i;  // exactly the half values
    }
}

// ---- faults in the parameters

Params replaced(Params params, const std::string& key, std::optional<Param> value) {
    // The list comes in by value, so the sound sets in the test below stay as they are and can be
    // reused.
    auto found = std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.first == key; });
    // A key that isn't there is no error. The call then simply adds the parameter, as the cases
    // that give vectorLut an axis do.
    if (found != params.end()) params.erase(found);
    // An empty value leaves the parameter out. A new one goes to the end of the list, which shows
    // only in the argument form, since the attribute form is sorted.
    if (value) params.emplace_back(key, *value);
    return params;
}

// Nearly every fault is a sound parameter set with one thing altered, so the message can be pinned
// to that change.
TEST(Compression, FaultyParametersFailNamingTheConstraint) {
    const Params affine{{"quantized_data", tensor("int8", {2, 2}, {1, 2, 3, 4})}, {"scale", tensor("fp32", {2}, {1, 1})},
                        {"zero_point", tensor("int8", {2}, {0, 0})}, {"axis", scalar("int32", 0)}};
    const Params blockwise{{"data", tensor("int8", {4, 2}, sequence(8, 0, 1))}, {"scale", tensor("fp32", {2, 1}, {1, 2})},
                           {"offset", tensor("int8", {2, 1}, {0, 1})}};
    // 228 is 0b11100100, the indices 0, 1, 2, 3 at two bits each from the lowest bits up. Read as
    // int8 the same byte is -28, which the wrong-type case uses.
    const Params packedLut{{"indices", tensor("uint8", {1}, {228})}, {"lut", tensor("fp32", {4}, {1, 2, 3, 4})},
                           {"shape", tensor("uint32", {1}, {4})}};
    const Params lut{{"indices", tensor("uint2", {2, 2}, {0, 1, 2, 3})}, {"lut", tensor("fp32", {1, 1, 4, 1}, {1, 2, 3, 4})}};
    // Its vectors have two elements but no vector_axis is given, so this set is already a fault as
    // it stands. Other cases add a faulty axis to it.
    const Params vectorLut = replaced(lut, "lut", tensor("fp32", {1, 1, 4, 2}, sequence(8, 0, 1)));
    // 5 is 0b101 and sets elements 0 and 2 of three, matching the two values. The variant with 13,
    // 0b1101, also sets bit 3, just past the last element.
    const Params packedSparse{{"mask", tensor("uint8", {1}, {5})}, {"nonzero_data", tensor("fp32", {2}, {1, 2})},
                              {"shape", tensor("uint32", {1}, {3})}};
    const Params sparse{{"mask", tensor("uint1", {2, 2}, {1, 0, 0, 1})}, {"nonzero_data", tensor("fp32", {2}, {1, 2})}};
    const Params lutSparse{{"indices_mask", tensor("uint1", {2, 2}, {1, 0, 1, 1})},
                           {"indices_nonzero_data", tensor("uint1", {3}, {0, 1, 1})}, {"lut", tensor("fp32", {1, 1, 2, 1}, {1, 2})}};
    // Three mask bits are set for three values, and scale and offset have one entry per row.
    const Params shiftSparse{{"data_mask", tensor("uint1", {2, 2}, {1, 1, 0, 1})}, {"nonzero_data", tensor("int8", {3}, {1, 2, 3})},
                             {"scale", tensor("fp32", {2, 1}, {1, 2})}, {"offset", tensor("int8", {2, 1}, {0, 1})}};
    const Params cast{{"source_val", tensor("fp16", {2}, {1, 2})}, {"output_dtype", text("fp32")}};

    struct Fault {
        Dialect dialect;
        const char* op;
        Params params;
        // Only part of the error text has to match, so a case may give just the beginning of a
        // message.
        const char* message;
    };
    const auto A = Dialect::attributes, B = Dialect::arguments;
    // Where the scale changes its shape, some cases drop the offset as well, because its shape
    // would otherwise disagree with the scale's and add a second fault. The shape with three
    // dimensions of 2147483647 asks for nearly 2 to the power 93 elements, more than 64 bits can
    // count.
    const std::vector<Fault> faults{
        {A, "constexpr_affine_dequantize", replaced(affine, "quantized_data", tensor("int16", {2, 2}, {1, 2, 3, 4})),
         "quantized_data is int16; it must be uint8 or int8."},
        {A, "constexpr_affine_dequantize", replaced(affine, "zero_point", tensor("fp16", {2}, {0, 0})),
         "zero_point is fp16; it must be uint8, int8 or fp32."},
        {A, "constexpr_affine_dequantize", replaced(affine, "scale", tensor("fp32", {2, 1}, {1, 1})),
         "scale must be a scalar or a vector, not of shape [2, 1]."},
        {A, "constexpr_affine_dequantize", replaced(affine, "zero_point", tensor("int8", {3}, {0, 0, 0})),
         "zero_point holds 3 values; axis 0 of quantized_data has 2."},
        {A, "constexpr_affine_dequantize", replaced(affine, "axis", scalar("int32", 2)), "axis 2 is outside a tensor of rank 2."},
        {A, "constexpr_affine_dequantize", replaced(affine, "axis", tensor("int32", {1}, {0})), "axis must be a scalar"},
        {B, "constexpr_blockwise_shift_scale", replaced(blockwise, "scale", tensor("fp32", {2}, {1, 2})),
         "data has rank 2 and scale rank 1; they must be equal."},
        {B, "constexpr_blockwise_shift_scale", replaced(replaced(blockwise, "scale", tensor("fp32", {3, 1}, {1, 2, 3})), "offset", {}),
         "axis 0 of data has 4 elements, not a multiple of scale's 3."},
        {B, "constexpr_blockwise_shift_scale", replaced(replaced(blockwise, "scale", tensor("fp32", {0, 1}, {})), "offset", {}),
         "axis 0 of data has 4 elements, not a multiple of scale's 0."},
        {B, "constexpr_blockwise_shift_scale", replaced(blockwise, "offset", tensor("int8", {2, 2}, {0, 0, 0, 0})),
         "offset has shape [2, 2], scale [2, 1]; they must be equal."},
        {B, "constexpr_blockwise_shift_scale", replaced(blockwise, "offset", tensor("uint8", {2, 1}, {0, 1})),
         "offset is uint8; an integer offset must have the type of data, int8."},
        {B, "constexpr_blockwise_shift_scale", replaced(blockwise, "scale", tensor("int8", {2, 1}, {1, 2})),
         "scale is int8; it must be fp16 or fp32."},
        {B, "constexpr_blockwise_shift_scale", {{"data", scalar("int8", 1)}, {"scale", scalar("fp32", 1)}},
         "data must have at least one dimension."},
        {A, "constexpr_lut_to_dense", replaced(packedLut, "lut", tensor("fp32", {8}, sequence(8, 0, 1))),
         "lut has 8 entries; it must have 2, 4, 16, 64 or 256."},
        {A, "constexpr_lut_to_dense", replaced(packedLut, "indices", tensor("uint8", {2}, {228, 0})),
         "indices holds 2 bytes; 4 elements at 2 bits each take 1."},
        {A, "constexpr_lut_to_dense", replaced(packedLut, "indices", tensor("int8", {1}, {-28})), "indices is int8; it must be uint8."},
        {A, "constexpr_lut_to_dense", replaced(packedLut, "lut", tensor("int16", {4}, {1, 2, 3, 4})),
         "lut is int16; it must be int8, uint8, fp16 or fp32."},
        {A, "constexpr_lut_to_dense", replaced(packedLut, "shape", tensor("int32", {1}, {4})), "shape is int32; it must be uint32."},
        {A, "constexpr_lut_to_dense", replaced(packedLut, "shape", tensor("uint32", {3}, {2147483647, 2147483647, 2147483647})),
         "shape [2147483647, 2147483647, 2147483647] has more elements than memory can address."},
        {B, "constexpr_lut_to_dense", replaced(lut, "lut", tensor("fp32", {1, 4, 1}, {1, 2, 3, 4})),
         "lut has rank 3; indices of rank 2 need a lut of rank 4."},
        {B, "constexpr_lut_to_dense", replaced(lut, "lut", tensor("fp32", {3, 1, 4, 1}, sequence(12, 0, 1))),
         "axis 0 of indices has 2 elements, not a multiple of lut's 3."},
        {B, "constexpr_lut_to_dense", replaced(lut, "lut", tensor("fp32", {1, 1, 3, 1}, {1, 2, 3})),
         "lut has 3 palettes, which is not a power of two."},
        {B, "constexpr_lut_to_dense", replaced(lut, "lut", tensor("fp32", {1, 1, 8, 1}, sequence(8, 0, 1))),
         "lut has 8 palettes; indices of type uint2 address 4."},
        {B, "constexpr_lut_to_dense", replaced(lut, "indices", tensor("int8", {2, 2}, {0, 1, 2, 3})),
         "indices is int8; it must be uint1, uint2, uint3, uint4, uint6 or uint8."},
        {B, "constexpr_lut_to_dense", vectorLut, "vector_axis is missing; it is needed for the lut's vectors of 2 elements."},
        {B, "constexpr_lut_to_dense", replaced(vectorLut, "vector_axis", scalar("int32", 2)), "axis 2 is outside a tensor of rank 2."},
        {B, "constexpr_lut_to_dense", replaced(vectorLut, "vector_axis", scalar("fp32", 0)), "vector_axis is fp32; it must be int32."},
        {B, "constexpr_lut_to_dense", replaced(replaced(lut, "lut", tensor("fp32", {1, 1, 4, 0}, {})), "vector_axis", scalar("int32", 0)),
         "lut's vectors have no elements."},
        {A, "constexpr_sparse_to_dense", replaced(packedSparse, "nonzero_data", tensor("fp32", {3}, {1, 2, 3})),
         "mask sets 2 elements; nonzero_data holds 3 values."},
        {A, "constexpr_sparse_to_dense", replaced(packedSparse, "mask", tensor("uint8", {2}, {5, 0})),
         "mask holds 2 bytes; 3 elements at 1 bits each take 1."},
        {A, "constexpr_sparse_to_dense", replaced(packedSparse, "mask", tensor("uint8", {1}, {13})),
         "mask sets bits past the 3 elements of shape [3]."},
        {A, "constexpr_sparse_to_dense", replaced(packedSparse, "nonzero_data", tensor("int4", {2}, {1, 2})),
         "nonzero_data is int4; it must be int8, uint8, fp16 or fp32."},
        {B, "constexpr_sparse_to_dense", replaced(sparse, "mask", tensor("uint8", {2, 2}, {1, 0, 0, 1})), "mask is uint8; it must be uint1."},
        {B, "constexpr_sparse_to_dense", replaced(sparse, "mask", scalar("uint1", 1)), "mask must have at least one dimension."},
        {B, "constexpr_sparse_to_dense", replaced(sparse, "nonzero_data", tensor("fp32", {1}, {1})),
         "mask sets 2 elements; nonzero_data holds 1 values."},
        {B, "constexpr_sparse_to_dense", replaced(sparse, "nonzero_data", tensor("fp32", {2, 1}, {1, 2})),
         "nonzero_data must have rank 1, not shape [2, 1]."},
        {B, "constexpr_lut_to_sparse", replaced(lutSparse, "indices_nonzero_data", tensor("uint1", {2}, {0, 1})),
         "indices_mask sets 3 elements; indices_nonzero_data holds 2 values."},
        {B, "constexpr_lut_to_sparse", replaced(lutSparse, "indices_nonzero_data", tensor("uint2", {3}, {0, 1, 1})),
         "lut has 2 palettes; indices of type uint2 address 4."},
        {B, "constexpr_lut_to_sparse", replaced(lutSparse, "lut", tensor("fp32", {1, 1, 2, 2}, {1, 2, 3, 4})), "vector_axis is missing"},
        {B, "constexpr_sparse_blockwise_shift_scale", replaced(shiftSparse, "nonzero_data", tensor("int8", {4}, {1, 2, 3, 4})),
         "data_mask sets 3 elements; nonzero_data holds 4 values."},
        {B, "constexpr_sparse_blockwise_shift_scale", replaced(replaced(shiftSparse, "scale", tensor("fp32", {3, 1}, {1, 2, 3})), "offset", {}),
         "axis 0 of data_mask has 2 elements, not a multiple of scale's 3."},
        {B, "constexpr_sparse_blockwise_shift_scale", replaced(shiftSparse, "data_mask", tensor("uint8", {2, 2}, {1, 1, 0, 1})),
         "data_mask is uint8; it must be uint1."},
        {A, "constexpr_cast", replaced(cast, "output_dtype", text("fp16")), "output_dtype is \"fp16\"; only fp32 is supported."},
        {B, "constexpr_cast", replaced(cast, "source_val", tensor("fp32", {2}, {1, 2})), "source_val is fp32; it must be fp16."},
    };
    for (const auto& f : faults) {
        // Each operation gets the same two declared outputs, whatever it really yields. The
        // expected messages are thus about the parameters, and they name w because it comes first.
        const std::string body = operation(f.dialect, "tensor<fp32, [4]> w, tensor<fp32, [4]> v", f.op, f.params);
        // The cases have no names, so the text of the operation identifies the one that failed.
        SCOPED_TRACE(body);
        try {
            // Parsing, compiling and running all happen in here, so the test doesn't fix the stage
            // at which a fault is found.
            run(f.dialect, body, "w");
            // Reached only if nothing was thrown. It records a failure without stopping, so the
            // remaining faults are still tried.
            ADD_FAILURE() << "loaded";
        } catch (const MLModelError& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(std::string(f.op) + " (w, model.mil line 5): "));
            EXPECT_THAT(error.what(), ::testing::HasSubstr(f.message));
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
