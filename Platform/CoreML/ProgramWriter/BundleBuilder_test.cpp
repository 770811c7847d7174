// The writer's own behaviour: weights written to disk as they are added give the bytes the
// in-memory form gives, and the bundle loads in the interpreter. How each weight form decompresses
// is tested with the interpreter (MLProgram/CompressedWeightBundles_test.cpp).
#include "Platform/CoreML/ProgramWriter/BundleBuilder.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/ProgramBundle.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "Platform/CoreML/ProgramWriter/Quantization.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/testdata/ScratchRoot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace coreml::programwriter {
namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kIn = 40, kOut = 24;

// A weight of [kOut, kIn] whose rows differ in magnitude by powers of two.
std::vector<float> rowWeights(float phase) {
    std::vector<float> values(kOut * kIn);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::ldexp(std::sin(0.37f * float(i) + phase), int(i / kIn % 7) - 3);
    return values;
}

// y = linear(x, fp16 weight) + linear(x, int8 weight): the two weight forms of a model import.
void describe(BundleBuilder& b) {
    const auto x = b.input("x", DType::float16, {1, kIn});
    const auto half = b.weight("half_weight", DType::float16, {kOut, kIn}, rowWeights(0));
    const auto quantized = b.affineWeight("int8_weight", DType::float16, {kOut, kIn}, rowWeights(1), 0);
    const auto bias = b.weight("bias", DType::float16, {kOut}, std::vector<float>(kOut, 0.25f));
    const auto a = b.op("linear", {{"x", x}, {"weight", half}, {"bias", bias}}, {"a", DType::float16, {1, kOut}});
    const auto c = b.op("linear", {{"x", x}, {"weight", quantized}}, {"c", DType::float16, {1, kOut}});
    b.output(b.op("add", {{"x", a}, {"y", c}}, {"y", DType::float16, {1, kOut}}));
    b.metadata("source", "a \"quoted\" name\\path");
}

class BundleBuilderTest : public ::testing::Test {
protected:
    void TearDown() override { testscratch::removeFolder(folder_); }
    const fs::path folder_ = testscratch::makeFolder("program-writer");
};

TEST_F(BundleBuilderTest, StreamedWeightsGiveTheBytesOfTheWrittenBundleAndLoad) {
    BundleBuilder inMemory("main", "ios18", "import");
    describe(inMemory);
    inMemory.write(folder_ / "Memory.mlmodelc");

    BundleBuilder streamed("main", "ios18", "import");
    const auto bundle = folder_ / "Streamed.mlmodelc";
    streamed.streamWeightsInto(bundle);
    describe(streamed);
    // On disk before the bundle is finished: nothing of the weights stays in memory.
    EXPECT_GE(fs::file_size(bundle / "weights" / "weight.bin"), std::uintmax_t(kOut * kIn * 3));
    EXPECT_THROW((void)streamed.weightBytes(), std::logic_error);
    EXPECT_THROW(streamed.write(folder_ / "Elsewhere.mlmodelc"), std::logic_error);
    streamed.finish();
    EXPECT_THROW(streamed.weight("late", DType::float16, {1}, std::vector<float>{1}), std::logic_error);
    for (const char* file : {"coremldata.bin", "metadata.json", "model.mil", "weights/weight.bin"})
        EXPECT_EQ(foundation::readFileBytes(bundle / file), foundation::readFileBytes(folder_ / "Memory.mlmodelc" / file))
            << file;

    const auto model = mlprogram::loadProgramBundle(bundle, {});
    auto x = MLMultiArray::make({1, kIn}, MLMultiArrayDataType::float16);
    for (std::int64_t i = 0; i < kIn; ++i) x->setValue(static_cast<std::size_t>(i), std::cos(0.3 * double(i)));
    const auto result = model->predict(MLDictionaryFeatureProvider({{"x", MLFeatureValue(x)}}), nullptr);
    const auto& y = *result.at("y").multiArrayValue();
    // The same sums from the weights as stored: fp16, and int8 times its row's scale.
    const auto half = rowWeights(0);
    const auto q = quantizeSymmetric({kOut, kIn}, rowWeights(1), 0, DType::float16);
    for (std::int64_t r = 0; r < kOut; ++r) {
        double expected = 0.25, magnitude = 0.25;
        for (std::int64_t i = 0; i < kIn; ++i) {
            const double input = double(static_cast<_Float16>(std::cos(0.3 * double(i))));
            const double stored = double(static_cast<_Float16>(half[r * kIn + i])) + q.scales[r] * q.quantized[r * kIn + i];
            expected += input * stored;
            magnitude += std::fabs(input * stored);
        }
        EXPECT_NEAR(y.value(static_cast<std::size_t>(r)), expected, 0x1p-9 * magnitude) << "row " << r;
    }
    // The creator's texts come back as written, quotes and backslashes included.
    const auto program = mlprogram::parseProgram(foundation::readFileText(bundle / "model.mil"));
    EXPECT_EQ(program.buildInfo.at("generator"), "import");
    EXPECT_NE(foundation::readFileText(bundle / "metadata.json").find(R"("source": "a \"quoted\" name\\path")"),
              std::string::npos);
}

TEST_F(BundleBuilderTest, TextsWithQuotesAndBackslashesParseBackAsWritten) {
    BundleBuilder b("main", "ios17");
    const std::string awkward = "say \"hi\"\\n\tthen\nstop";
    const auto x = b.input("x", DType::float32, {1});
    b.text("label", awkward);
    b.output(b.op("identity", {{"x", x}}, {"y", DType::float32, {1}}));
    const auto program = mlprogram::parseProgram(b.programText());
    const auto& operations = program.functions.at(0).operations;
    const auto label = std::find_if(operations.begin(), operations.end(),
                                    [](const auto& operation) { return operation.outputs.at(0).name == "label"; });
    ASSERT_NE(label, operations.end());
    EXPECT_EQ(label->attributes.at("val").texts.at(0), awkward);
}

TEST_F(BundleBuilderTest, QuantizationRefusesValuesThatAreNotFinite) {
    for (const float bad : {NAN, INFINITY}) {
        BundleBuilder b("main", "ios18");
        EXPECT_THROW(b.affineWeight("w", DType::float16, {2, 2}, std::vector<float>{1, 2, bad, 4}, 0),
                     std::invalid_argument);
    }
    BundleBuilder memory;
    EXPECT_THROW(memory.finish(), std::logic_error);
}

}  // namespace
}  // namespace coreml::programwriter
