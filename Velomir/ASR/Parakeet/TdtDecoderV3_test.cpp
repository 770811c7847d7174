#include "Velomir/ASR/Parakeet/TdtDecoderV3.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedTdtModels.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using testing::JointAnswer;

constexpr int kBlank = 8192;
constexpr int kHidden = 4;

ASRConfig smallConfig(TdtConfig tdt = {}) {
    ASRConfig config = ASRConfig::defaultConfig();
    config.tdtConfig = std::move(tdt);
    config.encoderHiddenSize = kHidden;
    return config;
}

struct DecoderTest : ::testing::Test {
    std::shared_ptr<testing::ScriptedModels> models = testing::makeScriptedModels();
    TdtDecoderState state{2};

    TdtHypothesis decode(int frames, const std::vector<JointAnswer>& script,
                         const TdtWindowOptions& options = {}, TdtConfig tdt = {},
                         float markerBase = 0) {
        models->script.assign(script.begin(), script.end());
        TdtDecoderV3 decoder(smallConfig(std::move(tdt)));
        auto output = testing::countingEncoderOutput(frames, markerBase, kHidden);
        return decoder.decode(output, frames, frames, *models->decoder, *models->joint, state,
                              options);
    }
};

TEST_F(DecoderTest, TwoWindowsWithTheCarryAndTheLastChunkFlush) {
    // Window one (frames 0-3): blank, then 42 and 7 at frame 1, then a blank jumping two
    // frames past the end.
    auto first = decode(4,
                        {{kBlank, 0.9f, 1}, {42, 0.75f, 0}, {7, 1.5f, 0}, {kBlank, 0.5f, 4}},
                        {.startFrame = 0});
    EXPECT_THAT(first.ySequence, ElementsAre(42, 7));
    EXPECT_THAT(first.timestamps, ElementsAre(1, 1));
    EXPECT_THAT(first.tokenDurations, ElementsAre(0, 1));  // the second symbol at a frame moves on
    EXPECT_THAT(first.tokenConfidences, ElementsAre(0.75f, 1.0f));
    EXPECT_FLOAT_EQ(first.score, 1.75f);
    EXPECT_EQ(first.lastToken, 7);
    EXPECT_THAT(models->jointFrames, ElementsAre(0, 1, 1, 2));
    EXPECT_THAT(models->fedTokens, ElementsAre(kBlank, 42, 7));  // primed, then each emission
    EXPECT_EQ(state.lastToken, 7);
    EXPECT_EQ(state.timeJump, 2);
    EXPECT_EQ(state.predictorOutput, nullptr);  // a fresh state carries no predictor output
    EXPECT_EQ(state.hiddenState->value(0), 3);  // three decoder steps advanced it in place

    // Window two (global frames 4-8), the last one: it starts at the carry, frame 2; token 9
    // there, then a blank past the end; the flush then reads frames 4, 4, 3, 4, 4, 3 and stops
    // after five blanks in a row.
    models->fedTokens.clear();
    models->jointFrames.clear();
    auto second = decode(5,
                         {{9, 0.6f, 1},
                          {kBlank, 0.5f, 2},
                          {11, std::numeric_limits<float>::quiet_NaN(), 3},
                          {kBlank, 1, 0},
                          {kBlank, 1, 0},
                          {kBlank, 1, 0},
                          {kBlank, 1, 0},
                          {kBlank, 1, 0}},
                         {.finalWindow = true, .frameOffset = 4}, {}, 100);
    EXPECT_THAT(second.ySequence, ElementsAre(9, 11));
    EXPECT_THAT(second.timestamps, ElementsAre(6, 8));
    EXPECT_THAT(second.tokenDurations, ElementsAre(1, 3));  // the flush records the bin's duration
    EXPECT_THAT(second.tokenConfidences, ElementsAre(0.6f, 0.0f));
    EXPECT_THAT(models->jointFrames, ElementsAre(102, 103, 104, 104, 103, 104, 104, 103));
    // The carried last token is fed again, as the carry leaves no predictor output.
    EXPECT_THAT(models->fedTokens, ElementsAre(7, 9, 11));
    EXPECT_TRUE(models->script.empty());
    EXPECT_EQ(state.lastToken, 11);
    EXPECT_EQ(state.timeJump, std::nullopt);
    EXPECT_EQ(state.predictorOutput, nullptr);
}

TEST_F(DecoderTest, FirstFrameComesFromTheCarry) {
    struct Case {
        std::optional<int> carry;
        int shift;
        int frames;
        std::vector<float> framesRead;
    } cases[] = {
        {std::nullopt, 2, 4, {2, 3}},  // no carry: the shift itself
        {3, -2, 4, {1, 2, 3}},         // carry plus shift
        {3, -12, 3, {0, 1, 2}},        // never before frame 0
        {0, 0, 27, {25, 26}},          // carry 0 and shift 0 skip the context frames
        {0, 0, 25, {}},                // ... which leaves nothing of a short window
    };
    for (const auto& c : cases) {
        state = TdtDecoderState(2);
        state.timeJump = c.carry;
        models->jointFrames.clear();
        auto hypothesis = decode(c.frames, std::vector<JointAnswer>(3, {kBlank, 1, 1}),
                                 {.frameShift = c.shift});
        EXPECT_EQ(models->jointFrames, c.framesRead) << c.shift;
        EXPECT_TRUE(hypothesis.ySequence.empty());
        if (c.framesRead.empty()) {
            EXPECT_EQ(state.timeJump, c.carry) << "state left untouched";
        }
    }
}

TEST_F(DecoderTest, EarlyReturnsLeaveTheStateUntouched) {
    state.timeJump = 4;
    for (int length : {0, 1}) {
        models->script = {{7, 1, 1}};
        TdtDecoderV3 decoder(smallConfig());
        auto hypothesis = decoder.decode(testing::countingEncoderOutput(4), length, 4,
                                         *models->decoder, *models->joint, state,
                                         {.finalWindow = true});
        EXPECT_TRUE(hypothesis.ySequence.empty());
        EXPECT_EQ(hypothesis.decState->hiddenState, state.hiddenState);
    }
    EXPECT_TRUE(models->fedTokens.empty());
    EXPECT_EQ(state.timeJump, 4);
}

TEST_F(DecoderTest, PerFrameSymbolLimitForcesTheFrameOn) {
    // One symbol per frame: every emission moves on by one frame beyond its advance; at the
    // last frame the same token is emitted again until the token cap ends the call.
    TdtConfig tdt;
    tdt.maxSymbolsPerStep = 1;
    tdt.maxTokensPerChunk = 4;
    auto hypothesis = decode(3, std::vector<JointAnswer>(5, {5, 1, 0}), {.startFrame = 0}, tdt);
    EXPECT_THAT(hypothesis.timestamps, ElementsAre(0, 1, 2, 2));
    EXPECT_THAT(models->jointFrames, ElementsAre(0, 1, 2, 2, 2));
    EXPECT_THAT(models->fedTokens, ElementsAre(kBlank, 5, 5, 5, 5));  // the fifth is dropped
    EXPECT_EQ(state.timeJump, 2 - 3);  // stopped before the window's end
}

TEST_F(DecoderTest, TokenCapAndTokensPastTheEndAreDropped) {
    TdtConfig tdt;
    tdt.maxTokensPerChunk = 2;
    auto capped = decode(8, std::vector<JointAnswer>(3, {5, 1, 1}), {.startFrame = 0}, tdt);
    EXPECT_THAT(capped.ySequence, ElementsAre(5, 5));
    EXPECT_THAT(models->fedTokens, ElementsAre(kBlank, 5, 5));

    state = TdtDecoderState(2);
    models->fedTokens.clear();
    auto pastEnd = decode(3, {{5, 1, 4}}, {.startFrame = 0});
    EXPECT_TRUE(pastEnd.ySequence.empty());
    EXPECT_EQ(pastEnd.lastToken, std::nullopt);
    EXPECT_THAT(models->fedTokens, ElementsAre(kBlank));  // never fed to the decoder
    EXPECT_EQ(state.timeJump, 1);
}

TEST_F(DecoderTest, TokensBeforeTheSuppressionFrameAreSetAside) {
    auto hypothesis = decode(12, {{5, 1, 4}, {kBlank, 1, 1}, {6, 0.5f, 4}, {kBlank, 1, 4}},
                             {.frameOffset = 90, .suppressBeforeFrame = 95, .startFrame = 0});
    EXPECT_THAT(hypothesis.suppressedTokens, ElementsAre(5));
    EXPECT_THAT(hypothesis.suppressedTimestamps, ElementsAre(90));
    EXPECT_THAT(hypothesis.ySequence, ElementsAre(6));
    EXPECT_THAT(hypothesis.timestamps, ElementsAre(95));
    EXPECT_EQ(hypothesis.lastToken, 6);
    EXPECT_THAT(models->fedTokens, ElementsAre(kBlank, 5, 6));  // both feed the decoder
}

TEST_F(DecoderTest, DurationBinOutsideTheTableFails) {
    try {
        decode(4, {{5, 1, 5}}, {.startFrame = 0});
        FAIL() << "expected a failure";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Duration bin index out of range: 5");
    }
}

TEST_F(DecoderTest, AllBlanksOnTheLastChunkRunFiveFlushSteps) {
    auto hypothesis = decode(3, std::vector<JointAnswer>(8, {kBlank, 1, 0}),
                             {.finalWindow = true, .startFrame = 0});
    EXPECT_TRUE(hypothesis.ySequence.empty());
    EXPECT_EQ(models->jointFrames.size(), 3u + 5u);  // one per frame, then the flush
    EXPECT_THAT(models->fedTokens, ElementsAre(kBlank));  // only the priming
}

TEST_F(DecoderTest, TheFlushTakesNoTokenTwiceFromOneFrame) {
    // Frames 0-2: token 5 at frame 2, then a blank past the end. The flush reads frame 2 again
    // (5 there once more, already taken), frame 2 (7, new), frame 1 (5, new there), then five
    // blanks in a row.
    auto hypothesis = decode(3,
                             {{kBlank, 1, 1},
                              {kBlank, 1, 1},
                              {5, 0.5f, 0},
                              {kBlank, 1, 1},
                              {5, 0.25f, 1},
                              {7, 0.75f, 1},
                              {5, 0.5f, 1},
                              {kBlank, 1, 0},
                              {kBlank, 1, 0},
                              {kBlank, 1, 0},
                              {kBlank, 1, 0},
                              {kBlank, 1, 0}},
                             {.finalWindow = true, .startFrame = 0});
    EXPECT_THAT(hypothesis.ySequence, ElementsAre(5, 7, 5));
    EXPECT_THAT(models->jointFrames, ElementsAre(0, 1, 2, 2, 2, 2, 1, 2, 2, 1, 2, 2));
    EXPECT_THAT(models->fedTokens, ElementsAre(kBlank, 5, 7, 5));  // the repeat is not fed
    EXPECT_TRUE(models->script.empty());
}

TEST_F(DecoderTest, PunctuationEndsThePredictorCarry) {
    auto entry = coreml::MLMultiArray::make({1, 640, 1}, coreml::MLMultiArrayDataType::float32);
    for (auto [punctuation, lastToken, carried] :
         {std::tuple{std::optional<std::set<std::int64_t>>{}, 7956, false},
          std::tuple{std::optional<std::set<std::int64_t>>{}, 12, true},
          std::tuple{std::optional<std::set<std::int64_t>>{{12}}, 12, false}}) {
        state = TdtDecoderState(2);
        state.predictorOutput = entry;
        decode(3, {{lastToken, 1, 1}, {kBlank, 1, 4}},
               {.punctuationTokenIds = punctuation, .startFrame = 0});
        EXPECT_EQ(state.lastToken, lastToken);
        EXPECT_EQ(state.predictorOutput, carried ? entry : nullptr) << lastToken;
    }
}

TEST_F(DecoderTest, CyrillicHintReplacesLatinTokensWithTheirTopKAlternative) {
    const TokenVocabulary vocabulary = {{1, "\u2581hello"}, {2, "\u2581\u043f\u0440\u0438"}, {3, ","}};
    auto hypothesis = decode(
        4, {{1, 0.9f, 1, std::vector<int>{1, 2}, std::vector<float>{2.0f, 1.0f}}, {kBlank, 1, 4}},
        {.language = Language::russian, .vocabulary = &vocabulary, .startFrame = 0});
    ASSERT_THAT(hypothesis.ySequence, ElementsAre(2));
    EXPECT_NEAR(hypothesis.tokenConfidences[0], 1 / (1 + std::exp(1.0f)), 1e-6);
    EXPECT_THAT(models->fedTokens, ElementsAre(kBlank, 2));

    // The older decoder never filters, whatever the hint.
    state = TdtDecoderState(2);
    TdtDecoderV2 older(smallConfig());
    EXPECT_EQ(older.config().tdtConfig.blankId, 1024);
    models->script = {{1, 0.9f, 1, std::vector<int>{1, 2}}, {1024, 1, 4}};
    auto unfiltered = older.decode(testing::countingEncoderOutput(4), 4, 4, *models->decoder,
                                   *models->joint, state,
                                   {.language = Language::russian, .vocabulary = &vocabulary,
                                    .startFrame = 0});
    EXPECT_THAT(unfiltered.ySequence, ElementsAre(1));  // the unpaired top-K is never read
}

TEST_F(DecoderTest, TopKMustComeAsAPairWhenALanguageIsGiven) {
    const TokenVocabulary vocabulary = {{1, "a"}};
    try {
        decode(4, {{1, 1, 1, std::vector<int>{1}}},
               {.language = Language::english, .vocabulary = &vocabulary, .startFrame = 0});
        FAIL() << "expected a failure";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Joint decision top-K outputs must be "
                                   "present as a pair (top_k_ids + top_k_logits)");
    }
}

}  // namespace
}  // namespace velomir
