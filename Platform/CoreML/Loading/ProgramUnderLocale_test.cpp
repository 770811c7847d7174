// Model programs are read and written with the C locale's numbers whatever locale the process
// set at start: a German one writes a decimal comma through printf, a Turkish one lower-cases
// 'I' to a dotless i.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/testdata/ProcessLocale.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace coreml::mlprogram {
namespace {

using testing::elements;
using testing::floatTensor;

// As the compiler writes it: hexadecimal floats and decimals with exponents.
const char* kCompiledText = R"(program(1.3)
[buildInfo = dict<string, string>({{"coremlc-component-MIL", "3304.5.2"}})]
{
    func main<ios18>(tensor<fp32, [1, 3]> x) {
            tensor<fp32, [3]> scale = const()[name = string("scale"), val = tensor<fp32, [3]>([0x1.4p+3, -2.5e-1, 1.5])];
            fp32 shift = const()[name = string("shift"), val = fp32(0x1.8p-1)];
            tensor<fp32, [1, 3]> scaled = mul(x = x, y = scale)[name = string("scaled")];
            tensor<fp32, [1, 3]> y = add(x = scaled, y = shift)[name = string("y")];
    } -> (y);
}
)";

// The parameter names one national locale. Each test works in a new folder of its own, so a bundle
// left by one run cannot be taken for that of another.
class ProgramUnderLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mlprogram-locale-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Elements past the end of `values` stay zero, because make clears its storage: {} gives an
    // all-zero state, and {1} gives 1 followed by zeros.
    static std::shared_ptr<MLMultiArray> array(MLShape shape, const std::vector<double>& values) {
        auto result = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::float32);
        for (std::size_t i = 0; i < values.size(); ++i) result->setValue(i, values[i]);
        return result;
    }
    // The voice detector's three results for a steady input of 0.2, from its formula.
    static void expectVoiceActivity(MLModel& model) {
        auto out = model.prediction(MLDictionaryFeatureProvider(
            {{"audio_input", MLFeatureValue(array({1, 4160}, std::vector<double>(4160, 0.2)))},
             {"hidden_state", MLFeatureValue(array({1, 128}, {}))},
             {"cell_state", MLFeatureValue(array({1, 128}, {1}))}}));
        auto first = [&](const char* name, std::size_t index) {
            return out->featureValue(name)->multiArrayValue()->value(index);
        };
        // 0.04 is the square of the input 0.2, and 100 · 0.03 = 3 puts the activity near 0.953.
        // The cell state starts as 1, 0, 0, ..., so its element 0 becomes 1 + 0.04, while element
        // 1 of the hidden state shows tanh of 0 + 0.04.
        EXPECT_NEAR(first("vad_output", 0), 1 / (1 + std::exp(-100 * (0.04 - 0.01))), 1e-5);
        EXPECT_NEAR(first("new_cell_state", 0), 1.04, 1e-6);
        EXPECT_NEAR(first("new_hidden_state", 1), std::tanh(0.04), 1e-6);
    }

    std::filesystem::path folder_;
};

TEST_P(ProgramUnderLocale, CompilerTextParsesAndRunsAsWritten) {
    QUENDRA_UNDER_LOCALE(locale, GetParam());
    // Parsed after the locale is set, since a locale-bound reader that expects a comma would stop
    // at the point and take 1.5 for 1. The literals mean scale = [1.25 · 8, -0.25, 1.5] and shift
    // = 1.5 / 2; all are exact in binary, so the results can be compared for equality.
    const Program program = parseProgram(kCompiledText);
    const auto compiled = CompiledFunction::compile(program.functions.at(0), folder_);
    const auto out = compiled->run({{"x", floatTensor({1, 3}, {1, 2, 4})}}, nullptr);
    // [1 · 10 + 0.75, 2 · -0.25 + 0.75, 4 · 1.5 + 0.75]
    EXPECT_EQ(elements(out.at("y")), (std::vector<double>{10.75, 0.25, 6.75}));
}

TEST_P(ProgramUnderLocale, BundlesWrittenAndLoadedUnderItPredictAsUnderC) {
    // The reference bundles must be written before the locale changes; written after it, both
    // copies would carry the same wrong numbers and still match.
    for (const std::string opset : {"ios17", "ios18"}) {
        SCOPED_TRACE(opset);
        mlbundle::writeVoiceActivityBundle(folder_ / "c" / opset / "Vad.mlmodelc", {.opset = opset});
    }
    QUENDRA_UNDER_LOCALE(locale, GetParam());
    for (const std::string opset : {"ios17", "ios18"}) {
        SCOPED_TRACE(opset);
        const auto written = folder_ / "national" / opset / "Vad.mlmodelc";
        mlbundle::writeVoiceActivityBundle(written, {.opset = opset});
        const auto underC = folder_ / "c" / opset / "Vad.mlmodelc";
        // Comparing the texts checks the writer apart from the reader, whose errors could
        // otherwise cancel out in a round trip.
        EXPECT_EQ(foundation::readFileText(written / "model.mil"), foundation::readFileText(underC / "model.mil"));
        EXPECT_EQ(foundation::readFileText(written / "metadata.json"), foundation::readFileText(underC / "metadata.json"));
        expectVoiceActivity(*MLModel::load(written));
        // Loading the reference copy checks the reader alone, on a text the locale had no part in.
        expectVoiceActivity(*MLModel::load(underC));
    }
}

INSTANTIATE_TEST_SUITE_P(NationalLocales, ProgramUnderLocale,
                         ::testing::ValuesIn(foundation::testing::kNationalLocales),
                         foundation::testing::localeTestName);

}  // namespace
}  // namespace coreml::mlprogram
