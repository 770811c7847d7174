// One LuxTTS span on the generated models: the checks made before any model runs, the frame
// arithmetic and vocoder buckets, the noise seed and the prompt's loudness; and the solver.
#include "Velomir/TTS/LuxTTS/LuxTtsSynthesizer.hpp"

#include "Velomir/TTS/LuxTTS/LuxTtsModelStore.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSolver.hpp"
#include "Velomir/TTS/LuxTTS/testdata/LuxTtsTestSet.hpp"
#include "Velomir/TTS/LuxTTS/testdata/LuxTtsTestSignals.hpp"

#include <gmock/gmock.h>


namespace velomir {
namespace {

using ::testing::Contains;
using testing::letterTokens;
using testing::luxTtsFailure;

// Samples whose prompt has exactly `frames` mel frames.
std::size_t samplesFor(int frames) { return std::size_t(frames) * 256; }

// Runs the synthesizer on the set's models, loaded before each test, with prompts measured in mel
// frames so that a test can choose the frame counts exactly.
class LuxTtsSynthesizerTest : public testing::LuxTtsSetTest {
protected:
    void SetUp() override {
        // The base's set-up comes first, then the loading that synthesize relies on.
        LuxTtsSetTest::SetUp();
        store->loadIfNeeded();
    }
    // The generated length follows from the arguments as ceil(promptFrames / promptTokens ×
    // textTokens / speed), so run(40, 4, 4) gives 40 frames. The default seed is fixed, which
    // keeps runs repeatable.
    LuxTtsSynthesisResult run(int promptFrames, std::size_t promptTokens, std::size_t textTokens, float speed = 1,
                              std::uint64_t seed = 7) {
        return synthesizer.synthesize(letterTokens(promptTokens), letterTokens(textTokens), tone(samplesFor(promptFrames)), seed,
                                      speed);
    }
    // Must stay declared before the synthesizer, whose initializer takes this pointer; members are
    // initialized in order of declaration.
    std::shared_ptr<LuxTtsModelStore> store = std::make_shared<LuxTtsModelStore>(models(), "gpu");
    LuxTtsSynthesizer synthesizer{AppLogger("LuxTtsSynthesizer"), store};
};

// Each row passes the checks that come before the one it is meant for. For example, 100 frames
// with 25 and 139 tokens make 656 frames in all, within 1024, and fail only on the 556 generated
// ones. In the last row 5 generated frames make 15 in all, too few for 150 tokens.
TEST_F(LuxTtsSynthesizerTest, RefusesWhatDoesNotFitBeforeAnyModelRuns) {
    struct Case { std::function<void()> call; std::string message; };
    // Not empty, so it gets past the "no samples" check and fails on its loudness.
    const auto silent = std::vector<float>(4096, 0.0f);
    const std::vector<Case> cases{
        {[&] { synthesizer.synthesize({}, letterTokens(3), tone(4096), 1, 1); }, "LuxTTS tokenizer failure: prompt produced no tokens"},
        {[&] { synthesizer.synthesize(letterTokens(3), {}, tone(4096), 1, 1); }, "LuxTTS tokenizer failure: text produced no tokens"},
        {[&] { synthesizer.synthesize(letterTokens(3), letterTokens(3), {}, 1, 1); }, "LuxTTS prompt audio invalid: no samples"},
        {[&] { run(10, 3, 3, 0); }, "LuxTTS prompt audio invalid: speed must be > 0 (got 0.0)"},
        {[&] { run(10, 3, 3, -1.5f); }, "LuxTTS prompt audio invalid: speed must be > 0 (got -1.5)"},
        {[&] { run(10, 3, 3, std::nanf("")); }, "LuxTTS prompt audio invalid: speed must be > 0 (got nan)"},
        {[&] { synthesizer.synthesize(letterTokens(3), letterTokens(3), silent, 1, 1); }, "LuxTTS prompt audio invalid: prompt audio is silent"},
        {[&] { synthesizer.synthesize(letterTokens(3), letterTokens(3), tone(127), 1, 1); },
         "LuxTTS prompt audio invalid: prompt too short for one mel frame"},
        {[&] { run(10, 128, 128); }, "LuxTTS input exceeds the fixed CoreML shape bucket: prompt + text tokens 256 + pad slot > 256"},
        {[&] { run(469, 38, 45); },  // 469 / 38 × 45 → 556 frames
         "LuxTTS input exceeds the fixed CoreML shape bucket: features length 1025 > 1024 frames (shorter text or shorter prompt required)"},
        {[&] { run(1, 1, 1); }, "LuxTTS tokenizer failure: estimated only 1 generated frames — text too short"},
        {[&] { run(100, 25, 139); },  // 100 / 25 × 139 = 556
         "LuxTTS input exceeds the fixed CoreML shape bucket: generated frames 556 exceed the largest vocoder bucket (555)"},
        {[&] { run(10, 100, 50); },
         "LuxTTS duration estimate is degenerate: features length 15 < token count 150 yields < 1 frame per token, which "
         "would collapse every frame onto the pad slot (prompt too short or too many tokens)"},
    };
    // Compares whole messages, so the numbers and the wording are both fixed here.
    for (const auto& c : cases) EXPECT_EQ(luxTtsFailure(c.call), c.message);
    // A speed so small that the estimate leaves the 64-bit range.
    EXPECT_THAT(luxTtsFailure([&] { run(10, 3, 3, 1e-30f); }),
                ::testing::MatchesRegex("LuxTTS input exceeds the fixed CoreML shape bucket: features length [0-9.]+e\\+30 > "
                                        "1024 frames \\(shorter text or shorter prompt required\\)"));
    // The synthesizer logs its line just before it returns, so an empty log shows that no call
    // completed.
    EXPECT_TRUE(log.messages("LuxTtsSynthesizer").empty());
}

TEST_F(LuxTtsSynthesizerTest, FramesChooseTheVocoderBucketAndSetTheLength) {
    // The rows sit at the limits: 2 frames is the fewest accepted, 282 and 283 lie on either side
    // of the smaller bucket, and 469 / 11 × 13 = 554.3 rounds up to 555, which fills both the
    // larger bucket and the 1024 frames. The last row shows the speed: 100 / 10 × 30 / 2 = 150.
    struct Case { int promptFrames; std::size_t promptTokens, textTokens; float speed; int generated, bucket; };
    for (const auto& c : std::vector<Case>{{2, 1, 1, 1, 2, 282},
                                           {282, 1, 1, 1, 282, 282},
                                           {283, 1, 1, 1, 283, 555},
                                           {469, 11, 13, 1, 555, 555},  // features length 1024 exactly
                                           {100, 10, 30, 2, 150, 282}}) {
        const auto result = run(c.promptFrames, c.promptTokens, c.textTokens, c.speed);
        EXPECT_EQ(result.generatedFrames, c.generated);
        EXPECT_EQ(result.promptFrames, c.promptFrames);
        EXPECT_EQ(result.featuresLength, c.promptFrames + c.generated);
        EXPECT_EQ(result.sampleRate, 48000);
        // One hop of 512 samples fewer than the frames would suggest: 2 frames give 512 samples,
        // 555 give 283648.
        EXPECT_EQ(result.samples.size(), std::size_t(c.generated - 1) * 512);
        // Looks for the line anywhere in the log, so lines from other rows do no harm.
        EXPECT_THAT(log.messages("LuxTtsSynthesizer"),
                    Contains("LuxTTS synth: prompt " + std::to_string(c.promptFrames) + " frames, generated " +
                             std::to_string(c.generated) + " frames (bucket " + std::to_string(c.bucket) + "), " +
                             std::to_string((c.generated - 1) * 512) + " samples @48kHz"));
    }
    // The generated frames sound the vocoder's tone: 0.4 sin(2π 5 n / 512) + 0.001 × 10 × 0.1.
    const auto result = run(40, 4, 4);
    // Sample 128 lies 5 × 128 / 512 = 1.25 periods into the tone, at a crest where the sine is 1,
    // so about 0.401 is expected.
    EXPECT_NEAR(result.samples[128], 0.4f * float(std::sin(2 * std::numbers::pi * 5 * 128 / 512.0)) + 0.001f, 1e-5);
}

TEST_F(LuxTtsSynthesizerTest, APromptBeyondFiveSecondsIsCutAndAQuietOneRaised) {
    // One sample more than 5 s at 24 kHz. With the same seed and tokens the two outputs must match
    // exactly, which shows that the extra sample reaches neither the loudness nor the mel. Half as
    // many text tokens as prompt tokens keeps the generated frames within the buckets.
    const auto full = tone(120001);
    const auto cut = std::vector<float>(full.begin(), full.begin() + 120000);
    EXPECT_EQ(synthesizer.synthesize(letterTokens(40), letterTokens(20), full, 3, 1).samples,
              synthesizer.synthesize(letterTokens(40), letterTokens(20), cut, 3, 1).samples);
    // RMS 0.05 (a 0.0707 sine): the output is halved; RMS 0.1 or more leaves it as it is.
    const auto loud = synthesizer.synthesize(letterTokens(4), letterTokens(4), tone(2560, 0.5f), 3, 1).samples;
    // A sine's RMS is its amplitude divided by √2: 0.0707107 gives 0.05, half the target, while
    // the 0.5 of the loud prompt gives about 0.35 and is left alone.
    const auto quiet = synthesizer.synthesize(letterTokens(4), letterTokens(4), tone(2560, 0.0707107f), 3, 1).samples;
    // Fatal on a mismatch, because the loop indexes both vectors by the size of one.
    ASSERT_EQ(loud.size(), quiet.size());
    // A stride of 97 samples the wave at varied phases without comparing every value.
    for (std::size_t n = 0; n < loud.size(); n += 97) EXPECT_NEAR(quiet[n], loud[n] * 0.5f, 2e-4) << n;
}

// Sets noisyDecoder in the bundle layout, for tests that need the seed's effect to show in the
// samples.
class LuxTtsNoisySynthesizerTest : public LuxTtsSynthesizerTest {
protected:
    mlbundle::LuxTtsBundles layout() const override { return {.noisyDecoder = true}; }
};

// All runs share the same frame counts, so the vectors are equally long and a difference can only
// come from their values. Equality is exact: a repeated seed must give identical samples.
// Comparing 0 with 1 as well shows that zero is not simply treated as the next seed.
TEST_F(LuxTtsNoisySynthesizerTest, TheSeedDecidesTheNoiseAndZeroStandsForTheFixedState) {
    const auto zero = run(40, 4, 4, 1, 0);
    EXPECT_EQ(zero.samples, run(40, 4, 4, 1, 0xDEADBEEFCAFEBABEull).samples);
    EXPECT_EQ(run(40, 4, 4, 1, 5).samples, run(40, 4, 4, 1, 5).samples);
    EXPECT_NE(run(40, 4, 4, 1, 5).samples, run(40, 4, 4, 1, 6).samples);
    EXPECT_NE(zero.samples, run(40, 4, 4, 1, 1).samples);
}

TEST(LuxTtsSolver, ScheduleEstimateTokenIndicesAndEulerStep) {
    const auto steps = LuxTtsSolver::timeSteps(4, 0.5);
    // Four steps need five times, since each step reads its own time and the next.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_DOUBLE_EQ(steps[0], 0);
    // The times are 0.5t / (1 - 0.5t) at even quarters: t = 0.25 gives 0.125 / 0.875 = 1/7, and t
    // = 0.75 gives 0.375 / 0.625 = 0.6. They crowd towards 0, so the last step is the longest.
    EXPECT_DOUBLE_EQ(steps[1], 1.0 / 7);
    EXPECT_DOUBLE_EQ(steps[2], 1.0 / 3);
    EXPECT_DOUBLE_EQ(steps[3], 0.6);
    EXPECT_DOUBLE_EQ(steps[4], 1.0);

    EXPECT_EQ(LuxTtsSolver::estimateFeaturesLength(200, 20, 50, 1.0), 700);
    // The prompt's 200 frames plus 200 / 20 × 51 / 2 = 255 for the text.
    EXPECT_EQ(LuxTtsSolver::estimateFeaturesLength(200, 20, 51, 2.0), 200 + 255);
    // Each token gets 10 / 3, rounded down to 3 frames; the one left over takes index 3, the pad
    // slot.
    EXPECT_EQ(LuxTtsSolver::tokenIndices(3, 10), (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(luxTtsFailure([] { LuxTtsSolver::tokenIndices(100, 99); }),
              "LuxTTS duration estimate is degenerate: features length 99 < token count 100 yields < 1 frame per token, "
              "which would collapse every frame onto the pad slot (prompt too short or too many tokens)");

    const std::vector<double> x{1, 2}, v{0.5, -1};
    // The last step goes straight to time 1: 1 + 0.4 × 0.5 = 1.2 and 2 - 0.4 × 1 = 1.6.
    const auto last = LuxTtsSolver::eulerStep(x, v, 0.6, 1.0, true);
    EXPECT_DOUBLE_EQ(last[0], 1.2);
    EXPECT_DOUBLE_EQ(last[1], 1.6);
    // Elsewhere the two ends are mixed by the next time: for the first value 0.875 and 1.375 in
    // equal parts give 1.125, for the second 2.25 and 1.25 give 1.75.
    const auto mid = LuxTtsSolver::eulerStep(x, v, 0.25, 0.5, false);
    EXPECT_DOUBLE_EQ(mid[0], 0.5 * (1 - 0.125) + 0.5 * (1 + 0.375));
    EXPECT_DOUBLE_EQ(mid[1], 0.5 * (2 + 0.25) + 0.5 * (2 - 0.75));
}

}  // namespace
}  // namespace velomir
