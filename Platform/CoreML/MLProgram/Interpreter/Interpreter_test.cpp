// What the interpreter makes of a parsed program: types it refuses, literal ranges, operations
// or arguments it does not have, each named with its line.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace coreml::mlprogram {
namespace {

using ::testing::HasSubstr;

MLModelError compileError(const std::string& function) {
    const Program program = parseProgram("program(1.3)\n{\n" + function + "\n}\n");
    try {
        auto compiled = CompiledFunction::compile(program.functions.at(0), "/nonexistent");
        Tensor x = Tensor::zeros(DType::float32, {2});
        compiled->run({{"x", x}}, nullptr);
    } catch (const MLModelError& error) {
        return error;
    }
    ADD_FAILURE() << "compiled and ran";
    return MLModelError(MLModelError::Code::generic, "");
}

TEST(Interpreter, OperationsAndArgumentsItLacksAreNamedWithTheirLine) {
    const auto unknown = compileError(
        "func main<ios18>(tensor<fp32, [2]> x) {\n tensor<fp32, [2]> y = relu(x = x)[name = string(\"y\")];\n"
        " tensor<fp32, [2]> z = hardswish_v9(x = y)[name = string(\"z\")];\n } -> (z);");
    EXPECT_EQ(unknown.errorCode(), MLModelError::Code::unsupported);
    EXPECT_THAT(unknown.what(), HasSubstr("\"hardswish_v9\" (model.mil line 5)"));

    const auto unhandled = compileError(
        "func main<ios18>(tensor<fp32, [2]> x) {\n"
        " tensor<fp32, [2]> y = relu(x = x, alpha = fp32(0.5))[name = string(\"y\")];\n } -> (y);");
    EXPECT_THAT(unhandled.what(), HasSubstr("relu (y, model.mil line 4): does not handle the argument alpha."));

    // A floating computation declared to make integers.
    const auto integerResult = compileError(
        "func main<ios18>(tensor<fp32, [2]> x) {\n"
        " tensor<fp32, [2, 1]> c = reshape(x = x, shape = tensor<int32, [2]>([2, 1]))[name = string(\"c\")];\n"
        " tensor<int32, [2, 2]> y = matmul(x = c, y = c, transpose_y = bool(true))[name = string(\"y\")];\n } -> (y);");
    EXPECT_THAT(integerResult.what(), HasSubstr("matmul (y, model.mil line 5): makes a fp32 value"));
}

// Values of fp64 are never computed with: a program declaring one is refused by name at load,
// wherever the type stands.
TEST(Interpreter, Fp64ValuesAreRefusedByNameAtLoad) {
    const std::vector<std::pair<const char*, std::string>> cases{
        {"input", "func main<ios18>(tensor<fp64, [2]> x) {\n tensor<fp64, [2]> y = relu(x = x)[name = string(\"y\")];\n } -> (y);"},
        {"constant", "func main<ios18>(tensor<fp32, [2]> x) {\n fp64 c = const()[name = string(\"c\"), val = fp64(1.5)];\n"
                     " tensor<fp32, [2]> y = relu(x = x)[name = string(\"y\")];\n } -> (y);"},
        {"result", "func main<ios18>(tensor<fp32, [2]> x) {\n tensor<fp64, [2]> y = cast(x = x, dtype = string(\"fp64\"))[name = string(\"y\")];\n } -> (y);"},
    };
    for (const auto& [name, function] : cases) {
        SCOPED_TRACE(name);
        const Program program = parseProgram("program(1.3)\n{\n" + function + "\n}\n");
        try {
            CompiledFunction::compile(program.functions.at(0), "/nonexistent");
            ADD_FAILURE() << "compiled";
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::unsupported);
            EXPECT_THAT(error.what(), HasSubstr("the element type fp64 is not supported"));
        }
    }
}

// Integer literals of every width hold just their type's values; wider ones than int32 are held as
// int32, so larger values are refused rather than wrapped.
TEST(Interpreter, IntegerLiteralsHoldTheirTypesValues) {
    struct Case {
        const char* literal;
        std::vector<double> held;  // empty: refused
    };
    const std::vector<Case> cases{
        {"tensor<int8, [2]>([-128, 127])", {-128, 127}}, {"tensor<int8, [1]>([128])", {}},
        {"tensor<uint8, [1]>([255])", {255}},         {"tensor<uint8, [1]>([-1])", {}},
        {"tensor<int4, [2]>([-8, 7])", {-8, 7}},       {"tensor<int4, [1]>([-9])", {}},
        {"tensor<uint4, [1]>([16])", {}},              {"tensor<uint1, [2]>([0, 1])", {0, 1}},
        {"tensor<uint6, [1]>([63])", {63}},            {"tensor<int16, [1]>([-32769])", {}},
        {"tensor<uint32, [1]>([2147483648])", {}},     {"tensor<int64, [2]>([-2147483648, 5])", {-2147483648.0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        const std::string literal = c.literal;
        const std::string type = literal.substr(0, literal.find('('));
        const std::string text = "program(1.3)\n{\n func main<ios18>(tensor<fp32, [2]> x) {\n " + type +
                                 " c = const()[name = string(\"c\"), val = " + literal + "];\n " + type +
                                 " out = identity(x = c)[name = string(\"out\")];\n } -> (out);\n}\n";
        const Program program = parseProgram(text);
        if (c.held.empty()) {
            EXPECT_THROW(CompiledFunction::compile(program.functions.at(0), "/nonexistent"), MLModelError);
            continue;
        }
        const auto compiled = CompiledFunction::compile(program.functions.at(0), "/nonexistent");
        Tensor x = Tensor::zeros(DType::float32, {2});
        const Tensor out = compiled->run({{"x", x}}, nullptr).at("out");
        std::vector<double> held;
        for (std::size_t i = 0; i < out.count(); ++i) held.push_back(out.number(i));
        EXPECT_EQ(held, c.held);
    }
}

// Steps whose arguments are all constants are computed once at load; what they compute, and how
// a failing one is reported, is as if every prediction ran them.
TEST(Interpreter, StepsOfConstantsAloneGiveWhatThePredictionWouldAndFailAtPrediction) {
    const Program folding = parseProgram(
        "program(1.3)\n{\n"
        "func main<ios18>(tensor<fp32, [3]> x) {\n"
        " tensor<fp32, [3]> r = range_1d(start = fp32(0), end = fp32(3), step = fp32(1))[name = string(\"r\")];\n"
        " tensor<fp32, [3]> s = sin(x = r)[name = string(\"s\")];\n"
        " tensor<fp32, [3]> y = add(x = x, y = s)[name = string(\"y\")];\n } -> (y, s);\n}\n");
    const auto function = CompiledFunction::compile(folding.functions.at(0), "/nonexistent");
    Tensor x = Tensor::zeros(DType::float32, {3});
    x.mutableFloats()[1] = 10;
    for (int run = 0; run < 2; ++run) {  // the folded table is read, never written over
        const auto outputs = function->run({{"x", x}}, nullptr);
        const float* y = outputs.at("y").floats();
        const float* s = outputs.at("s").floats();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], std::sin(double(i)), 1e-6) << i;
        EXPECT_NEAR(y[0], 0.0, 1e-6);
        EXPECT_NEAR(y[1], 10 + std::sin(1.0), 1e-5);
        EXPECT_NEAR(y[2], std::sin(2.0), 1e-6);
    }

    // A step of constants that cannot run still loads, and fails the prediction with its line.
    const std::string failing =
        "func main<ios18>(tensor<fp32, [2]> x) {\n"
        " tensor<fp32, [3]> c = reshape(x = tensor<fp32, [2]>([1, 2]), shape = tensor<int32, [1]>([3]))"
        "[name = string(\"c\")];\n"
        " tensor<fp32, [3]> y = add(x = c, y = fp32(1))[name = string(\"y\")];\n } -> (y);";
    const Program failingProgram = parseProgram("program(1.3)\n{\n" + failing + "\n}\n");
    EXPECT_NO_THROW(CompiledFunction::compile(failingProgram.functions.at(0), "/nonexistent"));
    EXPECT_THAT(compileError(failing).what(), HasSubstr("reshape (c, model.mil line 4)"));
}

}  // namespace
}  // namespace coreml::mlprogram
