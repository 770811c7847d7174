// A program declared at one fixed length runs shorter where each of its operations means the
// same at any length, with the values a program written for that length gives; one whose
// constants stand for positions along the length keeps its one shape.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace coreml::mlprogram {
namespace {

// `body` with every "T" in a shape spelt out as `frames` (and "P" as frames + 2).
std::shared_ptr<const CompiledFunction> compiled(const std::string& body, std::int64_t frames) {
    std::string text = std::regex_replace(body, std::regex("\\bT\\b"), std::to_string(frames));
    text = std::regex_replace(text, std::regex("\\bP\\b"), std::to_string(frames + 2));
    const Program program = parseProgram("program(1.3)\n{\n" + text + "\n}\n");
    return CompiledFunction::compile(program.functions.at(0), "/nonexistent");
}

Tensor frames(std::int64_t count, std::int64_t features = 6) {
    Tensor x = Tensor::zeros(DType::float32, {1, count, features});
    for (std::size_t k = 0; k < x.count(); ++k) x.mutableFloats()[k] = float((k * 7) % 11) / 4.0f - 1.0f;
    return x;
}

// Features [1, T, 6] through a linear, a layer norm over the features, a gate (elementwise steps
// the interpreter runs as one chain), a convolution along the frames (padded, as a Conformer's
// depthwise one), a softmax over the frames and reshapes that keep the frames on an axis of
// their own.
const char* const kLengthGeneric = R"(func main<ios18>(tensor<fp32, [1, T, 6]> x) {
 tensor<fp32, [1, T, 4]> h = linear(x = x, weight = tensor<fp32, [4, 6]>([0.5, -1, 0.25, 2, 0, 1, 1, 1, -0.5, 0, 0.75, -2, 0, 0.5, 1, -1, 2, 0.25, -0.25, 1, 0, 1, -1, 0.5]), bias = tensor<fp32, [4]>([0.1, -0.2, 0.3, 0]))[name = string("h")];
 tensor<fp32, [1, T, 4]> n = layer_norm(x = h, axes = tensor<int32, [1]>([-1]), epsilon = fp32(0.001))[name = string("n")];
 tensor<fp32, [1, T, 4]> g = mul(x = n, y = tensor<fp32, [4]>([1.5, -0.5, 2, 1]))[name = string("g")];
 tensor<fp32, [1, T, 4]> e = sigmoid(x = g)[name = string("e")];
 tensor<fp32, [1, T, 4]> m = mul(x = e, y = n)[name = string("m")];
 tensor<fp32, [1, T, 2, 2]> s = reshape(x = m, shape = tensor<int32, [4]>([1, -1, 2, 2]))[name = string("s")];
 tensor<fp32, [1, T, 4]> j = reshape(x = s, shape = tensor<int32, [3]>([1, -1, 4]))[name = string("j")];
 tensor<fp32, [1, 4, T]> c = transpose(x = j, perm = tensor<int32, [3]>([0, 2, 1]))[name = string("c")];
 tensor<fp32, [1, 4, T]> d = conv(x = c, weight = tensor<fp32, [4, 1, 3]>([1, 2, 1, 0, 1, -1, 0.5, 0.5, 0.5, -1, 0, 1]), strides = tensor<int32, [1]>([1]), pad_type = string("custom"), pad = tensor<int32, [2]>([1, 1]), dilations = tensor<int32, [1]>([1]), groups = int32(4))[name = string("d")];
 tensor<fp32, [1, 4, P]> p = pad(x = d, pad = tensor<int32, [2]>([1, 1]), mode = string("constant"), constant_val = fp32(0))[name = string("p")];
 tensor<fp32, [1, 4, P]> y = softmax(x = p, axis = int32(-1))[name = string("y")];
 } -> (y);)";

TEST(LengthAxis, AProgramOfLengthFreeOperationsRunsShorterAsOneWrittenForThatLength) {
    const auto program = compiled(kLengthGeneric, 5);
    ASSERT_TRUE(program->lengthAxis());
    EXPECT_EQ(program->lengthAxis()->input, "x");
    EXPECT_EQ(program->lengthAxis()->axis, 1u);
    EXPECT_EQ(program->lengthAxis()->shortest, 1);
    EXPECT_EQ(program->lengthAxis()->declared, 5);
    for (std::int64_t length : {1, 2, 4}) {
        SCOPED_TRACE(length);
        const Tensor shorter = program->run({{"x", frames(length)}}, nullptr).at("y");
        const Tensor written = compiled(kLengthGeneric, length)->run({{"x", frames(length)}}, nullptr).at("y");
        ASSERT_EQ(shorter.shape(), written.shape());
        EXPECT_EQ(std::vector<float>(shorter.floats(), shorter.floats() + shorter.count()),
                  std::vector<float>(written.floats(), written.floats() + written.count()));
    }
    // Longer than declared, or another axis, stays refused.
    for (const Shape& shape : {Shape{1, 6, 6}, Shape{1, 0, 6}, Shape{1, 5, 5}}) {
        try {
            program->run({{"x", Tensor::zeros(DType::float32, shape)}}, nullptr);
            ADD_FAILURE() << "ran at " << shapeText(shape);
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::featureType);
        }
    }
}

// Two linears of one input by int8 weights, which the interpreter runs as one step, keep their
// meaning at every length.
TEST(LengthAxis, LinearsJoinedAsOneStepRunAtEveryLength) {
    std::string body = "func main<ios18>(tensor<fp32, [1, T, 32]> x) {\n";
    for (const char* name : {"wq", "wk"}) {
        std::string data, scale;
        for (int i = 0; i < 16 * 32; ++i) data += (i ? ", " : "") + std::to_string((i * 37 + name[1]) % 255 - 127);
        for (int r = 0; r < 16; ++r) scale += (r ? ", " : "") + std::to_string(0.01 + 0.001 * r);
        body += std::string(" tensor<fp32, [16, 32]> ") + name + " = constexpr_blockwise_shift_scale(data = tensor<int8, [16, 32]>([" + data +
                "]), scale = tensor<fp32, [16, 1]>([" + scale + "]))[name = string(\"" + name + "\")];\n";
    }
    body += R"( tensor<fp32, [1, T, 16]> q = linear(x = x, weight = wq)[name = string("q")];
 tensor<fp32, [1, T, 16]> k = linear(x = x, weight = wk)[name = string("k")];
 tensor<fp32, [1, T, 16]> y = mul(x = q, y = k)[name = string("y")];
 } -> (y);)";
    const auto program = compiled(body, 6);
    ASSERT_TRUE(program->lengthAxis());
    EXPECT_EQ(program->lengthAxis()->shortest, 1);
    for (std::int64_t length : {1, 3}) {
        SCOPED_TRACE(length);
        const Tensor shorter = program->run({{"x", frames(length, 32)}}, nullptr).at("y");
        const Tensor written = compiled(body, length)->run({{"x", frames(length, 32)}}, nullptr).at("y");
        ASSERT_EQ(shorter.shape(), written.shape());
        EXPECT_EQ(std::vector<float>(shorter.floats(), shorter.floats() + shorter.count()),
                  std::vector<float>(written.floats(), written.floats() + written.count()));
    }
}

// Sizes and positions the program reads off its values' shapes are its own at every length: a
// slice from the second frame to the end the shape gives, a convolution of stride 2 (whose
// output is as long at the declared 7 frames as at 6, so only a shorter length shows the input
// matters) and a reshape folding its frames into a size computed from its shape. Q is T - 1
// and H the strided frames, ⌊(T - 2) / 2⌋ + 1.
TEST(LengthAxis, SizesComputedFromShapesAreTheProgramsOwnAtEveryLength) {
    const char* const body = R"(func main<ios18>(tensor<fp32, [1, T, 6]> x) {
 tensor<int32, [3]> size = shape(x = x)[name = string("size")];
 tensor<fp32, [1, Q, 6]> rest = slice_by_index(x = x, begin = tensor<int32, [3]>([0, 1, 0]), end = size)[name = string("rest")];
 tensor<fp32, [1, 6, Q]> c = transpose(x = rest, perm = tensor<int32, [3]>([0, 2, 1]))[name = string("c")];
 tensor<fp32, [1, 6, H]> d = conv(x = c, weight = tensor<fp32, [6, 1, 3]>([1, 2, 1, 0, 1, -1, 0.5, 0.5, 0.5, -1, 0, 1, 1, 1, 1, 2, 0, -2]), strides = tensor<int32, [1]>([2]), pad_type = string("custom"), pad = tensor<int32, [2]>([1, 1]), dilations = tensor<int32, [1]>([1]), groups = int32(6))[name = string("d")];
 tensor<int32, [3]> made = shape(x = d)[name = string("made")];
 tensor<int32, [1]> strided = slice_by_index(x = made, begin = tensor<int32, [1]>([2]), end = tensor<int32, [1]>([3]))[name = string("strided")];
 tensor<int32, [1]> folded = mul(x = strided, y = int32(6))[name = string("folded")];
 tensor<int32, [1]> lead = const()[name = string("lead"), val = tensor<int32, [1]>([1])];
 tensor<int32, [2]> target = concat(values = (lead, folded), axis = int32(0), interleave = bool(false))[name = string("target")];
 tensor<fp32, [1, R]> y = reshape(x = d, shape = target)[name = string("y")];
 } -> (y);)";
    const auto at = [&](std::int64_t count) {
        const std::int64_t strided = (count - 2) / 2 + 1;
        std::string text = std::regex_replace(body, std::regex("\\bQ\\b"), std::to_string(count - 1));
        text = std::regex_replace(text, std::regex("\\bH\\b"), std::to_string(strided));
        text = std::regex_replace(text, std::regex("\\bR\\b"), std::to_string(6 * strided));
        return compiled(text, count);
    };
    const auto program = at(7);
    ASSERT_TRUE(program->lengthAxis());
    EXPECT_EQ(program->lengthAxis()->shortest, 2);
    for (std::int64_t length : {2, 3, 6}) {
        SCOPED_TRACE(length);
        const Tensor shorter = program->run({{"x", frames(length)}}, nullptr).at("y");
        const Tensor written = at(length)->run({{"x", frames(length)}}, nullptr).at("y");
        ASSERT_EQ(shorter.shape(), written.shape());
        EXPECT_EQ(std::vector<float>(shorter.floats(), shorter.floats() + shorter.count()),
                  std::vector<float>(written.floats(), written.floats() + written.count()));
    }
}

// Attention's relative shift as programs write it, its shapes read off the scores': position
// scores of 2T − 1 places a row (here the content scores and their columns after the first),
// padded one place before, folded into rows of T, the first dropped, unfolded, the first T
// columns kept and added to the content scores before the softmax, which reads the shifted
// scores in place. Q is T − 1, W 2T − 1, D 2T.
TEST(LengthAxis, ShiftedPositionScoresReadInTheSoftmaxRunAtEveryLength) {
    const char* const body = R"(func main<ios18>(tensor<fp32, [1, T, 4]> x) {
 tensor<fp32, [1, T, T]> content = matmul(x = x, y = x, transpose_x = bool(false), transpose_y = bool(true))[name = string("content")];
 tensor<int32, [3]> size = shape(x = content)[name = string("size")];
 tensor<fp32, [1, T, Q]> tail = slice_by_index(x = content, begin = tensor<int32, [3]>([0, 0, 1]), end = size)[name = string("tail")];
 tensor<fp32, [1, T, W]> position = concat(values = (content, tail), axis = int32(2), interleave = bool(false))[name = string("position")];
 tensor<fp32, [1, T, D]> padded = pad(x = position, pad = tensor<int32, [6]>([0, 0, 0, 0, 1, 0]), mode = string("constant"), constant_val = fp32(0))[name = string("padded")];
 tensor<int32, [1]> rows = slice_by_index(x = size, begin = tensor<int32, [1]>([1]), end = tensor<int32, [1]>([2]))[name = string("rows")];
 tensor<int32, [1]> columns = mul(x = rows, y = int32(2))[name = string("columns")];
 tensor<int32, [3]> positionSize = shape(x = position)[name = string("positionSize")];
 tensor<int32, [1]> width = slice_by_index(x = positionSize, begin = tensor<int32, [1]>([2]), end = tensor<int32, [1]>([3]))[name = string("width")];
 tensor<int32, [1]> lead = const()[name = string("lead"), val = tensor<int32, [1]>([1])];
 tensor<int32, [3]> foldedShape = concat(values = (lead, columns, rows), axis = int32(0), interleave = bool(false))[name = string("foldedShape")];
 tensor<fp32, [1, D, T]> folded = reshape(x = padded, shape = foldedShape)[name = string("folded")];
 tensor<fp32, [1, W, T]> dropped = slice_by_index(x = folded, begin = tensor<int32, [3]>([0, 1, 0]), end = foldedShape)[name = string("dropped")];
 tensor<int32, [3]> unfoldedShape = concat(values = (lead, rows, width), axis = int32(0), interleave = bool(false))[name = string("unfoldedShape")];
 tensor<fp32, [1, T, W]> unfolded = reshape(x = dropped, shape = unfoldedShape)[name = string("unfolded")];
 tensor<int32, [3]> keptEnd = concat(values = (lead, rows, rows), axis = int32(0), interleave = bool(false))[name = string("keptEnd")];
 tensor<fp32, [1, T, T]> kept = slice_by_index(x = unfolded, begin = tensor<int32, [3]>([0, 0, 0]), end = keptEnd)[name = string("kept")];
 tensor<fp32, [1, T, T]> sum = add(x = content, y = kept)[name = string("sum")];
 tensor<fp32, [1, T, T]> y = softmax(x = sum, axis = int32(-1))[name = string("y")];
 } -> (y);)";
    const auto at = [&](std::int64_t count) {
        std::string text = std::regex_replace(body, std::regex("\\bQ\\b"), std::to_string(count - 1));
        text = std::regex_replace(text, std::regex("\\bW\\b"), std::to_string(2 * count - 1));
        text = std::regex_replace(text, std::regex("\\bD\\b"), std::to_string(2 * count));
        return compiled(text, count);
    };
    const auto program = at(7);
    ASSERT_TRUE(program->lengthAxis());
    for (std::int64_t length : {2, 3, 6}) {
        SCOPED_TRACE(length);
        const Tensor shorter = program->run({{"x", frames(length, 4)}}, nullptr).at("y");
        const Tensor written = at(length)->run({{"x", frames(length, 4)}}, nullptr).at("y");
        ASSERT_EQ(shorter.shape(), written.shape());
        EXPECT_EQ(std::vector<float>(shorter.floats(), shorter.floats() + shorter.count()),
                  std::vector<float>(written.floats(), written.floats() + written.count()));
    }
}

// A band mask made from the frames' count (its shape read off x, filled, banded, scaled) depends on
// the length alone: the predictions at a length take the mask the first one made there, and
// every prediction still computes its scores from its own x. Lengths come back in turn, each
// prediction with other values, against programs written for the length.
TEST(LengthAxis, ValuesMadeFromShapesAloneServeEveryPredictionAtTheirLength) {
    const char* const body = R"(func main<ios18>(tensor<fp32, [1, T, 4]> x) {
 tensor<int32, [3]> size = shape(x = x)[name = string("size")];
 tensor<int32, [1]> rows = slice_by_index(x = size, begin = tensor<int32, [1]>([1]), end = tensor<int32, [1]>([2]))[name = string("rows")];
 tensor<int32, [2]> square = concat(values = (rows, rows), axis = int32(0), interleave = bool(false))[name = string("square")];
 tensor<fp32, [T, T]> ones = fill(shape = square, value = fp32(1))[name = string("ones")];
 tensor<fp32, [T, T]> band = band_part(x = ones, lower = int32(1), upper = int32(0))[name = string("band")];
 tensor<fp32, [T, T]> outside = sub(x = band, y = fp32(1))[name = string("outside")];
 tensor<fp32, [T, T]> bias = mul(x = outside, y = fp32(10000))[name = string("bias")];
 tensor<fp32, [1, T, T]> scores = matmul(x = x, y = x, transpose_x = bool(false), transpose_y = bool(true))[name = string("scores")];
 tensor<fp32, [1, T, T]> masked = add(x = scores, y = bias)[name = string("masked")];
 tensor<fp32, [1, T, T]> y = softmax(x = masked, axis = int32(-1))[name = string("y")];
 } -> (y);)";
    const auto program = compiled(body, 7);
    ASSERT_TRUE(program->lengthAxis());
    float scale = 1;
    for (std::int64_t length : {7, 3, 7, 6, 3, 6, 7}) {
        SCOPED_TRACE(length);
        Tensor x = frames(length, 4);
        for (std::size_t k = 0; k < x.count(); ++k) x.mutableFloats()[k] *= scale;
        scale += 0.5f;
        const Tensor shorter = program->run({{"x", x}}, nullptr).at("y");
        const Tensor written = compiled(body, length)->run({{"x", x}}, nullptr).at("y");
        ASSERT_EQ(shorter.shape(), written.shape());
        EXPECT_EQ(std::vector<float>(shorter.floats(), shorter.floats() + shorter.count()),
                  std::vector<float>(written.floats(), written.floats() + written.count()));
    }
}

// A reflection of one frame at each end needs two frames: the program is described down to two
// (a bias holds the features at their size).
TEST(LengthAxis, TheShortestLengthIsTheShortestEveryOperationTakes) {
    const auto program = compiled(
        "func main<ios18>(tensor<fp32, [1, T, 6]> x) {\n tensor<fp32, [1, T, 6]> b = add(x = x, y = tensor<fp32, [6]>([0, 1, 0, "
        "1, 0, 1]))[name = string(\"b\")];\n tensor<fp32, [1, P, 6]> y = pad(x = b, pad = tensor<int32, [6]>([0, 0, 1, 1, 0, "
        "0]), mode = string(\"reflect\"))[name = string(\"y\")];\n } -> (y);",
        4);
    ASSERT_TRUE(program->lengthAxis());
    EXPECT_EQ(program->lengthAxis()->shortest, 2);
    EXPECT_EQ(program->run({{"x", frames(2)}}, nullptr).at("y").shape(), (Shape{1, 4, 6}));
    EXPECT_THROW(program->run({{"x", frames(1)}}, nullptr), MLModelError);
}

// Each program below is fine at its own length, but one of its constants stands for a position
// or size along the frames, so at another number of frames it would compute something else (or
// fail). A bias over the features holds those at their size.
TEST(LengthAxis, ConstantsThatStandForTheLengthKeepTheDeclaredShape) {
    const struct {
        const char* label;
        std::string body;
        std::int64_t frames = 4;
    } cases[] = {
        {"a reshape folding the frames into a fixed size",
         " tensor<fp32, [1, 2, 12]> y = reshape(x = x, shape = tensor<int32, [3]>([1, 2, -1]))[name = string(\"y\")];\n } -> (y);"},
        {"a slice ending at a fixed frame",
         " tensor<fp32, [1, 3, 6]> y = slice_by_index(x = x, begin = tensor<int32, [3]>([0, 0, 0]), end = tensor<int32, [3]>([1, 3, 6]))[name = string(\"y\")];\n } -> (y);"},
        {"a mask of the declared frames",
         " tensor<fp32, [1, 4, 6]> y = add(x = x, y = tensor<fp32, [4, 1]>([0, 0, -1, -1]))[name = string(\"y\")];\n } -> (y);"},
        {"a mask of two frames, which one frame would be stretched to",
         " tensor<fp32, [1, 2, 6]> y = mul(x = x, y = tensor<fp32, [2, 1]>([1, 0]))[name = string(\"y\")];\n } -> (y);", 2},
        {"a gather of fixed frames",
         " tensor<fp32, [1, 2, 6]> y = gather(x = x, indices = tensor<int32, [2]>([0, 3]), axis = int32(1))[name = string(\"y\")];\n } -> (y);"},
        {"a fixed split of the frames",
         " tensor<fp32, [1, 1, 6]> a, tensor<fp32, [1, 3, 6]> b = split(x = x, split_sizes = tensor<int32, [2]>([1, 3]), axis = int32(1))[name = string(\"a\")];\n } -> (a, b);"},
    };
    for (const auto& [label, body, declared] : cases) {
        SCOPED_TRACE(label);
        const std::string frames = std::to_string(declared);
        const std::string head = "func main<ios18>(tensor<fp32, [1, " + frames + ", 6]> input) {\n tensor<fp32, [1, " + frames +
                                 ", 6]> x = add(x = input, y = tensor<fp32, [6]>([0, 1, 0, 1, 0, 1]))[name = string(\"x\")];\n";
        const Program program = parseProgram("program(1.3)\n{\n" + head + body + "\n}\n");
        const auto function = CompiledFunction::compile(program.functions.at(0), "/nonexistent");
        EXPECT_FALSE(function->lengthAxis());
        EXPECT_THROW(function->run({{"input", Tensor::zeros(DType::float32, {1, declared - 1, 6})}}, nullptr), MLModelError);
    }
}

}  // namespace
}  // namespace coreml::mlprogram
