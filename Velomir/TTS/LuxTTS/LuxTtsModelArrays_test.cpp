/*
 * Checks the array helpers without a real model: rows are read from arrays with known contents and
 * strides, and predictions run on a backend made from a lambda. The failure cases compare the
 * error text or its parts, so a change to the wording of the layout message breaks them.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsModelArrays.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
namespace arrays = LuxTtsModelArrays;

// Returns the error text of a refused read, or the marker "(read)" when the layout was accepted,
// so one comparison covers both outcomes.
std::string layoutFailure(const MLMultiArray& array, std::size_t rows, std::size_t columns) {
    std::vector<float> buffer(rows * columns);
    try {
        arrays::readRows(array, buffer, rows, columns, "decoder");
    } catch (const LuxTtsError& error) {
        return error.what();
    }
    return "(read)";
}

TEST(LuxTtsModelArraysTest, ReadsRowsOfAFloatOutputWhoseLayoutFits) {
    auto output = arrays::makeArray({1, 256, 100}, MLMultiArrayDataType::float32);
    auto* values = output->data<float>();
    // Each element holds its flat index, which makes a copied value show where it came from.
    std::iota(values, values + output->count(), 0.0f);
    // The five extra floats start at -1 and show that a read of 10 × 100 stops at element 1000.
    std::vector<float> buffer(10 * 100 + 5, -1.0f);
    arrays::readRows(*output, buffer, 10, 100, "decoder");
    EXPECT_EQ(buffer[0], 0.0f);
    EXPECT_EQ(buffer[999], 999.0f);
    EXPECT_EQ(buffer[1000], -1.0f);
    arrays::readRows(*output, buffer, 10, 99, "decoder");
    EXPECT_EQ(buffer[99], 100.0f);  // row 1 starts at element 100 of the array

    // Padded rows: the row stride, not the column count, finds each row.
    std::vector<float> padded(3 * 8, 0.0f);
    // With a row stride of 8, element 8 starts row 1. Five columns are read, so it must land at
    // buffer[5]; stepping by the column count would pick up element 5, a zero.
    padded[8] = 7.0f;
    const auto wrapped = MLMultiArray::wrap(padded.data(), {3, 5}, MLMultiArrayDataType::float32, {8, 1});
    arrays::readRows(*wrapped, buffer, 2, 5, "decoder");
    EXPECT_EQ(buffer[5], 7.0f);

    // One column more than the innermost axis holds is enough to refuse the read.
    EXPECT_EQ(layoutFailure(*output, 10, 101),
              "LuxTTS inference failed at decoder: unexpected output layout: shape [1, 256, 100] strides "
              "[25600, 100, 1] dtype 65568 for 10×101 read");
    // The shape and strides fit here, so the element type alone causes the refusal.
    EXPECT_EQ(layoutFailure(*arrays::makeArray({1, 256, 100}, MLMultiArrayDataType::float16), 10, 100),
              "LuxTTS inference failed at decoder: unexpected output layout: shape [1, 256, 100] strides "
              "[25600, 100, 1] dtype 65552 for 10×100 read");
    // A single axis has no row stride to step by, even when just one row is wanted.
    EXPECT_NE(layoutFailure(*arrays::makeArray({100}, MLMultiArrayDataType::float32), 1, 100), "(read)");
}

TEST(LuxTtsModelArraysTest, FailuresCarryTheirStage) {
    try {
        arrays::makeArray({-1, 4}, MLMultiArrayDataType::float32);
        FAIL() << "made an array of a negative dimension";
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("LuxTTS inference failed at allocation: ", 0), 0u) << error.what();
    }
    // The backend hands its input back as "out" and throws when "tokens" is absent, which gives
    // the test both a success and a failure with known text.
    const auto model = coreml::MLModel::make(coreml::makeFunctionBackend(
        {}, [](const coreml::MLFeatureProvider& input, coreml::MLState*) -> std::map<std::string, coreml::MLFeatureValue> {
            if (!input.featureValue("tokens")) throw std::runtime_error("no tokens given");
            return {{"out", *input.featureValue("tokens")}};
        }));
    const auto tokens = arrays::makeArray({1, 4}, MLMultiArrayDataType::int32);
    // The comparison is between pointers: the output must be the very array that went in.
    EXPECT_EQ(arrays::predict("text encoder", *model, {{"tokens", coreml::MLFeatureValue(tokens)}})
                  ->featureValue("out")
                  ->multiArrayValue(),
              tokens);
    try {
        arrays::predict("text encoder", *model, {});
        FAIL() << "predicted without its input";
    } catch (const LuxTtsError& error) {
        // The stage name and the backend's own text stay separate in the error, so a caller can
        // read either without parsing what().
        EXPECT_EQ(error.errorCase(), LuxTtsError::Case::inferenceFailed);
        EXPECT_EQ(error.message(), "text encoder");
        EXPECT_EQ(error.underlying(), "no tokens given");
    }
}

}  // namespace
}  // namespace velomir
