// The StyleTTS2 glue: durations from logits (rounding, the one-frame floor, bad shapes and sums),
// the alignment, the frame shift, style mixing, matrix products and the multi-array conversions.
#include "Velomir/TTS/StyleTTS2/StyleTTS2GlueOps.hpp"

#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace {

namespace Glue = StyleTTS2GlueOps;
namespace Arrays = StyleTTS2MultiArray;
using ::testing::ElementsAre;

// Logits [1, 4, 3] whose sigmoid sums are 0.2, 1.49, 1.5 and 2.5 (a logit of 20 counts 1, of -20
// nothing, of 0 one half).
std::shared_ptr<coreml::MLMultiArray> roundingLogits() {
    // The sigmoid of ln(p / (1 - p)) is p, so ln 0.25 gives 0.25 / 1.25 = 0.2 and ln(0.49 / 0.51)
    // gives 0.49.
    const float quarter = std::log(0.25f), near = std::log(0.49f / 0.51f);
    return Arrays::makeFloat32(std::vector<float>{quarter, -20, -20, 20, near, -20, 20, 0, -20, 20, 20, 0}, {1, 4, 3});
}

// Catches StyleTTS2Error alone; an exception of another type escapes and fails the test.
std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const StyleTTS2Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(StyleTTS2GlueOps, DurationsRoundHalvesUpAndNeverFallBelowOne) {
    // 0.2 is lifted to the floor and 1.49 rounds down, so both give 1. The sum 2.5 tells the
    // rounding rules apart: half to even would give 2 here, not 3.
    EXPECT_THAT(Glue::durations(*roundingLogits()), ElementsAre(1, 1, 2, 3));
    // Each zero logit counts one half, so 50 channels sum to 25.
    EXPECT_THAT(Glue::durations(*Arrays::makeFloat32(std::vector<float>(100, 0.0f), {1, 2, 50})), ElementsAre(25, 25));
    EXPECT_THAT(Glue::durations(*Arrays::makeFloat32(std::vector<float>(6, -20.0f), {1, 2, 3})), ElementsAre(1, 1));
    EXPECT_EQ(failure([] { Glue::durations(*Arrays::makeFloat32(std::vector<float>(57, 0.0f), {1, 57})); }),
              "StyleTTS2 duration_logits tensor shape mismatch: expected [1, T, C], got [1, 57]");
    // The finite logit beside the NaN shows that one bad channel is enough to reject the token.
    const std::vector<float> broken{0.0f, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_THAT(failure([&] { Glue::durations(*Arrays::makeFloat32(broken, {1, 1, 2})); }),
                ::testing::StartsWith("StyleTTS2 duration_predictor inference failed: "));
}

TEST(StyleTTS2GlueOps, AlignsTokensToFramesAndShiftsThem) {
    const auto aligned = Glue::alignment(std::vector<int>{2, 1, 3});
    EXPECT_EQ(aligned.frames, 6);
    // Three rows of six frames: token 0 holds frames 0 and 1, token 1 frame 2, token 2 frames 3 to
    // 5.
    EXPECT_THAT(aligned.matrix, ElementsAre(1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1));
    // en (2 channels x 3 tokens) spread over the frames.
    const std::vector<float> en{1, 2, 3, 10, 20, 30};
    // Each channel value repeats for its token's duration: the first twice, the second once, the
    // third three times.
    EXPECT_THAT(Glue::matmul(en, 2, 3, aligned.matrix, 6), ElementsAre(1, 1, 2, 3, 3, 3, 10, 10, 20, 30, 30, 30));
    EXPECT_THAT(Glue::transpose(en, 2, 3), ElementsAre(1, 10, 2, 20, 3, 30));
    // The second row starts 5, 5: its first frame is kept and does not take the 4 that ends the
    // row before.
    EXPECT_THAT(Glue::shiftFramesRight(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}, 2, 4), ElementsAre(1, 1, 2, 3, 5, 5, 6, 7));
    EXPECT_THAT(Glue::shiftFramesRight(std::vector<float>{9}, 1, 1), ElementsAre(9));
}

TEST(StyleTTS2GlueOps, MixesThePredictedAndReferenceHalves) {
    // The styles have opposite signs and values equal to their index, so a result shows both which
    // style and which position it came from.
    std::vector<float> predicted(256), reference(256);
    for (std::size_t i = 0; i < 256; ++i) {
        predicted[i] = float(i);
        reference[i] = -float(i);
    }
    // Weights of 1 and 0 give pure halves, which shows that alpha governs the first half alone and
    // beta the second.
    const auto predictedAcoustic = Glue::mixStyle(predicted, reference, 1, 0);
    EXPECT_EQ(predictedAcoustic.acoustic, std::vector<float>(predicted.begin(), predicted.begin() + 128));
    EXPECT_EQ(predictedAcoustic.prosodic, std::vector<float>(reference.begin() + 128, reference.end()));
    const auto half = Glue::mixStyle(predicted, reference, 0.25f, 0.5f);
    // Index 8 gives 2 - 6 = -4. Below, prosodic[0] reads index 128, where equal weights cancel 64
    // against -64.
    EXPECT_FLOAT_EQ(half.acoustic[8], 0.25f * 8 - 0.75f * 8);
    EXPECT_FLOAT_EQ(half.prosodic[0], 0.0f);
}

TEST(StyleTTS2GlueOps, MultiArraysHoldTheirValues) {
    const auto ints = Arrays::makeInt32(std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}, {1, 2, 3});
    EXPECT_THAT(Arrays::toFloats(*ints), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(Arrays::shape(*ints), ElementsAre(1, 2, 3));
    EXPECT_THROW(Arrays::makeFloat32(std::vector<float>{1, 2}, {1, 3}), std::invalid_argument);
    // A float16 source shows that toFloats converts the element type; multiples of 0.5 are exact
    // in half precision, so the comparison can be exact.
    const auto half = coreml::MLMultiArray::make({2, 2}, coreml::MLMultiArrayDataType::float16);
    for (std::size_t i = 0; i < 4; ++i) half->setValue(i, 0.5 * double(i));
    EXPECT_THAT(Arrays::toFloats(*half), ElementsAre(0, 0.5, 1, 1.5));
}

}  // namespace
}  // namespace velomir
