/*
 * Checks parseProgram() from the text it is given to the Program it returns or the error it
 * throws. Two long texts spell nearly the same function in two dialects, and one body of
 * expectations runs over both; the write_state operation is checked apart, as one text alone has
 * it. The other tests wrap a small piece in a short program: flexible shape sections, a second
 * function, or a faulty statement from a table. Two helpers find operations and constants by the
 * name of the value they make, so the checks do not depend on positions.
 */
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace coreml::mlprogram {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One program as the compiler writes it in each dialect: build information, a flexible input
// with its shape ranges, constants of every literal form, a weight, an ios17-style operation
// with its parameters in attributes, an operation of two outputs and one of none.
const char* kTypedProgram = R"(program(1.0)
[buildInfo = dict<tensor<string, []>, tensor<string, []>>({{"coremlc-component-MIL", "3304.5.2"}, {"coremltools-version", "8.0"}})]
{
    func main<ios17>(tensor<fp32, [1, ?]> x, tensor<int32, [2]> n) [FlexibleShapeInformation = tuple<tuple<tensor<string, []>, dict<tensor<string, []>, tensor<int32, [?]>>>, tuple<tensor<string, []>, dict<tensor<string, []>, list<tensor<int32, [2]>, ?>>>>((("DefaultShapes", {{"x", [1, 3]}}), ("RangeDims", {{"x", [[1, 1], [1, 32]]}})))] {
            tensor<string, []> pad = const()[name = tensor<string, []>("pad"), val = tensor<string, []>("valid")];
            tensor<int32, []> axis = const()[name = tensor<string, []>("axis"), val = tensor<int32, []>(-1)];
            tensor<bool, []> keep = const()[name = tensor<string, []>("keep"), val = tensor<bool, []>(true)];
            tensor<fp16, []> half = const()[name = tensor<string, []>("half"), val = tensor<fp16, []>(0x1.8p-1)];
            tensor<fp32, [2, 2]> grid = const()[name = tensor<string, []>("grid"), val = tensor<fp32, [2, 2]>([[1.5, -2.0e1], [0x1p+2, inf]])];
            tensor<fp16, [4, 8]> w = const()[name = tensor<string, []>("w"), val = tensor<fp16, [4, 8]>(BLOBFILE(path = tensor<string, []>("@model_path/weights/weight.bin"), offset = tensor<uint64, []>(18446744073709551615)))];
            tensor<fp16, [2, 2]> q = constexpr_affine_dequantize()[axis = tensor<int32, []>(0), name = tensor<string, []>("q"), quantized_data = tensor<int8, [2, 2]>([[-128, 127], [0, 1]]), scale = tensor<fp16, [2]>([0x1p-7, 0x1p-1]), zero_point = tensor<int8, [2]>([0, 1])];
            tensor<fp32, [1, ?]> a, tensor<fp32, [1, ?]> b = split(x = x, num_splits = tensor<int32, []>(2), axis = axis)[name = tensor<string, []>("split")];
            tensor<fp32, [1, ?]> out = concat(values = (b, a), axis = axis, interleave = tensor<bool, []>(false))[name = tensor<string, []>("out")];
    } -> (out);
}
)";

// Uses the bare spellings, such as `int32` for `tensor<int32, []>` and `string("x")` for
// `tensor<string, []>("x")`. It also differs from the text above in its version, its operation set
// and the added write_state line. A line check below counts from the start of this text, so adding
// or removing a line before write_state changes the expected number.
const char* kBareProgram = R"(program(1.3)
[buildInfo = dict<string, string>({{"coremlc-component-MIL", "3304.5.2"}, {"coremltools-version", "8.0"}})]
{
    func main<ios18>(tensor<fp32, [1, ?]> x, tensor<int32, [2]> n) [FlexibleShapeInformation = tuple<tuple<string, dict<string, tensor<int32, [?]>>>, tuple<string, dict<string, list<tensor<int32, [2]>, ?>>>>((("DefaultShapes", {{"x", [1, 3]}}), ("RangeDims", {{"x", [[1, 1], [1, 32]]}})))] {
            string pad = const()[name = string("pad"), val = string("valid")];
            int32 axis = const()[name = string("axis"), val = int32(-1)];
            bool keep = const()[name = string("keep"), val = bool(true)];
            fp16 half = const()[name = string("half"), val = fp16(0x1.8p-1)];
            tensor<fp32, [2, 2]> grid = const()[name = string("grid"), val = tensor<fp32, [2, 2]>([[1.5, -2.0e1], [0x1p+2, inf]])];
            tensor<fp16, [4, 8]> w = const()[name = string("w"), val = tensor<fp16, [4, 8]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(18446744073709551615)))];
            tensor<fp16, [2, 2]> q = constexpr_affine_dequantize()[axis = int32(0), name = string("q"), quantized_data = tensor<int8, [2, 2]>([[-128, 127], [0, 1]]), scale = tensor<fp16, [2]>([0x1p-7, 0x1p-1]), zero_point = tensor<int8, [2]>([0, 1])];
            tensor<fp32, [1, ?]> a, tensor<fp32, [1, ?]> b = split(x = x, num_splits = int32(2), axis = axis)[name = string("split")];
            write_state(data = a, input = n)[name = string("n_write_state")];
            tensor<fp32, [1, ?]> out = concat(values = (b, a), axis = axis, interleave = bool(false))[name = string("out")];
    } -> (out);
}
)";

// Searches all outputs of each operation, so `b` finds the split that makes both a and b. The
// reference points into `function`, so the Program that owns it must outlive the use. An unknown
// name throws, which GoogleTest reports as a failure of the calling test.
const Operation& operationMaking(const Function& function, const std::string& name) {
    for (const auto& operation : function.operations)
        for (const auto& output : operation.outputs)
            if (output.name == name) return operation;
    throw std::runtime_error("no operation makes " + name);
}

// Constants carry their value in the brackets after an empty argument list, so it is looked up
// among the attributes. at() throws when the operation has no `val`.
const Literal& constantOf(const Function& function, const std::string& name) {
    return operationMaking(function, name).attributes.at("val");
}

TEST(ProgramParser, BothDialectsReadToTheSameProgram) {
    for (const char* text : {kTypedProgram, kBareProgram}) {
        const Program program = parseProgram(text);
        // The version, 1.0 or 1.3, tells which of the two texts a failure belongs to.
        SCOPED_TRACE(program.version);
        EXPECT_EQ(program.buildInfo.at("coremltools-version"), "8.0");
        EXPECT_EQ(program.buildInfo.size(), 2u);
        // ASSERT ends the test here, before functions[0] could be read from an empty vector; the
        // count of inputs is guarded for the same reason.
        ASSERT_EQ(program.functions.size(), 1u);
        const Function& main = program.functions[0];
        ASSERT_EQ(main.inputs.size(), 2u);
        // The `?` is stored as kFlexibleDimension and has to come back as `?` in the text form.
        EXPECT_EQ(typeText(main.inputs[0].type), "tensor<fp32, [1, ?]>");
        EXPECT_EQ(main.flexibleShapes.defaults, (std::map<std::string, Shape>{{"x", {1, 3}}}));
        // One pair per dimension: the first is held at 1, the second may run from 1 to 32.
        EXPECT_THAT(main.flexibleShapes.ranges.at("x"), ElementsAre(std::pair<std::int64_t, std::int64_t>{1, 1},
                                                                    std::pair<std::int64_t, std::int64_t>{1, 32}));
        EXPECT_TRUE(main.flexibleShapes.enumerated.empty());

        EXPECT_THAT(constantOf(main, "pad").texts, ElementsAre("valid"));
        EXPECT_EQ(constantOf(main, "pad").type.kind, ValueType::Kind::string);
        EXPECT_THAT(constantOf(main, "axis").numbers, ElementsAre(-1));
        // The bare `int32` has the tensor form as its text too, since both spellings parse to the
        // same dtype and an empty shape.
        EXPECT_EQ(typeText(constantOf(main, "axis").type), "tensor<int32, []>");
        EXPECT_THAT(constantOf(main, "keep").numbers, ElementsAre(1));
        EXPECT_EQ(constantOf(main, "keep").type.dtype, DType::boolean);
        // 0x1.8p-1 is 1.5 times 2^-1, so 0.75.
        EXPECT_THAT(constantOf(main, "half").numbers, ElementsAre(0.75));
        EXPECT_EQ(constantOf(main, "half").type.dtype, DType::float16);
        // The two rows come out as one flat list: -2.0e1 is -20, and 0x1p+2 is 1 times 2^2, so 4.
        EXPECT_THAT(constantOf(main, "grid").numbers, ElementsAre(1.5, -20, 4, INFINITY));

        const Literal& weight = constantOf(main, "w");
        ASSERT_TRUE(weight.blob);
        EXPECT_EQ(weight.blob->path, "@model_path/weights/weight.bin");
        EXPECT_EQ(weight.blob->offset, 18446744073709551615ull);  // read exactly, not through a double

        // This operation has its parameters in the brackets after an empty argument list, so they
        // arrive as attributes.
        const Operation& quantized = operationMaking(main, "q");
        EXPECT_TRUE(quantized.arguments.empty());
        EXPECT_EQ(quantized.attributes.at("quantized_data").type.dtype, DType::int8);
        EXPECT_THAT(quantized.attributes.at("quantized_data").numbers, ElementsAre(-128, 127, 0, 1));
        // 0x1p-7 is 1/128 and 0x1p-1 is 1/2; both are exact in binary, so plain equality holds.
        EXPECT_THAT(quantized.attributes.at("scale").numbers, ElementsAre(1.0 / 128, 0.5));

        // Looking it up by b shows that the second of two outputs is kept and not only the first.
        const Operation& split = operationMaking(main, "b");
        ASSERT_EQ(split.outputs.size(), 2u);
        EXPECT_EQ(split.outputs[0].name, "a");
        // In `axis = axis` the right side refers to a value, so the item has a name; `int32(2)` is
        // written inline, so its item has a literal.
        EXPECT_EQ(split.arguments.at("axis").items.at(0).name, "axis");
        EXPECT_THAT(split.arguments.at("num_splits").items.at(0).literal->numbers, ElementsAre(2));

        const Operation& out = operationMaking(main, "out");
        EXPECT_TRUE(out.arguments.at("values").isTuple);
        EXPECT_EQ(out.arguments.at("values").items.size(), 2u);
        EXPECT_THAT(main.outputs, ElementsAre("out"));
    }
    // The Program needs a variable of its own: `bare` refers into its vector and would dangle if
    // the result were a temporary.
    const Program bareProgram = parseProgram(kBareProgram);
    const Function& bare = bareProgram.functions[0];
    const auto write = std::find_if(bare.operations.begin(), bare.operations.end(),
                                    [](const Operation& operation) { return operation.type == "write_state"; });
    // Ends the test if write_state was not found, since the lines after it dereference the
    // iterator.
    ASSERT_NE(write, bare.operations.end());
    EXPECT_TRUE(write->outputs.empty());
    EXPECT_EQ(write->arguments.at("data").items.at(0).name, "a");
    EXPECT_EQ(write->line, 13);
}

// Enumerated shapes list each entry's inputs; a section of a form not known here is passed over
// (metadata.json declares the same) instead of failing the program.
TEST(ProgramParser, FlexibleShapeSectionsAreReadOrPassedOver) {
    // Wraps the sections in a complete program. The declared tuple type stays the same whatever
    // sections are passed in, which works because the parser checks a compound type for form and
    // does not compare the content with it. The shapes are returned as a copy, since the Program
    // ends with the lambda.
    auto functionWith = [](const std::string& sections) {
        const Program program = parseProgram(
            "program(1.3)\n{\n    func main<ios18>(tensor<fp32, [1, ?]> x, tensor<fp32, [?]> y) "
            "[FlexibleShapeInformation = tuple<tuple<string, dict<string, tensor<int32, [?]>>>>((" + sections +
            "))] {\n            tensor<fp32, [1, ?]> z = relu(x = x)[name = string(\"z\")];\n    } -> (z);\n}\n");
        return program.functions.at(0).flexibleShapes;
    };
    // The set names a and b are not inputs and do not show up in the result: x gathers [1, 2] and
    // then [1, 6], y gathers [2] and then [6].
    const auto read = functionWith(R"(("DefaultShapes", {{"x", [1, 2]}, {"y", [2]}}), ("EnumeratedShapes", {{"a", {{"x", [1, 2]}, {"y", [2]}}}, {"b", {{"x", [1, 6]}, {"y", [6]}}}}))");
    EXPECT_EQ(read.defaults, (std::map<std::string, Shape>{{"x", {1, 2}}, {"y", {2}}}));
    EXPECT_EQ(read.enumerated, (std::map<std::string, std::vector<Shape>>{{"x", {{1, 2}, {1, 6}}}, {"y", {{2}, {6}}}}));
    // Both of the later sections lack one level of nesting. Under EnumeratedShapes the number 1
    // stands where a pair of input and shape is needed, and under RangeDims where a [lower, upper]
    // pair is needed. Each refused section leaves its own map empty, and the defaults read before
    // them stay.
    const auto passedOver = functionWith(R"(("DefaultShapes", {{"x", [1, 2]}}), ("EnumeratedShapes", {{"x", [1, 2]}}), ("RangeDims", {{"x", [1, 2]}}))");
    EXPECT_EQ(passedOver.defaults.size(), 1u);
    EXPECT_TRUE(passedOver.enumerated.empty());
    EXPECT_TRUE(passedOver.ranges.empty());
}

TEST(ProgramParser, SeveralFunctionsKeepTheirOwnOperationSets) {
    // Both functions call their input x and their result y, which do not collide because each
    // Function keeps its own operations and names.
    const Program program = parseProgram(R"(program(1.3)
{
    func main<ios18>(tensor<fp32, [2]> x) {
            tensor<fp32, [2]> y = relu(x = x)[name = string("y")];
    } -> (y);
    func prefill<ios18>(tensor<fp32, [4]> x) {
            tensor<fp32, [4]> y = sigmoid(x = x)[name = string("y")];
    } -> (y);
})");
    ASSERT_EQ(program.functions.size(), 2u);
    // Guards the two dereferences that follow. A name that no function has gives null, not an
    // exception, as the last check shows.
    ASSERT_NE(program.function("prefill"), nullptr);
    EXPECT_EQ(program.function("prefill")->operations.at(0).type, "sigmoid");
    EXPECT_EQ(program.function("prefill")->opset, "ios18");
    EXPECT_EQ(program.function("decode"), nullptr);
}

TEST(ProgramParser, FaultsNameTheLineAndWhatWasExpected) {
    // `message` is a fragment searched for in the error text, so a case states only the part it is
    // about.
    struct Case {
        const char* name;
        std::string body;  // statements of a program(1.3) function
        MLModelError::Code code;
        const char* message;
    };
    // Parsing stops at the first fault, so bf16 fails as the output's element type before the cast
    // is read. `0x` is one number token but has no digits to convert. 6.4e1 equals 64 and is still
    // refused, as an offset must be written in whole digits. The 200 brackets and the 100 nested
    // tuples both pass the limit of 64 levels, one through values and the other through types.
    const std::vector<Case> cases{
        {"refused element type", "tensor<bf16, [2]> y = cast(x = x, dtype = string(\"bf16\"))[name = string(\"y\")];",
         MLModelError::Code::unsupported, "line 4: the element type bf16 is not supported"},
        {"fp8", "tensor<fp8e4m3fn, [2]> y = identity(x = x)[name = string(\"y\")];", MLModelError::Code::unsupported,
         "fp8e4m3fn"},
        {"unknown element type", "tensor<fp24, [2]> y = identity(x = x)[name = string(\"y\")];", MLModelError::Code::io,
         "line 4: expected an element type, found 'fp24'"},
        {"number out of range", "fp32 y = const()[name = string(\"y\"), val = fp32(1e999)];", MLModelError::Code::io,
         "line 4: expected a number, found '1e999'"},
        {"hex without digits", "fp32 y = const()[name = string(\"y\"), val = fp32(0x)];", MLModelError::Code::io,
         "expected a number"},
        {"offset not a whole number", "tensor<fp16, [2]> y = const()[name = string(\"y\"), val = tensor<fp16, [2]>(BLOBFILE(path = string(\"@model_path/w.bin\"), offset = uint64(6.4e1)))];",
         MLModelError::Code::io, "expected a BLOBFILE offset"},
        {"BLOBFILE without offset", "tensor<fp16, [2]> y = const()[name = string(\"y\"), val = tensor<fp16, [2]>(BLOBFILE(path = string(\"@model_path/w.bin\")))];",
         MLModelError::Code::io, "both a path and an offset"},
        {"BLOBFILE for a string", "string y = const()[name = string(\"y\"), val = string(BLOBFILE(path = string(\"a\"), offset = uint64(64)))];",
         MLModelError::Code::io, "a tensor type for a BLOBFILE"},
        {"dict as an output", "dict<string, string> y = identity(x = x)[name = string(\"y\")];", MLModelError::Code::io,
         "expected a tensor or string output"},
        {"deep nesting", "fp32 y = const()[name = string(\"y\"), val = tensor<fp32, [1]>(" + std::string(200, '[') + "1" +
                             std::string(200, ']') + ")];",
         MLModelError::Code::io, "shallower nesting"},
        {"deep compound type", "tensor<fp32, [2]> y = identity(x = x)[name = string(\"y\"), info = " +
                                   std::string([] { std::string t; for (int i = 0; i < 100; ++i) t += "tuple<"; return t; }()) +
                                   "int32" + std::string(100, '>') + "(1)];",
         MLModelError::Code::io, "shallower nesting"},
        {"statement without an operation", "tensor<fp32, [2]> y = ;", MLModelError::Code::io, "expected an operation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "program(1.3)\n{\n    func main<ios18>(tensor<fp32, [2]> x) {\n" + c.body + "\n    } -> (y);\n}\n";
        try {
            parseProgram(text);
            // Reached only if nothing was thrown; without it, a faulty statement that parsed would
            // count as a pass.
            ADD_FAILURE() << "parsed";
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.errorCode(), c.code);
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
