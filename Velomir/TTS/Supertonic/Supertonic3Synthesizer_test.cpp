/*
 * Tests three static helpers of the synthesizer without a real model: the shaping of denoised
 * latents, the building of input tensors, and a prediction whose backend is a plain C++ function.
 * Failures are turned into strings, so an expectation compares the whole message, including the
 * stage it names.
 */
#include "Velomir/TTS/Supertonic/Supertonic3Synthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// A call that throws nothing gives "(done)", so a missing error shows up as a text mismatch. Only
// Supertonic3Error is caught; another exception type escapes and fails the test.
std::string synthesizerFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const Supertonic3Error& error) {
        return error.what();
    }
    return "(done)";
}

TEST(Supertonic3SynthesizerTest, DenoisedLatentsAreReusedOrRewrittenToTheirShape) {
    // Already float32 and in the wanted shape, so the very same array must come back rather than a
    // copy.
    const auto exact = MLMultiArray::make({1, 4, 2}, MLMultiArrayDataType::float32);
    EXPECT_EQ(Supertonic3Synthesizer::ensureShape(exact, {1, 4, 2}), exact);

    const auto half = MLMultiArray::make({8}, MLMultiArrayDataType::float16);
    // Index 7 is the last of the 1*4*2 = 8 elements, and 2.5 is exact in half precision, so the
    // widened value can be compared with ==.
    half->data<_Float16>()[7] = static_cast<_Float16>(2.5f);
    const auto rewritten = Supertonic3Synthesizer::ensureShape(half, {1, 4, 2});
    EXPECT_EQ(rewritten->shape(), (coreml::MLShape{1, 4, 2}));
    EXPECT_EQ(rewritten->dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(rewritten->data<float>()[7], 2.5f);

    // Padded rows are read through their strides.
    std::vector<float> padded{1, 2, 0, 3, 4, 0};
    // Strides {6, 3, 1} put the second row at offset 3, so the zeros at offsets 2 and 5 are
    // padding and must not reach the dense copy.
    const auto strided = MLMultiArray::wrap(padded.data(), {1, 2, 2}, MLMultiArrayDataType::float32, {6, 3, 1});
    const auto dense = Supertonic3Synthesizer::ensureShape(strided, {1, 2, 2});
    EXPECT_EQ(std::vector<float>(dense->data<float>(), dense->data<float>() + 4), (std::vector<float>{1, 2, 3, 4}));

    // The wanted shape needs 1*4*3 = 12 elements and the array holds 8, so no rewrite is possible.
    EXPECT_EQ(synthesizerFailure([&] { Supertonic3Synthesizer::ensureShape(exact, {1, 4, 3}); }),
              "Supertonic3 vector_estimator tensor shape mismatch: expected [1, 4, 3], got count=8");
}

TEST(Supertonic3SynthesizerTest, InputsAndPredictionsFailWithTheirStage) {
    const std::vector<float> values(5);
    // 1*8*16 = 128 values are needed against 5 given; the outer message carries the inner one in
    // parentheses.
    EXPECT_EQ(synthesizerFailure([&] { Supertonic3Synthesizer::makeTensor(std::span<const float>(values), {1, 8, 16}); }),
              "Supertonic3 tensor tensor shape mismatch: expected [1, 8, 16], got len=5 (Supertonic3 makeFloat32 tensor "
              "shape mismatch: expected 128 (shape [1, 8, 16]), got 5)");
    const auto model = coreml::MLModel::make(coreml::makeFunctionBackend(
        {}, [](const coreml::MLFeatureProvider& input, coreml::MLState*) -> std::map<std::string, coreml::MLFeatureValue> {
            // The backend echoes the latent as "wav". Its std::runtime_error must come out as a
            // Supertonic3Error naming the stage, or synthesizerFailure would not catch it.
            if (!input.featureValue("latent")) throw std::runtime_error("no latent given");
            return {{"wav", *input.featureValue("latent")}};
        }));
    const auto latent = MLMultiArray::make({1, 144, 1}, MLMultiArrayDataType::float32);
    EXPECT_NE(Supertonic3Synthesizer::predict("vocoder", *model, {{"latent", latent}})->featureValue("wav"), std::nullopt);
    EXPECT_EQ(synthesizerFailure([&] { Supertonic3Synthesizer::predict("vocoder", *model, {}); }),
              "Supertonic3 vocoder inference failed: no latent given");
}

}  // namespace
}  // namespace velomir
