// The Ostrel synthesizer on the generated set (every token two frames whose 256 samples are the
// frame's sampled latents): the audio's length and content, the seeds, the speed, the limits on
// tokens and frames, and the pieces it is made of: durations, latents, output reading, the fade.
#include "Velomir/TTS/Ostrel/OstrelSynthesizer.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Velomir/TTS/Ostrel/OstrelModelStore.hpp"
#include "Velomir/TTS/Ostrel/testdata/OstrelTestSet.hpp"
#include "Velomir/TTS/PairedGaussianNoise.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using testing::ostrelFailure;
using Ids = std::vector<std::int32_t>;

// Both synthesize() and expectedLatent() take this value, so the noise in the audio and in the
// expected samples is scaled alike.
constexpr float kNoiseScale = 0.667f;

// Builds model stores from bundles that localModels() writes once per opset under the test's own
// folder. Later calls with the same layout in one test reuse those files.
class OstrelSynthesizerTest : public testing::OstrelSetTest {
protected:
    // The store is loaded before it is handed out, because synthesize() on a store that was not
    // loaded fails with "not initialized".
    std::shared_ptr<OstrelModelStore> loadedStore(OstrelVariant variant, const mlbundle::OstrelBundles& layout = {}) {
        auto store = std::make_shared<OstrelModelStore>(variant, localModels(layout), coreml::MLComputeUnits::cpuOnly);
        store->loadIfNeeded();
        return store;
    }
};

// The latent value the generated encoder's priors give channel k of a frame of token `id`.
float expectedLatent(std::int32_t id, std::size_t k, float epsilon) {
    // The mean grows with both token and channel: id 50 gives 0.001 on channel 0 and 0.192 on
    // channel 191, while id 0 gives 0 everywhere.
    const float mean = float(id) * (0.00002f * float(k + 1));
    // The round trip through _Float16 matters. In half precision ln 0.05 becomes -2.99609375, so
    // the scale is about 0.04998 and not 0.05. Without it the result would move by about 1.2e-5
    // per unit of noise, more than the 1e-6 the test allows.
    return mean + kNoiseScale * (epsilon * std::exp(float(_Float16(std::log(0.05f)))));
}

TEST_F(OstrelSynthesizerTest, EachFrameCarriesItsTokensPriorAndTheSeedsNoise) {
    for (const auto variant : {OstrelVariant::micro, OstrelVariant::nano}) {
        const std::size_t channels = std::size_t(OstrelConstants::latentChannels(variant));
        const OstrelSynthesizer synthesizer(loadedStore(variant), variant);
        // Neighbouring tokens always differ, so a frame that took its prior from the token beside
        // it would show a different mean.
        const Ids ids{0, 50, 0, 83, 0};
        const auto audio = synthesizer.synthesize(ids, 9, kNoiseScale, 1.0f);
        ASSERT_EQ(audio.size(), 2 * ids.size() * 256);  // two frames a token, 256 samples a frame

        // Frames in token order, each one's channels drawn one after the other; the frame's
        // samples past the channels stay silent. (The first and last 120 samples are faded.)
        PairedGaussianNoise noise(9, PairedGaussianNoise::angleFactorNearestTwoPi);
        for (std::size_t frame = 0; frame < 2 * ids.size(); ++frame) {
            for (std::size_t k = 0; k < channels; ++k) {
                // The draw comes before the edge check on purpose: a faded sample still uses up
                // its noise value, and skipping the draw would shift every later expectation.
                const float expected = expectedLatent(ids[frame / 2], k, noise.next());
                const std::size_t at = frame * 256 + k;
                // With 2560 samples, indices 120 to 2439 are compared. The last frame starts at
                // 2304, so its channels from 136 up go unchecked for micro, while nano's 128 are
                // all covered.
                if (at >= 120 && at < audio.size() - 120) {
                    EXPECT_NEAR(audio[at], expected, 1e-6f) << frame << " " << k;
                }
            }
            // Exact equality holds inside the faded edges too, since a gain applied to 0 still
            // gives 0.
            for (std::size_t s = channels; s < 256; ++s) EXPECT_EQ(audio[frame * 256 + s], 0.0f);
        }
        EXPECT_EQ(audio.front(), 0.0f);
        EXPECT_EQ(audio.back(), 0.0f);
    }
}

TEST_F(OstrelSynthesizerTest, SeedsAndSpeedDecideTheAudio) {
    const OstrelSynthesizer synthesizer(loadedStore(OstrelVariant::micro), OstrelVariant::micro);
    // The parentheses make 21 copies of token 43; braces would make a list of the two ids 21 and
    // 43.
    const Ids ids(21, 43);
    const auto seeded = synthesizer.synthesize(ids, 5, kNoiseScale, 1.0f);
    // The same object must repeat itself sample for sample, so no noise state may carry over from
    // one call to the next.
    EXPECT_EQ(synthesizer.synthesize(ids, 5, kNoiseScale, 1.0f), seeded);
    EXPECT_NE(synthesizer.synthesize(ids, 6, kNoiseScale, 1.0f), seeded);
    EXPECT_EQ(synthesizer.synthesize(ids, 0, kNoiseScale, 1.0f),
              synthesizer.synthesize(ids, 0x9E3779B97F4A7C15ull, kNoiseScale, 1.0f));
    // Twice the speed: one frame a token; 0.5: four.
    EXPECT_EQ(synthesizer.synthesize(ids, 5, kNoiseScale, 2.0f).size(), 21u * 256);
    // The duration is divided by the speed and rounded up: ceil(2 / 0.5) = 4 frames a token, 21504
    // samples in all.
    EXPECT_EQ(synthesizer.synthesize(ids, 5, kNoiseScale, 0.5f).size(), 21u * 4 * 256);
    // The whole encoder length: 1024 frames, the bucket of that length.
    EXPECT_EQ(synthesizer.synthesize(Ids(512, 43), 5, kNoiseScale, 1.0f).size(), 1024u * 256);
}

TEST_F(OstrelSynthesizerTest, RefusesWhatNoModelHolds) {
    const OstrelSynthesizer synthesizer(loadedStore(OstrelVariant::micro), OstrelVariant::micro);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The failure is the whole message, so a change of wording or of number formatting breaks the
    // case as well.
    struct Case {
        Ids ids;
        float speed;
        std::string failure;
    };
    // Speeds of 0, nan and inf are refused by value, while -1 is refused through its durations,
    // which all come to 0. The frame limit is passed narrowly: 409 tokens of 5 frames make 2045
    // and would fit, 410 make 2050.
    const std::vector<Case> cases{
        {Ids(513, 43), 1.0f, "Ostrel input processing failed: token count 513 out of range (1...512)"},
        {{}, 1.0f, "Ostrel input processing failed: token count 0 out of range (1...512)"},
        {Ids(3, 43), 0.0f, "Ostrel input processing failed: speed must be > 0, got 0"},
        {Ids(3, 43), nan, "Ostrel input processing failed: speed must be > 0, got nan"},
        {Ids(3, 43), inf, "Ostrel input processing failed: speed must be > 0, got inf"},
        {Ids(3, 43), -1.0f, "Ostrel input processing failed: predicted zero total duration"},
        // 410 tokens of ceil(2 / 0.4) = 5 frames.
        {Ids(410, 43), 0.4f, "Predicted duration 2050 frames exceeds the largest bucket (2048); shorten the input chunk."},
    };
    // A call that throws nothing yields "no error" and so fails the comparison. An exception other
    // than OstrelError is not caught by ostrelFailure().
    for (const auto& c : cases)
        EXPECT_EQ(ostrelFailure([&] { synthesizer.synthesize(c.ids, 1, kNoiseScale, c.speed); }), c.failure);

    // This store is made directly because loadedStore() would load it.
    const auto unloaded = std::make_shared<OstrelModelStore>(OstrelVariant::micro, localModels(), coreml::MLComputeUnits::all);
    EXPECT_EQ(ostrelFailure([&] { OstrelSynthesizer(unloaded, OstrelVariant::micro).synthesize(Ids(3, 43), 1, kNoiseScale, 1.0f); }),
              "Ostrel backend is not initialized; call initialize() first.");
    // A nano set read as micro: priors of 128 channels where 192 are needed count as missing.
    EXPECT_EQ(ostrelFailure([&] { OstrelSynthesizer(loadedStore(OstrelVariant::nano), OstrelVariant::micro)
                                      .synthesize(Ids(3, 43), 1, kNoiseScale, 1.0f); }),
              "Ostrel CoreML prediction failed: missing output 'm_p'");
}

TEST_F(OstrelSynthesizerTest, TheProgramTextOfEitherDialectSpeaksAlike) {
    const Ids ids(5, 60);
    const auto ios17 = OstrelSynthesizer(loadedStore(OstrelVariant::nano), OstrelVariant::nano).synthesize(ids, 3, kNoiseScale, 1.0f);
    // Only the opset differs from the default layout. It also names the models folder, so this set
    // lands in "models-ios18" beside the first one and does not replace it.
    const auto ios18 = OstrelSynthesizer(loadedStore(OstrelVariant::nano, {.opset = "ios18"}), OstrelVariant::nano)
                           .synthesize(ids, 3, kNoiseScale, 1.0f);
    EXPECT_EQ(ios18, ios17);
}

TEST(OstrelSynthesizerPiecesTest, DurationsRoundUpAfterTheSpeed) {
    using Frames = std::vector<long long>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // e^1 is about 2.72 and gives 3 frames, e^0 gives exactly 1, and e^-30 is tiny but above 0, so
    // it still rounds up to 1. A nan counts as no frames.
    EXPECT_EQ(OstrelSynthesizer::frameDurations(std::vector<float>{1.0f, 0.0f, -30.0f, nan}, 1.0f), (Frames{3, 1, 1, 0}));
    // At speed 2, e^1 / 2 is about 1.36 and gives 2. e^-200 underflows to 0 in single precision,
    // so unlike e^-30 it leaves nothing to round up.
    EXPECT_EQ(OstrelSynthesizer::frameDurations(std::vector<float>{1.0f, -200.0f}, 2.0f), (Frames{2, 0}));
    // A negative quotient, here about -2.72, is held at 0 frames and never becomes a negative
    // count.
    EXPECT_EQ(OstrelSynthesizer::frameDurations(std::vector<float>{1.0f}, -1.0f), (Frames{0}));
    // e^100 overflows to infinity: counted large enough to fail the bucket check, never wrapped.
    EXPECT_GT(OstrelSynthesizer::frameDurations(std::vector<float>{100.0f}, 1.0f)[0], OstrelConstants::maxFrames);
}

TEST(OstrelSynthesizerPiecesTest, LatentsFillFramesOfEachChannelAndLeaveTheRestZero) {
    // Two channels, two tokens of 1 and 2 frames in a bucket of 4; means k × 10 + j, scales e^0.
    std::vector<float> means(2 * 512, 0.0f), logScales(2 * 512, 0.0f);
    // Priors are laid out channel by channel with 512 token slots each, however few tokens there
    // are, so token 1 of channel 1 sits at index 513 with the mean 11.
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t j = 0; j < 2; ++j) means[k * 512 + j] = float(k * 10 + j);
    // Token 0 takes frame 0 and token 1 takes frames 1 and 2. Frame 3 of the bucket belongs to no
    // token and must stay 0.
    const std::vector<long long> durations{1, 2};
    const auto latents = OstrelSynthesizer::sampleLatents(means, logScales, durations, 2, 4, 11, 0.5f);
    // The expectation draws frame by frame with the channels inside, six values in all; the unused
    // frame draws none. Swapping the loops would pair the noise with the wrong cells.
    PairedGaussianNoise noise(11, PairedGaussianNoise::angleFactorNearestTwoPi);
    // The output has a row of 4 frames per channel: channel 1 at frame 2 is index 1 * 4 + 2 = 6.
    std::vector<float> expected(8, 0.0f);
    for (const auto& [frame, token] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 1}, {2, 1}})
        for (std::size_t k = 0; k < 2; ++k) expected[k * 4 + frame] = means[k * 512 + token] + 0.5f * noise.next();
    EXPECT_EQ(latents, expected);
}

std::shared_ptr<MLMultiArray> arrayOf(MLMultiArrayDataType type, coreml::MLShape shape, const std::vector<double>& values) {
    auto array = MLMultiArray::make(std::move(shape), type);
    for (std::size_t i = 0; i < values.size(); ++i) array->setValue(i, values[i]);
    return array;
}

TEST(OstrelSynthesizerPiecesTest, ReadsHalfSingleAndDoubleOutputsThroughTheirStrides) {
    // A [2, 2] float view of padded rows: the values 1 2 | 3 4 stored as 1 2 9 3 4 9.
    std::vector<float> storage{1, 2, 9, 3, 4, 9};
    coreml::MLDictionaryFeatureProvider outputs({
        {"half", coreml::MLFeatureValue(arrayOf(MLMultiArrayDataType::float16, {1, 3}, {0.5, -2, 65504}))},
        {"double", coreml::MLFeatureValue(arrayOf(MLMultiArrayDataType::float64, {3}, {0.1, 1e-3, -7}))},
        {"strided", coreml::MLFeatureValue(MLMultiArray::wrap(storage.data(), {2, 2}, MLMultiArrayDataType::float32, {3, 1}))},
        {"ids", coreml::MLFeatureValue(arrayOf(MLMultiArrayDataType::int32, {2}, {1, 2}))},
    });
    // 65504 is the largest finite half-precision value, so the widening is checked at the end of
    // its range.
    EXPECT_EQ(OstrelSynthesizer::readFloats(outputs, "half", 3), (std::vector<float>{0.5f, -2.0f, 65504.0f}));
    EXPECT_EQ(OstrelSynthesizer::readFloats(outputs, "double"), (std::vector<float>{0.1f, 1e-3f, -7.0f}));
    // With strides {3, 1}, element [1, 0] is storage[3], the value 3. A plain run through memory
    // would pick up the padding 9 as the third value.
    EXPECT_EQ(OstrelSynthesizer::readFloats(outputs, "strided", 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ostrelFailure([&] { OstrelSynthesizer::readFloats(outputs, "ids"); }),
              "Ostrel CoreML prediction failed: unsupported dtype for 'ids'");
    EXPECT_EQ(ostrelFailure([&] { OstrelSynthesizer::readFloats(outputs, "logw"); }),
              "Ostrel CoreML prediction failed: missing output 'logw'");
    // The view holds 4 elements, so asking for 5 is reported just like an output that is absent.
    EXPECT_EQ(ostrelFailure([&] { OstrelSynthesizer::readFloats(outputs, "strided", 5); }),
              "Ostrel CoreML prediction failed: missing output 'strided'");
}

TEST(OstrelSynthesizerPiecesTest, FadesFiveMillisecondsOrHalfAShortChunkAtEachEnd) {
    // The fade is the smaller of 120 and half the count rounded down, so 239 samples fade over 119
    // and 240 are the first to reach 120.
    struct Case {
        std::size_t count;
        std::size_t fade;
    };
    for (const auto& c : std::vector<Case>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {100, 50}, {239, 119}, {240, 120}, {1000, 120}}) {
        std::vector<float> samples(c.count, 1.0f);
        OstrelSynthesizer::applyEdgeFade(samples);
        for (std::size_t i = 0; i < c.count; ++i) {
            // This is the distance to the nearer end. With no samples the loop body never runs, so
            // count - 1 is not evaluated at 0.
            const std::size_t edge = std::min(i, c.count - 1 - i);
            // A single sample has a fade of 0, so the comparison is false, the division by 0 is
            // avoided and the sample keeps its full level. Two samples have a fade of 1 and both
            // become 0.
            const float expected = edge < c.fade ? float(edge) / float(c.fade) : 1.0f;
            EXPECT_EQ(samples[i], expected) << c.count << " samples, sample " << i;
        }
    }
}

}  // namespace
}  // namespace velomir
