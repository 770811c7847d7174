// The StyleTTS2 diffusion pieces and errors: the Karras schedule, the seeded noise's default
// state and first values, and the messages that carry counts and shapes.
#include "Velomir/TTS/StyleTTS2/StyleTTS2Diffusion.hpp"

#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace C = StyleTTS2Constants;

TEST(StyleTTS2Diffusion, KarrasSigmasRunFromMaxToMinThenZero) {
    const auto sigmas = StyleTTS2DiffusionSchedule::karrasSigmas(C::diffusionSteps, C::sigmaMin, C::sigmaMax, C::rho);
    // With rho 9 the ends become a = 1.1298 and b = 0.3594; at i = 1 the point is 1.1298 - 0.7704
    // / 4 = 0.9372, and 0.9372^9 gives 0.5579.
    const std::vector<double> expected{3.0, 0.55791, 0.070362, 0.0047578, 0.0001, 0.0};
    ASSERT_EQ(sigmas.size(), expected.size());
    // The tolerance is relative, so for the last entry it is 0 and the closing sigma must be
    // exactly 0.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sigmas[i], expected[i], expected[i] * 1e-4) << i;
    EXPECT_THAT(StyleTTS2DiffusionSchedule::karrasSigmas(2, 0.5, 2.0, 7.0),
                ::testing::ElementsAre(::testing::DoubleNear(2.0, 1e-12), ::testing::DoubleNear(0.5, 1e-12), 0.0));
}

TEST(StyleTTS2Diffusion, NoiseFromSeedZeroIsTheDefaultStream) {
    StyleTTS2NoiseSource zero(0), fixed(0xDEADBEEFCAFEBABEull), other(7);
    const auto first = zero.gaussian(1280);
    EXPECT_EQ(first, fixed.gaussian(1280));
    // A source that ignored its seed would pass the equality above; seed 7 rules that out.
    EXPECT_NE(first, other.gaussian(1280));
    EXPECT_NEAR(first[0], -0.53838f, 1e-4f);
    // The two uniforms account for first[0]: sqrt(-2 ln 0.0526974) = 2.4262 times cos(2 pi
    // 0.2856137) = -0.2219 gives -0.5384.
    SplitMix64 uniforms(0xDEADBEEFCAFEBABEull);
    EXPECT_NEAR(uniforms.nextUniform53(), 0.0526974, 1e-6);
    EXPECT_NEAR(uniforms.nextUniform53(), 0.2856137, 1e-6);
}

TEST(StyleTTS2Diffusion, ErrorsNameTheirCountsAndShapes) {
    EXPECT_STREQ(StyleTTS2Error::noBucketAvailable(300).what(),
                 "No StyleTTS2 token-axis bucket fits 300 tokens (max bucket = 256).");
    EXPECT_STREQ(StyleTTS2Error::corruptedModel("text_encoder_fp16.mlmodelc", "bad program").what(),
                 "StyleTTS2 model appears corrupted: text_encoder_fp16.mlmodelc (bad program)");
    EXPECT_STREQ(StyleTTS2Error::textTooLong(300, 256).what(), "Text produced 300 tokens; StyleTTS2 max bucket holds 256.");
    EXPECT_EQ(C::maxPhonemeChunkLength, 255);
}

}  // namespace
}  // namespace velomir
