/*
 * Checks the sizes, mask, noise and refusals of the latent, then the conversions to and from
 * multi-arrays. Latents come from seeded generators or a constant source, so exact values can be
 * compared and even the statistical check gives the same result on each run. Refusals are
 * recognized by their error case and stage or by their message.
 */
#include "Velomir/TTS/Supertonic/Supertonic3NoisyLatent.hpp"

#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3MultiArray.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace {

// The default seed is shared, so latents of different durations can be compared draw by draw.
Supertonic3NoisyLatent latentOf(std::vector<float> durations, std::uint64_t seed = 7) {
    return makeNoisyLatent(durations, 44100, 512, 6, 24, seededRandomBits(seed));
}

TEST(Supertonic3NoisyLatentTest, SizesTheLatentFromTheDurations) {
    const auto one = latentOf({1.0f});
    EXPECT_EQ(one.batchSize, 1);
    EXPECT_EQ(one.channels, 144);
    EXPECT_EQ(one.latentLength, 15);  // 44,100 samples in frames of 3072
    // 144 channels × 15 frames.
    EXPECT_EQ(one.noise.size(), 2160u);
    EXPECT_EQ(one.mask, std::vector<float>(15, 1.0f));

    const auto two = latentOf({1.0f, 0.5f});
    ASSERT_EQ(two.latentLength, 15);
    ASSERT_EQ(two.mask.size(), 30u);
    // The second row starts at 15. Half a second is 22,050 samples, which need 8 frames of 3072.
    for (int frame = 0; frame < 15; ++frame) EXPECT_EQ(two.mask[15 + frame], frame < 8 ? 1.0f : 0.0f) << frame;
    for (int channel = 0; channel < 144; ++channel)
        for (int frame = 8; frame < 15; ++frame)
            EXPECT_EQ(two.noise[static_cast<std::size_t>((144 + channel) * 15 + frame)], 0.0f) << channel << ", " << frame;
    // The second item's first value lies within its own frames, so the zeroing must have left it
    // alone.
    EXPECT_NE(two.noise[144 * 15], 0.0f);
    // The first item's values are the same draws either way.
    EXPECT_EQ(std::vector<float>(two.noise.begin(), two.noise.begin() + 2160), one.noise);

    // An empty batch is no error; it gives a latent without values.
    const auto none = latentOf({});
    EXPECT_EQ(none.batchSize, 0);
    EXPECT_EQ(none.latentLength, 0);
    EXPECT_TRUE(none.noise.empty());
    EXPECT_TRUE(none.mask.empty());

    // 0.1 s is about 4,410 samples, so 2 frames. The item of no duration still has its rows, with
    // mask and noise all 0.
    const auto silent = latentOf({0.0f, 0.1f});
    EXPECT_EQ(silent.latentLength, 2);
    EXPECT_EQ(silent.mask, (std::vector<float>{0, 0, 1, 1}));
    for (int i = 0; i < 144 * 2; ++i) EXPECT_EQ(silent.noise[static_cast<std::size_t>(i)], 0.0f);
}

TEST(Supertonic3NoisyLatentTest, DrawsStandardNormalsFromTheGivenSource) {
    // u1 of 0 is raised to 0.0001: sqrt(-2 ln 0.0001) cos(0) for the first value.
    std::uint32_t calls = 0;
    const auto zeros = makeNoisyLatent(std::vector<float>{0.01f}, 44100, 512, 6, 24, [&calls] {
        ++calls;
        return 0u;
    });
    // 441 samples fill one frame, so 144 values are made from two draws each.
    EXPECT_EQ(calls, 288u);
    EXPECT_FLOAT_EQ(zeros.noise[0], std::sqrt(-2.0f * std::log(0.0001f)));

    EXPECT_EQ(latentOf({2.0f}, 11).noise, latentOf({2.0f}, 11).noise);
    EXPECT_NE(latentOf({2.0f}, 11).noise, latentOf({2.0f}, 12).noise);
    // 20 s give 288 frames and 41,472 values. The mean then strays by about 0.005 and the mean
    // square by about 0.007, so the tolerances are roughly four times the expected error.
    const auto many = latentOf({20.0f}, 3);
    double sum = 0, squares = 0;
    for (const float value : many.noise) {
        sum += value;
        squares += double(value) * value;
    }
    const double n = static_cast<double>(many.noise.size());
    EXPECT_NEAR(sum / n, 0.0, 0.02);
    EXPECT_NEAR(squares / n, 1.0, 0.03);
}

TEST(Supertonic3NoisyLatentTest, RefusesDurationsAndSizesOutsideTheRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The first three fail the test of the duration itself; 1e9 is a valid number, but its sample
    // count is past the 32-bit range.
    for (const float duration : {-0.5f, nan, inf, 1e9f}) {
        try {
            latentOf({duration});
            ADD_FAILURE() << duration;
        } catch (const Supertonic3Error& error) {
            EXPECT_EQ(error.errorCase(), Supertonic3Error::Case::inferenceFailed);
            EXPECT_EQ(error.subject(), "noisy_latent");
        }
    }
    EXPECT_THROW(makeNoisyLatent(std::vector<float>{1.0f}, 44100, 0, 6, 24, seededRandomBits(1)), Supertonic3Error);
    // 2^20 × 2^20 is 2^40, so the chunk size is refused before any noise is sized.
    EXPECT_THROW(makeNoisyLatent(std::vector<float>{1.0f}, 44100, 1 << 20, 1 << 20, 24, seededRandomBits(1)),
                 Supertonic3Error);
    // Length 9 is cut to the row's 4 frames, and -1 leaves its row empty.
    EXPECT_EQ(makeLatentMask(std::vector<std::int64_t>{3, 9, -1}, 4), (std::vector<float>{1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
}

// Returns the error's text, or "(made)" when nothing was thrown; exceptions of other types pass
// through and fail the test.
std::string shapeFailure(const std::function<void()>& make) {
    try {
        make();
    } catch (const Supertonic3Error& error) {
        return error.what();
    }
    return "(made)";
}

TEST(Supertonic3MultiArrayTest, BuildsArraysOfTheirShapeAndReadsAnyBack) {
    namespace A = Supertonic3MultiArray;
    const std::vector<float> three{1, 2, 3};
    EXPECT_EQ(shapeFailure([&] { A::makeFloat32(three, {}); }),
              "Supertonic3 makeFloat32 tensor shape mismatch: expected 1 (shape []), got 3");
    // A shape without sizes describes a single element, so one value fits where three did not.
    EXPECT_EQ(A::makeFloat32(std::vector<float>{4}, {})->count(), 1u);
    const std::vector<std::int32_t> six{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(A::makeInt32(six, {1, 6})->data<std::int32_t>()[5], 6);
    EXPECT_EQ(shapeFailure([&] { A::makeInt32(six, {2, 2}); }),
              "Supertonic3 makeInt32 tensor shape mismatch: expected 4 (shape [2, 2]), got 6");
    // The plain product of -1 and -3 equals the number of values, yet negative sizes must be
    // refused.
    EXPECT_NE(shapeFailure([&] { A::makeFloat32(three, {-1, -3}); }), "(made)");

    // 0.5 and 1.5 are exact in half precision, so the floats can be compared for equality.
    auto half = coreml::MLMultiArray::make({2}, coreml::MLMultiArrayDataType::float16);
    half->data<_Float16>()[0] = static_cast<_Float16>(0.5f);
    half->data<_Float16>()[1] = static_cast<_Float16>(1.5f);
    EXPECT_EQ(A::toFloatArray(*half), (std::vector<float>{0.5f, 1.5f}));
    // Padded rows are read through their strides.
    std::vector<float> padded{1, 2, -9, 3, 4, -9};
    // The row stride of 3 skips the third element of each row; a -9 in the result would mean that
    // the strides were ignored.
    const auto strided = coreml::MLMultiArray::wrap(padded.data(), {2, 2}, coreml::MLMultiArrayDataType::float32, {3, 1});
    EXPECT_EQ(A::toFloatArray(*strided), (std::vector<float>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace velomir
