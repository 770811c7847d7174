// The text mlbundle writes, in the two forms the compiler writes: program(1.0) for ios15 to
// ios17, program(1.3) for ios18. Expected texts are written out by hand from those forms.
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;

// The same calls in either operation set: constants of each kind, a weight, an operation with a
// scalar output and an inline literal, and the two compressed weights.
void addCommonStatements(BundleBuilder& b) {
    // Statements appear in the program in the order of these calls, so adding, removing or moving
    // one changes both expected texts below.
    auto x = b.input("x", DataType::float32, {1, 2});
    b.integer("a", 0);
    b.text("p", "valid");
    auto v = b.constant("v", DataType::float32, {2}, {1, 0});
    // A weight's values go to weight.bin and the text keeps only an offset: w at 64, q at 192 and,
    // in ios18, the indices of l at 320. Changing an earlier weight can move the later offsets.
    b.weight("w", DataType::float16, {2}, {0.5f, -2});
    auto y = b.op("add", {{"x", x}, {"y", v}}, {"y", DataType::float32, {1, 2}});
    // With keep_dims false and no axes the sum has shape {}, where the forms differ: tensor<fp32,
    // []> t in ios17, fp32 t in ios18. Only this result is an output, hence the closing -> (t).
    b.output(b.op("reduce_sum", {{"x", y}, {"keep_dims", b.dialect().literal(DataType::boolean, {}, {0})}},
                  {"t", DataType::float32, {}}));
    // Channel 0: scale fp16(1 / 127) = 0x1.02p-7; channel 1: fp16(0.25 / 127) = 0x1.02p-9.
    b.affineWeight("q", DataType::float16, {2, 2}, {1, -0.5f, 0, 0.25f}, 0);
    // Table [1, 3]; indices 0, 1, 1, 0 pack into the byte 0b0110.
    b.palettizedWeight("l", DataType::float32, {4}, {1, 3, 3, 1}, 1);
}

// In program(1.0) the compressed weights take their arguments in the brackets, sorted in with the
// name. The scale is a flat list of one value per channel, zero_point is written out, and the
// packed indices stand inline as the byte 6, so shape has to tell that only four of its bits
// count.
TEST(BundleDialects, Ios17WritesEveryScalarAndTextAsATypedTensor) {
    BundleBuilder b("main", "ios17");
    addCommonStatements(b);
    // The comparison is exact, down to the indentation and the final newline. A raw string ends at
    // the first closing parenthesis directly followed by a quote, so an expected text cannot
    // contain that pair.
    EXPECT_EQ(b.programText(), R"(program(1.0)
[buildInfo = dict<tensor<string, []>, tensor<string, []>>({{"generator", "mlbundle"}})]
{
    func main<ios17>(tensor<fp32, [1, 2]> x) {
        tensor<int32, []> a = const()[name = tensor<string, []>("a"), val = tensor<int32, []>(0)];
        tensor<string, []> p = const()[name = tensor<string, []>("p"), val = tensor<string, []>("valid")];
        tensor<fp32, [2]> v = const()[name = tensor<string, []>("v"), val = tensor<fp32, [2]>([0x1p+0, 0x0p+0])];
        tensor<fp16, [2]> w = const()[name = tensor<string, []>("w"), val = tensor<fp16, [2]>(BLOBFILE(path = tensor<string, []>("@model_path/weights/weight.bin"), offset = tensor<uint64, []>(64)))];
        tensor<fp32, [1, 2]> y = add(x = x, y = v)[name = tensor<string, []>("y")];
        tensor<fp32, []> t = reduce_sum(x = y, keep_dims = tensor<bool, []>(false))[name = tensor<string, []>("t")];
        tensor<fp16, [2, 2]> q = constexpr_affine_dequantize()[axis = tensor<int32, []>(0), name = tensor<string, []>("q"), quantized_data = tensor<int8, [2, 2]>(BLOBFILE(path = tensor<string, []>("@model_path/weights/weight.bin"), offset = tensor<uint64, []>(192))), scale = tensor<fp16, [2]>([0x1.02p-7, 0x1.02p-9]), zero_point = tensor<int8, [2]>([0, 0])];
        tensor<fp32, [4]> l = constexpr_lut_to_dense()[indices = tensor<uint8, [1]>([6]), lut = tensor<fp32, [2]>([0x1p+0, 0x1.8p+1]), name = tensor<string, []>("l"), shape = tensor<uint32, [1]>([4])];
    } -> (t);
}
)");
}

// In program(1.3) the compressed weights take their arguments in the parentheses and keep only the
// name in the brackets. The scale has the rank of the data, [2, 1] for an axis of 0, zero_point is
// absent, and the indices are four uint1 values in the weight file, with no shape argument.
TEST(BundleDialects, Ios18WritesBareScalarsAndTextsAndStateWrites) {
    BundleBuilder b("main", "ios18");
    auto s = b.state("s", DataType::float32, {1, 2});
    addCommonStatements(b);
    // One call gives two statements: write_state stores y under the derived name
    // s_new_write_state, then read_state yields the stored value as s_new.
    b.writeState(s, "y", "s_new");
    EXPECT_EQ(b.programText(), R"(program(1.3)
[buildInfo = dict<string, string>({{"generator", "mlbundle"}})]
{
    func main<ios18>(state<tensor<fp32, [1, 2]>> s, tensor<fp32, [1, 2]> x) {
        int32 a = const()[name = string("a"), val = int32(0)];
        string p = const()[name = string("p"), val = string("valid")];
        tensor<fp32, [2]> v = const()[name = string("v"), val = tensor<fp32, [2]>([0x1p+0, 0x0p+0])];
        tensor<fp16, [2]> w = const()[name = string("w"), val = tensor<fp16, [2]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(64)))];
        tensor<fp32, [1, 2]> y = add(x = x, y = v)[name = string("y")];
        fp32 t = reduce_sum(x = y, keep_dims = bool(false))[name = string("t")];
        tensor<fp16, [2, 2]> q = constexpr_blockwise_shift_scale(data = tensor<int8, [2, 2]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(192))), scale = tensor<fp16, [2, 1]>([0x1.02p-7, 0x1.02p-9]))[name = string("q")];
        tensor<fp32, [4]> l = constexpr_lut_to_dense(indices = tensor<uint1, [4]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(320))), lut = tensor<fp32, [1, 2, 1]>([0x1p+0, 0x1.8p+1]))[name = string("l")];
        write_state(data = y, input = s)[name = string("s_new_write_state")];
        tensor<fp32, [1, 2]> s_new = read_state(input = s)[name = string("s_new")];
    } -> (t);
}
)");
}

std::string readText(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty text, which then fails the check of the first
    // line.
    std::ifstream stream(path);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Every ready-made bundle keeps to one form: program(1.0) never writes a bare `string(` or
// `uint64(`, program(1.3) never wraps a text or an offset in a tensor.
TEST(BundleDialects, ReadyMadeBundlesKeepToTheFormOfTheirOperationSet) {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/mlbundle-dialects-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    for (const std::string opset : {"ios17", "ios18"}) {
        // The folder name matters: the check below tells the expected form by looking for /ios18/
        // in the path.
        const auto root = folder / opset;
        mlbundle::RecognizerBundles recognizer;
        recognizer.opset = opset;
        recognizer.compressedWeights = true;
        recognizer.tokenIds = {10, 11, 12, 13, 14, 15, 16, 17, 99};
        mlbundle::writeRecognizerBundles(root, recognizer);
        mlbundle::writeVoiceActivityBundle(root / "Vad.mlmodelc", {.opset = opset});
        mlbundle::DiarizerBundles diarizer;
        diarizer.opset = opset;
        mlbundle::writeDiarizerBundles(root, diarizer);
    }
    // These calls name no operation set and so cover the defaults. The folder each one writes to
    // states the form expected of it: program(1.3) for the accumulator, program(1.0) for the other
    // two.
    mlbundle::writeAccumulatorBundle(folder / "ios18" / "Accumulator.mlmodelc");
    mlbundle::writeVoiceActivityBundle(folder / "ios17" / "DefaultVad.mlmodelc");
    mlbundle::writeDiarizerBundles(folder / "ios17" / "default");

    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() != "model.mil") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string text = readText(entry.path());
        const bool ios18 = entry.path().string().find("/ios18/") != std::string::npos;
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(text.rfind(ios18 ? "program(1.3)\n" : "program(1.0)\n", 0), 0u);
        EXPECT_THAT(text, ::testing::HasSubstr(ios18 ? "<ios18>(" : "<ios17>("));
        // The right form does not match these marks: in tensor<string, []>("a") a comma follows
        // string, so "string(" is not found there.
        for (const char* foreign : ios18 ? std::vector<const char*>{"tensor<string, []>", "tensor<uint64, []>", "coreml_update_state"}
                                         : std::vector<const char*>{"string(", "uint64(", "dict<string", "state<"})
            EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr(foreign)));
        ++checked;
    }
    // Eleven models for each of the two operation sets, then 1, 1 and 6 from the three default
    // calls, 30 in all. Without this count the test would pass on a folder with no model.mil.
    EXPECT_EQ(checked, 2 * 11 + 1 + 1 + 6);
    std::filesystem::remove_all(folder);
}

TEST(BundleDialects, BuilderRefusesWhatItsOperationSetCannotHold) {
    // Each case is wrapped in a lambda so that nothing throws while the table is built. The values
    // sit just past a limit where there is one: axis 2 for rank 2, or 8 for int4, which ends at 7.
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"an unknown operation set", [] { BundleBuilder("main", "ios14"); }},
        {"a later unknown one", [] { BundleBuilder("main", "ios19"); }},
        {"a state before ios18", [] { BundleBuilder("main", "ios17").state("s", DataType::float16, {1}); }},
        {"a state write to no state", [] { BundleBuilder().writeState("s", "x", "s_new"); }},
        {"compression in ios15", [] { BundleBuilder("main", "ios15").affineWeight("w", DataType::float16, {2}, {1, 2}, 0); }},
        {"3-bit indices before ios18", [] { BundleBuilder("main", "ios17").palettizedWeight("w", DataType::float16, {2}, {1, 2}, 3); }},
        {"5-bit indices", [] { BundleBuilder().palettizedWeight("w", DataType::float16, {2}, {1, 2}, 5); }},
        {"an axis outside the shape", [] { BundleBuilder().affineWeight("w", DataType::float16, {2, 2}, {1, 2, 3, 4}, 2); }},
        {"an integer output type", [] { BundleBuilder().affineWeight("w", DataType::int8, {2}, {1, 2}, 0); }},
        {"values that do not fill the shape", [] { BundleBuilder().palettizedWeight("w", DataType::float32, {3}, {1, 2}, 1); }},
        {"a bool weight", [] { BundleBuilder().weight("w", DataType::boolean, {1}, {1}); }},
        {"an int4 weight out of range", [] { BundleBuilder().weight("w", DataType::int4, {1}, {8}); }},
    };
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        // The builder runs only here, and an exception of another type fails the case too.
        EXPECT_THROW(build(), std::invalid_argument);
    }
}

}  // namespace
