/*
 * Builds one small ML program per case, runs it under both opsets on the same 2 by 3 input, and
 * compares either the values that come out or the error that is raised. A case is a function that
 * adds operations to a builder and returns the name of the value to check; a shared wrapper
 * declares the input before it and the output after it. The failure tests build the same program a
 * second time as text, search that text for the faulty statement, and expect the error to name its
 * line. So a case must build the same program on every call.
 */
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;
using mlbundle::Output;
using testing::bothOpsets;

// Operations over x [2, 3] = 1..6, added to the builder; returns the name of the value to check.
using Body = std::function<std::string(BundleBuilder& b, const std::string& x)>;

testing::Description overX(const Body& body) {
    // The body is captured by copy, since the description is called after this function has
    // returned. The input is declared while the arguments are evaluated, so it precedes whatever
    // the body adds, and the output comes last.
    return [body](BundleBuilder& b) { b.output(body(b, b.input("x", DataType::float32, {2, 3}))); };
}

std::string programOf(const std::string& opset, const Body& body) {
    BundleBuilder b("main", opset);
    // Goes through the same wrapper as run, so that line numbers counted in this text can be
    // compared with those in error messages.
    overX(body)(b);
    return b.programText();
}

// The key, the element type and the shape must agree with the input that overX declares.
std::map<std::string, Tensor> xInput() { return {{"x", testing::floatTensor({2, 3}, {1, 2, 3, 4, 5, 6})}}; }

// Compiles the body in that opset's dialect and returns the value it names.
Tensor run(const std::string& opset, const Body& body) {
    // overX declares a single output, so the first entry is the value the body named, whatever
    // that name is.
    return testing::DescribedFunction(overX(body), opset).run(xInput()).begin()->second;
}

// The text's line (counted from 1) that holds `fragment`.
int lineOf(const std::string& text, const std::string& fragment) {
    const auto at = text.find(fragment);
    EXPECT_NE(at, std::string::npos) << fragment;
    // Newlines before the match, plus one: in "a\nb = 1" the fragment "b =" starts at offset 2,
    // after one newline, so its line is 2.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Inline literals in the builder's text form, for arguments.
std::string int32(const BundleBuilder& b, double value) { return b.dialect().literal(DataType::int32, {}, {value}); }
// A vector whose length is the number of values, so int32s(b, {0}) has shape [1] where int32(b, 0)
// is a scalar of shape []. Doubles hold all int32 values exactly, so nothing is lost on the way.
std::string int32s(const BundleBuilder& b, const std::vector<double>& values) {
    return b.dialect().literal(DataType::int32, {static_cast<std::int64_t>(values.size())}, values);
}
std::string fp32(const BundleBuilder& b, double value) { return b.dialect().literal(DataType::float32, {}, {value}); }
std::string fp32s(const BundleBuilder& b, const std::vector<double>& values) {
    return b.dialect().literal(DataType::float32, {static_cast<std::int64_t>(values.size())}, values);
}
std::string boolean(const BundleBuilder& b, bool value) { return b.dialect().literal(DataType::boolean, {}, {double(value)}); }
std::string text(const BundleBuilder& b, const std::string& value) { return b.dialect().text(value); }

constexpr auto F32 = DataType::float32;
constexpr auto I32 = DataType::int32;

// One program with its result worked out by hand. The name appears only in the trace of a failed
// check.
struct KernelCase {
    const char* name;
    Body body;
    Shape shape;
    // In row-major order, and as doubles whatever the element type of the result.
    std::vector<double> expected;
};

TEST(Kernels, ComputeHandCheckedResults) {
    const std::vector<KernelCase> cases{
        {"broadcast add", [](BundleBuilder& b, auto x) {
             // y of shape [3] is repeated for each row: 1+1, 2+0, 3-1, then 4+1, 5+0, 6-1.
             return b.op("add", {{"x", x}, {"y", b.constant("y", F32, {3}, {1, 0, -1})}}, {"out", F32, {2, 3}});
         }, {2, 3}, {2, 2, 2, 5, 5, 5}},
        {"real_div by scalar", [](BundleBuilder& b, auto x) {
             return b.op("real_div", {{"x", x}, {"y", b.real("y", 2.0)}}, {"out", F32, {2, 3}});
         }, {2, 3}, {0.5, 1, 1.5, 2, 2.5, 3}},
        {"transpose", [](BundleBuilder& b, auto x) {
             return b.op("transpose", {{"x", x}, {"perm", b.integers("p", {1, 0})}}, {"out", F32, {3, 2}});
         }, {3, 2}, {1, 4, 2, 5, 3, 6}},
        {"reduce_sum over axis 1", [](BundleBuilder& b, auto x) {
             return b.op("reduce_sum", {{"x", x}, {"axes", b.integers("a", {1})}}, {"out", F32, {2}});
         }, {2}, {6, 15}},
        {"reduce_argmax", [](BundleBuilder& b, auto x) {
             return b.op("reduce_argmax", {{"x", x}, {"axis", b.integer("a", 0)}}, {"out", I32, {3}});
         }, {3}, {1, 1, 1}},
        {"softmax rows sum to one", [](BundleBuilder& b, auto x) {
             // Summing the softmax over its own axis gives 1 for each row, so the check needs no
             // individual probabilities.
             auto s = b.op("softmax", {{"x", x}, {"axis", int32(b, -1)}}, {"s", F32, {2, 3}});
             return b.op("reduce_sum", {{"x", s}, {"axes", b.integers("a", {-1})}}, {"out", F32, {2}});
         }, {2}, {1, 1}},
        {"slice with stride", [](BundleBuilder& b, auto x) {
             // The end is exclusive and the stride of 2 keeps columns 0 and 2 of both rows.
             return b.op("slice_by_index", {{"x", x}, {"begin", b.integers("b", {0, 0})}, {"end", b.integers("e", {2, 3})},
                                            {"stride", b.integers("s", {1, 2})}}, {"out", F32, {2, 2}});
         }, {2, 2}, {1, 3, 4, 6}},
        {"concat on axis 0", [](BundleBuilder& b, auto x) {
             return b.op("concat", {{"values", std::vector<std::string>{x, x}}, {"axis", int32(b, 0)}}, {"out", F32, {4, 3}});
         }, {4, 3}, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}},
        {"split second part", [](BundleBuilder& b, auto x) {
             // The trailing [1] picks the name of the second part, columns 1 and 2; the first part
             // is computed but not checked.
             return b.op("split", {{"x", x}, {"split_sizes", int32s(b, {1, 2})}, {"axis", int32(b, 1)}},
                         std::vector<Output>{{"a", F32, {2, 1}}, {"out", F32, {2, 2}}})[1];
         }, {2, 2}, {2, 3, 5, 6}},
        {"gather rows", [](BundleBuilder& b, auto x) {
             // A negative index counts from the end: -2 on an axis of 2 is row 0, so the rows come
             // out swapped.
             return b.op("gather", {{"x", x}, {"indices", b.integers("i", {1, -2})}, {"axis", int32(b, 0)}}, {"out", F32, {2, 3}});
         }, {2, 3}, {4, 5, 6, 1, 2, 3}},
        {"matmul with its transpose", [](BundleBuilder& b, auto x) {
             // The dot products of the rows: 1+4+9 = 14, 4+10+18 = 32 and 16+25+36 = 77.
             return b.op("matmul", {{"x", x}, {"y", x}, {"transpose_y", boolean(b, true)}}, {"out", F32, {2, 2}});
         }, {2, 2}, {14, 32, 32, 77}},
        {"clip", [](BundleBuilder& b, auto x) {
             return b.op("clip", {{"x", x}, {"alpha", fp32(b, 2)}, {"beta", fp32(b, 4.5)}}, {"out", F32, {2, 3}});
         }, {2, 3}, {2, 2, 3, 4, 4.5, 4.5}},
        {"select by comparison", [](BundleBuilder& b, auto x) {
             // The comparison is strict, so the element equal to 3 takes the 0 from b.
             auto c = b.op("greater", {{"x", x}, {"y", fp32(b, 3)}}, {"c", DataType::boolean, {2, 3}});
             return b.op("select", {{"cond", c}, {"a", x}, {"b", fp32(b, 0)}}, {"out", F32, {2, 3}});
         }, {2, 3}, {0, 0, 0, 4, 5, 6}},
        {"cast to int32 then back", [](BundleBuilder& b, auto x) {
             auto i = b.op("cast", {{"x", x}, {"dtype", text(b, "int32")}}, {"i", I32, {2, 3}});
             return b.op("cast", {{"x", i}, {"dtype", text(b, "fp32")}}, {"out", F32, {2, 3}});
         }, {2, 3}, {1, 2, 3, 4, 5, 6}},
        {"layer_norm", [](BundleBuilder& b, auto x) {
             // Row 1, 2, 3 has mean 2 and variance 2/3 (divided by the count, not the count less
             // one), so its first element gives -1 / sqrt(2/3) = -1.2247449. An epsilon of 0 keeps
             // these figures exact.
             return b.op("layer_norm", {{"x", x}, {"axes", int32s(b, {1})}, {"epsilon", fp32(b, 0)}}, {"out", F32, {2, 3}});
         }, {2, 3}, {-1.2247449, 0, 1.2247449, -1.2247449, 0, 1.2247449}},
        {"batch_norm", [](BundleBuilder& b, auto x) {
             // Axis 1 is the channel axis, so each column has its own mean and variance: 4 in
             // column 0 gives (4 - 1) / sqrt(4) = 1.5.
             return b.op("batch_norm", {{"x", x}, {"mean", fp32s(b, {1, 2, 3})}, {"variance", fp32s(b, {4, 4, 4})},
                                        {"epsilon", fp32(b, 0)}}, {"out", F32, {2, 3}});
         }, {2, 3}, {0, 0, 0, 1.5, 1.5, 1.5}},
        {"topk values", [](BundleBuilder& b, auto x) {
             // No axis is given, so the default, the last one, applies, and each row gives its two
             // largest values, largest first.
             return b.op("topk", {{"x", x}, {"k", int32(b, 2)}},
                         std::vector<Output>{{"out", F32, {2, 2}}, {"idx", I32, {2, 2}}})[0];
         }, {2, 2}, {3, 2, 6, 5}},
        {"conv 1-D same padding", [](BundleBuilder& b, auto x) {
             // The rows of x become two channels of three steps, padded by one zero on each side.
             // The weight takes the step before from channel 0 and the step after from channel 1:
             // 0+5, 1+6, 2+0.
             auto e = b.op("expand_dims", {{"x", x}, {"axes", int32s(b, {0})}}, {"e", F32, {1, 2, 3}});
             auto w = b.constant("w", F32, {1, 2, 3}, {1, 0, 0, 0, 0, 1});
             return b.op("conv", {{"x", e}, {"weight", w}, {"pad_type", text(b, "same")}}, {"out", F32, {1, 1, 3}});
         }, {1, 1, 3}, {5, 7, 2}},
        {"conv 2-D grouped", [](BundleBuilder& b, auto x) {
             // With two groups each row meets only its own kernel: 1+2 and 2+3 for the first, 4-5
             // and 5-6 for the second. The kernel is not flipped; flipping it would turn -1 into
             // 1.
             auto e = b.op("reshape", {{"x", x}, {"shape", int32s(b, {1, 2, 1, 3})}}, {"e", F32, {1, 2, 1, 3}});
             auto w = b.constant("w", F32, {2, 1, 1, 2}, {1, 1, 1, -1});
             return b.op("conv", {{"x", e}, {"weight", w}, {"groups", int32(b, 2)}}, {"out", F32, {1, 2, 1, 2}});
         }, {1, 2, 1, 2}, {3, 5, -1, -1}},
        {"int32 values stay exact", [](BundleBuilder& b, auto) {
             // 16777217 is 2^24 + 1, the first positive integer a 32-bit float cannot hold;
             // passing through one would give 16776216 plus 1000, that is 16777216, and fail the
             // check. The other value is the smallest int32.
             return b.op("identity", {{"x", int32s(b, {16777217, -2147483648.0})}}, {"out", I32, {2}});
         }, {2}, {16777217, -2147483648.0}},
        {"fp16 rounding", [](BundleBuilder& b, auto x) {
             // The product is stored as fp16, whose nearest value to 0.1 is 0.0999755859375. That
             // is about 2.4e-5 away from 0.1, more than the tolerance of 1e-5, so a product left
             // in fp32 would fail.
             auto h = b.op("mul", {{"x", x}, {"y", fp32(b, 0.1f)}}, {"h", DataType::float16, {2, 3}});
             return b.op("cast", {{"x", h}, {"dtype", text(b, "fp32")}}, {"out", F32, {2, 3}});
         }, {2, 3}, {0.0999755859375, 0.199951171875, 0.300048828125, 0.39990234375, 0.5, 0.60009765625}},
    };
    for (const auto& opset : bothOpsets()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(opset + " " + c.name);
            const Tensor out = run(opset, c.body);
            EXPECT_EQ(out.shape(), c.shape);
            const auto got = testing::elements(out);
            // Must hold before the loop indexes both lists; on a mismatch it ends the whole test,
            // later cases included.
            ASSERT_EQ(got.size(), c.expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5) << i;
        }
    }
}

TEST(Kernels, LstmStepMatchesTheGateEquations) {
    // One step, hidden 1, input 1: gates i, f, o, g with weights 1 on x, 0 on h, bias 0.
    const Body step = [](BundleBuilder& b, auto x) {
        auto s = b.op("reshape", {{"x", x}, {"shape", int32s(b, {6, 1, 1})}}, {"s", F32, {6, 1, 1}});
        auto one = b.op("slice_by_index", {{"x", s}, {"begin", int32s(b, {0, 0, 0})}, {"end", int32s(b, {1, 1, 1})}},
                        {"one", F32, {1, 1, 1}});
        auto literal = [&](Shape shape, std::vector<double> values) { return b.dialect().literal(F32, shape, values); };
        // The third output is the cell state after the step, so the output gate does not enter the
        // expected value.
        return b.op("lstm", {{"x", one}, {"initial_h", literal({1, 1}, {0})}, {"initial_c", literal({1, 1}, {0.5})},
                             {"weight_ih", literal({4, 1}, {1, 1, 1, 1})}, {"weight_hh", literal({4, 1}, {0, 0, 0, 0})}},
                    std::vector<Output>{{"y", F32, {1, 1, 1}}, {"h", F32, {1, 1}}, {"out", F32, {1, 1}}})[2];
    };
    // Each gate sees 1 * 1 + 0 * 0 + 0 = 1. The new cell is f * 0.5 + i * tanh(1), about 0.3655 +
    // 0.5568 = 0.9223.
    const double sigmoid = 1 / (1 + std::exp(-1.0));
    for (const auto& opset : bothOpsets()) {
        SCOPED_TRACE(opset);
        EXPECT_NEAR(run(opset, step).number(0), sigmoid * 0.5 + sigmoid * std::tanh(1.0), 1e-6);
    }
}

TEST(Kernels, ShapeAndArgumentFaultsNameTheOperation) {
    // Each body with a fragment of the message it must cause. The faulty operation has to name its
    // result "out", because the line expected in the message is found by that name.
    const std::vector<std::pair<Body, std::string>> cases{
        {[](BundleBuilder& b, auto x) { return b.op("add", {{"x", x}, {"y", fp32s(b, {1, 2})}}, {"out", F32, {2, 3}}); },
         "do not broadcast"},
        {[](BundleBuilder& b, auto x) { return b.op("matmul", {{"x", x}, {"y", x}}, {"out", F32, {2, 2}}); }, "do not multiply"},
        {[](BundleBuilder& b, auto x) { return b.op("relu", {{"x", x}}, {"out", F32, {3, 3}}); }, "the program declares"},
        {[](BundleBuilder& b, auto x) {
             return b.op("gather", {{"x", x}, {"indices", int32s(b, {7})}, {"axis", int32(b, 1)}}, {"out", F32, {2, 3}});
         }, "index 7"},
        {[](BundleBuilder& b, auto x) { return b.op("softmax", {{"x", x}, {"axis", int32(b, 4)}}, {"out", F32, {2, 3}}); }, "axis 4"},
        {[](BundleBuilder& b, auto x) { return b.op("read_state", {{"input", x}}, {"out", F32, {2, 3}}); }, "without a state"},
        // Converting these to integers would be undefined; the division by a zero stride a crash.
        {[](BundleBuilder& b, auto x) { return b.op("softmax", {{"x", x}, {"axis", fp32(b, NAN)}}, {"out", F32, {2, 3}}); },
         "not an int32 value"},
        {[](BundleBuilder& b, auto x) { return b.op("softmax", {{"x", x}, {"axis", fp32(b, 1e30)}}, {"out", F32, {2, 3}}); },
         "not an int32 value"},
        {[](BundleBuilder& b, auto x) { return b.op("add", {{"x", x}, {"y", int32s(b, {4294967296.0})}}, {"out", F32, {2, 3}}); },
         "does not fit int32"},
        {[](BundleBuilder& b, auto x) {
             // The three large factors multiply to about 2^93, past 64 bits, so their product
             // cannot be formed first and checked afterwards.
             return b.op("reshape", {{"x", x}, {"shape", int32s(b, {-1, 2147483647, 2147483647, 2147483647})}}, {"out", F32, {6}});
         }, "is too large"},
        {[](BundleBuilder& b, auto x) {
             auto e = b.op("expand_dims", {{"x", x}, {"axes", int32s(b, {0})}}, {"e", F32, {1, 2, 3}});
             return b.op("conv", {{"x", e}, {"weight", b.dialect().literal(F32, {1, 2, 1}, {1, 1})}, {"strides", int32s(b, {0})},
                                  {"pad_type", text(b, "same")}}, {"out", F32, {1, 1, 3}});
         }, "strides and dilations must be positive"},
        // An empty axis splits into any number of parts: the count must match the outputs
        // before it sizes anything.
        {[](BundleBuilder& b, auto x) {
             auto e = b.op("slice_by_index", {{"x", x}, {"begin", int32s(b, {0, 0})}, {"end", int32s(b, {0, 3})}}, {"e", F32, {0, 3}});
             return b.op("split", {{"x", e}, {"num_splits", int32(b, 2147483647)}, {"axis", int32(b, 0)}}, {"out", F32, {0, 3}});
         }, "num_splits is 2147483647, the program declares 1 outputs"},
    };
    for (const auto& opset : bothOpsets()) {
        for (const auto& [body, message] : cases) {
            // Rendered for each opset, as the text and thus the line of the fault may differ
            // between them.
            const std::string program = programOf(opset, body);
            SCOPED_TRACE(program);
            const auto failure = testing::failureIn(opset, overX(body), xInput());
            // Guards the dereferences below: a program that runs without error leaves no message
            // to look into.
            ASSERT_TRUE(failure) << "ran";
            EXPECT_THAT(*failure, ::testing::HasSubstr(message));
            EXPECT_THAT(*failure, ::testing::HasSubstr("line " + std::to_string(lineOf(program, " out = "))));
        }
    }
}

// An empty constant is cheap to write, but kernels loop over its non-empty axes: one whose other
// dimensions multiply past the tensor limit is refused at load, not left to hang a prediction.
TEST(Kernels, EmptyConstantWithHugeDimensionsIsRefusedAtLoad) {
    const Body hollow = [](BundleBuilder& b, auto) {
        // The zero makes the element count 0, while the other two dimensions multiply to 5 * 2^40.
        const Shape huge{1099511627776, 5, 0};
        auto empty = b.constant("hollow", F32, huge, {});
        // Five means and variances match axis 1, so the arguments agree with each other and the
        // constant's size is what gets refused.
        return b.op("batch_norm", {{"x", empty}, {"mean", fp32s(b, {0, 0, 0, 0, 0})}, {"variance", fp32s(b, {1, 1, 1, 1, 1})}},
                    {"out", F32, huge});
    };
    for (const auto& opset : bothOpsets()) {
        SCOPED_TRACE(opset);
        const std::string program = programOf(opset, hollow);
        try {
            run(opset, hollow);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here, and the test framework reports it as a failure.
            ADD_FAILURE() << "ran";
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::unsupported);
            // The line expected is that of the constant, not of the batch_norm that uses it.
            EXPECT_THAT(error.what(), ::testing::HasSubstr("line " + std::to_string(lineOf(program, " hollow = ")) +
                                                           ": the constant hollow asks for a tensor of shape "
                                                           "[1099511627776, 5, 0] (no elements"));
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
