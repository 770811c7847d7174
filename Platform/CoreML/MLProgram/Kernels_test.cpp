#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/ProgramParser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace coreml::mlprogram {
namespace {

Tensor floats(Shape shape, const std::vector<float>& values) {
    Tensor tensor = Tensor::zeros(DType::float32, std::move(shape));
    std::copy(values.begin(), values.end(), tensor.mutableFloats());
    return tensor;
}

// Runs `body` (statements over x [2, 3] = 1..6) and returns the value it names `out`.
Tensor run(const std::string& body) {
    const std::string text = "program(1.0)\n{\n func main<ios17>(tensor<fp32, [2, 3]> x) {\n" + body +
                             "\n } -> (out);\n}\n";
    const Program program = parseProgram(text);
    auto compiled = CompiledFunction::compile(program.functions.at(0), "/nonexistent");
    return compiled->run({{"x", floats({2, 3}, {1, 2, 3, 4, 5, 6})}}, nullptr).at("out");
}

std::vector<double> numbers(const Tensor& tensor) {
    std::vector<double> values;
    for (std::size_t i = 0; i < tensor.count(); ++i) values.push_back(tensor.number(i));
    return values;
}

struct KernelCase {
    const char* name;
    std::string body;
    Shape shape;
    std::vector<double> expected;
};

TEST(Kernels, ComputeHandCheckedResults) {
    const std::vector<KernelCase> cases{
        {"broadcast add", "tensor<fp32, [3]> y = const()[name = string(\"y\"), val = tensor<fp32, [3]>([0x1p+0, 0, -1])];\n"
                          "tensor<fp32, [2, 3]> out = add(x = x, y = y)[name = string(\"out\")];",
         {2, 3}, {2, 2, 2, 5, 5, 5}},
        {"real_div by scalar", "fp32 y = const()[name = string(\"y\"), val = fp32(2.0)];\n"
                               "tensor<fp32, [2, 3]> out = real_div(x = x, y = y)[name = string(\"out\")];",
         {2, 3}, {0.5, 1, 1.5, 2, 2.5, 3}},
        {"transpose", "tensor<int32, [2]> p = const()[name = string(\"p\"), val = tensor<int32, [2]>([1, 0])];\n"
                      "tensor<fp32, [3, 2]> out = transpose(x = x, perm = p)[name = string(\"out\")];",
         {3, 2}, {1, 4, 2, 5, 3, 6}},
        {"reduce_sum over axis 1", "tensor<int32, [1]> a = const()[name = string(\"a\"), val = tensor<int32, [1]>([1])];\n"
                                   "tensor<fp32, [2]> out = reduce_sum(x = x, axes = a)[name = string(\"out\")];",
         {2}, {6, 15}},
        {"reduce_argmax", "int32 a = const()[name = string(\"a\"), val = int32(0)];\n"
                          "tensor<int32, [3]> out = reduce_argmax(x = x, axis = a)[name = string(\"out\")];",
         {3}, {1, 1, 1}},
        {"softmax rows sum to one", "tensor<fp32, [2, 3]> s = softmax(x = x, axis = int32(-1))[name = string(\"s\")];\n"
                                    "tensor<int32, [1]> a = const()[name = string(\"a\"), val = tensor<int32, [1]>([-1])];\n"
                                    "tensor<fp32, [2]> out = reduce_sum(x = s, axes = a)[name = string(\"out\")];",
         {2}, {1, 1}},
        {"slice with stride", "tensor<int32, [2]> b = const()[name = string(\"b\"), val = tensor<int32, [2]>([0, 0])];\n"
                              "tensor<int32, [2]> e = const()[name = string(\"e\"), val = tensor<int32, [2]>([2, 3])];\n"
                              "tensor<int32, [2]> s = const()[name = string(\"s\"), val = tensor<int32, [2]>([1, 2])];\n"
                              "tensor<fp32, [2, 2]> out = slice_by_index(x = x, begin = b, end = e, stride = s)[name = string(\"out\")];",
         {2, 2}, {1, 3, 4, 6}},
        {"concat on axis 0", "tensor<fp32, [4, 3]> out = concat(values = (x, x), axis = int32(0))[name = string(\"out\")];",
         {4, 3}, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}},
        {"split second part", "tensor<fp32, [2, 1]> a, tensor<fp32, [2, 2]> out = split(x = x, split_sizes = tensor<int32, [2]>([1, 2]), axis = int32(1))[name = string(\"a\")];",
         {2, 2}, {2, 3, 5, 6}},
        {"gather rows", "tensor<int32, [2]> i = const()[name = string(\"i\"), val = tensor<int32, [2]>([1, -2])];\n"
                        "tensor<fp32, [2, 3]> out = gather(x = x, indices = i, axis = int32(0))[name = string(\"out\")];",
         {2, 3}, {4, 5, 6, 1, 2, 3}},
        {"matmul with its transpose", "tensor<fp32, [2, 2]> out = matmul(x = x, y = x, transpose_y = bool(true))[name = string(\"out\")];",
         {2, 2}, {14, 32, 32, 77}},
        {"clip", "tensor<fp32, [2, 3]> out = clip(x = x, alpha = fp32(2), beta = fp32(4.5))[name = string(\"out\")];",
         {2, 3}, {2, 2, 3, 4, 4.5, 4.5}},
        {"select by comparison", "tensor<bool, [2, 3]> c = greater(x = x, y = fp32(3))[name = string(\"c\")];\n"
                                 "tensor<fp32, [2, 3]> out = select(cond = c, a = x, b = fp32(0))[name = string(\"out\")];",
         {2, 3}, {0, 0, 0, 4, 5, 6}},
        {"cast to int32 then back", "tensor<int32, [2, 3]> i = cast(x = x, dtype = string(\"int32\"))[name = string(\"i\")];\n"
                                    "tensor<fp32, [2, 3]> out = cast(x = i, dtype = string(\"fp32\"))[name = string(\"out\")];",
         {2, 3}, {1, 2, 3, 4, 5, 6}},
        {"layer_norm", "tensor<fp32, [2, 3]> out = layer_norm(x = x, axes = tensor<int32, [1]>([1]), epsilon = fp32(0))[name = string(\"out\")];",
         {2, 3}, {-1.2247449, 0, 1.2247449, -1.2247449, 0, 1.2247449}},
        {"batch_norm", "tensor<fp32, [2, 3]> out = batch_norm(x = x, mean = tensor<fp32, [3]>([1, 2, 3]), variance = tensor<fp32, [3]>([4, 4, 4]), epsilon = fp32(0))[name = string(\"out\")];",
         {2, 3}, {0, 0, 0, 1.5, 1.5, 1.5}},
        {"topk values", "tensor<fp32, [2, 2]> out, tensor<int32, [2, 2]> idx = topk(x = x, k = int32(2))[name = string(\"out\")];",
         {2, 2}, {3, 2, 6, 5}},
        {"conv 1-D same padding", "tensor<fp32, [1, 2, 3]> e = expand_dims(x = x, axes = tensor<int32, [1]>([0]))[name = string(\"e\")];\n"
                                  "tensor<fp32, [1, 2, 3]> w = const()[name = string(\"w\"), val = tensor<fp32, [1, 2, 3]>([1, 0, 0, 0, 0, 1])];\n"
                                  "tensor<fp32, [1, 1, 3]> out = conv(x = e, weight = w, pad_type = string(\"same\"))[name = string(\"out\")];",
         {1, 1, 3}, {5, 7, 2}},
        {"conv 2-D grouped", "tensor<fp32, [1, 2, 1, 3]> e = reshape(x = x, shape = tensor<int32, [4]>([1, 2, 1, 3]))[name = string(\"e\")];\n"
                             "tensor<fp32, [2, 1, 1, 2]> w = const()[name = string(\"w\"), val = tensor<fp32, [2, 1, 1, 2]>([1, 1, 1, -1])];\n"
                             "tensor<fp32, [1, 2, 1, 2]> out = conv(x = e, weight = w, groups = int32(2))[name = string(\"out\")];",
         {1, 2, 1, 2}, {3, 5, -1, -1}},
        {"int32 values stay exact", "tensor<int32, [2]> out = identity(x = tensor<int32, [2]>([16777217, -2147483648]))[name = string(\"out\")];",
         {2}, {16777217, -2147483648.0}},
        {"fp16 rounding", "tensor<fp16, [2, 3]> h = mul(x = x, y = fp32(0x1.99999ap-4))[name = string(\"h\")];\n"
                          "tensor<fp32, [2, 3]> out = cast(x = h, dtype = string(\"fp32\"))[name = string(\"out\")];",
         {2, 3}, {0.0999755859375, 0.199951171875, 0.300048828125, 0.39990234375, 0.5, 0.60009765625}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tensor out = run(c.body);
        EXPECT_EQ(out.shape(), c.shape);
        const auto got = numbers(out);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5) << i;
    }
}

TEST(Kernels, LstmStepMatchesTheGateEquations) {
    // One step, hidden 1, input 1: gates i, f, o, g with weights 1 on x, 0 on h, bias 0.
    const Tensor out = run("tensor<fp32, [6, 1, 1]> s = reshape(x = x, shape = tensor<int32, [3]>([6, 1, 1]))[name = string(\"s\")];\n"
                               "tensor<fp32, [1, 1, 1]> one = slice_by_index(x = s, begin = tensor<int32, [3]>([0, 0, 0]), end = tensor<int32, [3]>([1, 1, 1]))[name = string(\"one\")];\n"
                               "tensor<fp32, [1, 1, 1]> y, tensor<fp32, [1, 1]> h, tensor<fp32, [1, 1]> out = lstm(x = one, initial_h = tensor<fp32, [1, 1]>([0]), initial_c = tensor<fp32, [1, 1]>([0.5]), weight_ih = tensor<fp32, [4, 1]>([1, 1, 1, 1]), weight_hh = tensor<fp32, [4, 1]>([0, 0, 0, 0]))[name = string(\"y\")];");
    const double sigmoid = 1 / (1 + std::exp(-1.0));
    EXPECT_NEAR(out.number(0), sigmoid * 0.5 + sigmoid * std::tanh(1.0), 1e-6);
}

TEST(Kernels, ShapeAndArgumentFaultsNameTheOperation) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"tensor<fp32, [2, 3]> out = add(x = x, y = tensor<fp32, [2]>([1, 2]))[name = string(\"out\")];", "do not broadcast"},
        {"tensor<fp32, [2, 2]> out = matmul(x = x, y = x)[name = string(\"out\")];", "do not multiply"},
        {"tensor<fp32, [3, 3]> out = relu(x = x)[name = string(\"out\")];", "the program declares"},
        {"tensor<fp32, [2, 3]> out = gather(x = x, indices = tensor<int32, [1]>([7]), axis = int32(1))[name = string(\"out\")];", "index 7"},
        {"tensor<fp32, [2, 3]> out = softmax(x = x, axis = int32(4))[name = string(\"out\")];", "axis 4"},
        {"tensor<fp32, [2, 3]> out = read_state(input = x)[name = string(\"out\")];", "without a state"},
        // Converting these to integers would be undefined; the division by a zero stride a crash.
        {"tensor<fp32, [2, 3]> out = softmax(x = x, axis = fp32(nan))[name = string(\"out\")];", "not an int32 value"},
        {"tensor<fp32, [2, 3]> out = softmax(x = x, axis = fp32(1e30))[name = string(\"out\")];", "not an int32 value"},
        {"tensor<fp32, [2, 3]> out = add(x = x, y = tensor<int32, [1]>([4294967296]))[name = string(\"out\")];", "does not fit int32"},
        {"tensor<fp32, [6]> out = reshape(x = x, shape = tensor<int32, [4]>([-1, 2147483647, 2147483647, 2147483647]))[name = string(\"out\")];", "is too large"},
        {"tensor<fp32, [1, 2, 3]> e = expand_dims(x = x, axes = tensor<int32, [1]>([0]))[name = string(\"e\")]; "
         "tensor<fp32, [1, 1, 3]> out = conv(x = e, weight = tensor<fp32, [1, 2, 1]>([1, 1]), strides = tensor<int32, [1]>([0]), pad_type = string(\"same\"))[name = string(\"out\")];",
         "strides and dilations must be positive"},
        // An empty axis splits into any number of parts: the count must match the outputs
        // before it sizes anything.
        {"tensor<fp32, [0, 3]> e = slice_by_index(x = x, begin = tensor<int32, [2]>([0, 0]), end = tensor<int32, [2]>([0, 3]))[name = string(\"e\")]; "
         "tensor<fp32, [0, 3]> out = split(x = e, num_splits = int32(2147483647), axis = int32(0))[name = string(\"out\")];",
         "num_splits is 2147483647, the program declares 1 outputs"},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body);
        try {
            run(body);
            ADD_FAILURE() << "ran";
        } catch (const MLModelError& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(message));
            EXPECT_THAT(error.what(), ::testing::HasSubstr("line 4"));
        }
    }
}

// An empty constant is cheap to write, but kernels loop over its non-empty axes: one whose other
// dimensions multiply past the tensor limit is refused at load, not left to hang a prediction.
TEST(Kernels, EmptyConstantWithHugeDimensionsIsRefusedAtLoad) {
    try {
        run("tensor<fp32, [1099511627776, 5, 0]> hollow = const()[name = string(\"hollow\"), val = tensor<fp32, [1099511627776, 5, 0]>([])];\n"
            "tensor<fp32, [1099511627776, 5, 0]> out = batch_norm(x = hollow, mean = tensor<fp32, [5]>([0, 0, 0, 0, 0]), variance = tensor<fp32, [5]>([1, 1, 1, 1, 1]))[name = string(\"out\")];");
        ADD_FAILURE() << "ran";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.errorCode(), MLModelError::Code::unsupported);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("line 4: the constant hollow asks for a tensor of shape [1099511627776, 5, 0] (no elements"));
    }
}

}  // namespace
}  // namespace coreml::mlprogram
