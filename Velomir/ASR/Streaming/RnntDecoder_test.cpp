/*
 * Drives RnntDecoder with scripted models whose script picks the token from the frame and the step
 * on that frame, so expected tokens, call counts and state can be worked out by hand. Each test
 * builds its own models, sets the script, constructs a decoder on them and decodes a small encoder
 * output. The models also record what they were fed, which lets the tests check the number of
 * steps and the carried state as well as the result.
 */
#include "Velomir/ASR/Streaming/RnntDecoder.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ASR/Streaming/RnntDecoderError.hpp"
#include "Velomir/ASR/Streaming/testdata/ScriptedEouModels.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace velomir {
namespace {

using testing::makeScriptedEouModels;
using testing::markedEncoderOutput;
using testing::kBlank;
using testing::kEou;

// True for a decoder that is as newly made or reset: blank as the last token, and both arrays of
// the full shape holding nothing but zeros.
bool freshState(const RnntDecoder& decoder) {
    if (decoder.lastToken() != kBlank) return false;
    for (const auto* state : {decoder.hState().get(), decoder.cState().get()}) {
        if (state->shape() != coreml::MLShape{1, 1, 640}) return false;
        for (std::size_t i = 0; i < state->count(); ++i)
            if (state->value(i) != 0) return false;
    }
    return true;
}

TEST(RnntDecoderTest, KeepsTwoTokensOfOneFrameWithoutAThirdStep) {
    auto models = makeScriptedEouModels();
    // Frame 0 would go on with 5, 6, 7; the limit of two steps cuts it after 6.
    models->script = [](int, int frame, int step) { return frame == 0 ? 5 + step : kBlank; };
    RnntDecoder decoder(models->decoder, models->joint);
    const auto result = decoder.decode(*markedEncoderOutput(2));
    EXPECT_EQ(result, (RnntDecoder::DecodeResult{{5, 6}, {0, 0}, false}));
    EXPECT_EQ((models->stepsOnFrame[{0, 0}]), 2);
    EXPECT_EQ((models->stepsOnFrame[{0, 1}]), 1);
    // Each step is fed the token before it; the state advanced twice.
    EXPECT_EQ(models->fedTokens, (std::vector<int>{kBlank, 5, 6}));
    EXPECT_EQ(decoder.lastToken(), 6);
    // Three steps ran, but the last answered blank, so its state was dropped and the count stays
    // at 2.
    EXPECT_EQ(decoder.hState()->value(0), 2);
}

TEST(RnntDecoderTest, EndTokenStopsTheCallAndNeverEntersTheState) {
    struct Case {
        const char* name;
        std::function<int(int, int, int)> script;
        RnntDecoder::DecodeResult expected;
        int lastToken;
        int jointCalls;
    };
    // With three frames, the second case takes two steps on frame 0 (7, blank) and two on frame 1
    // (8, end), hence 4 joint calls and no visit to frame 2; blank everywhere takes one step per
    // frame, hence 3.
    const std::vector<Case> cases = {
        {"on the first step", [](int, int, int) { return kEou; }, {{}, {}, true}, kBlank, 1},
        {"after tokens",
         [](int, int frame, int step) { return frame == 0 ? (step ? kBlank : 7) : frame == 1 ? (step ? kEou : 8) : 9; },
         {{7, 8}, {0, 1}, true}, 8, 4},
        {"blank everywhere", [](int, int, int) { return kBlank; }, {{}, {}, false}, kBlank, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto models = makeScriptedEouModels();
        models->script = c.script;
        RnntDecoder decoder(models->decoder, models->joint);
        EXPECT_EQ(decoder.decode(*markedEncoderOutput(3)), c.expected);
        EXPECT_EQ(decoder.lastToken(), c.lastToken);
        EXPECT_EQ(int(models->decoderSteps.size()), c.jointCalls);
        if (c.lastToken == kBlank) {
            EXPECT_TRUE(freshState(decoder));
        }
    }
}

TEST(RnntDecoderTest, DecodesTheFramesBetweenStartAndValidFrames) {
    struct Case {
        std::int64_t start;
        std::optional<std::int64_t> valid;
        std::vector<std::int64_t> frames;
    };
    // A limit of 10 is cut to the 3 frames there are; start 3 and the pair 2, 2 leave an empty
    // range.
    for (const auto& c : std::vector<Case>{{0, std::nullopt, {0, 1, 2}}, {0, 10, {0, 1, 2}}, {0, 2, {0, 1}},
                                           {1, std::nullopt, {1, 2}}, {3, std::nullopt, {}}, {2, 2, {}}}) {
        auto models = makeScriptedEouModels();
        models->script = [](int, int frame, int step) { return step == 0 ? 10 + frame : kBlank; };
        RnntDecoder decoder(models->decoder, models->joint);
        const auto result = decoder.decode(*markedEncoderOutput(3), c.start, c.valid);
        EXPECT_EQ(result.tokenFrames, c.frames) << "start " << c.start;
        std::vector<std::int64_t> ids;
        for (auto frame : c.frames) ids.push_back(10 + frame);
        EXPECT_EQ(result.tokenIds, ids);
        if (c.frames.empty()) {
            // An empty range must return before a model runs.
            EXPECT_TRUE(models->decoderSteps.empty() && freshState(decoder));
        }
    }
}

TEST(RnntDecoderTest, ReadsTheEncoderOutputThroughItsStrides) {
    // Frame-major storage of [1, 4, 3]: element (c, t) at t * 4 + c.
    std::vector<float> storage(12, 0.0f);
    // Channel 1 of frame t holds t, so the mark of frame 2 lies at 2 * 4 + 1 = 9. Reading the
    // array as densely packed would take index 1 * 3 + 2 = 5, which holds 1.
    for (int t = 0; t < 3; ++t) storage[std::size_t(t * 4 + 1)] = float(t);
    auto strided = coreml::MLMultiArray::wrap(storage.data(), {1, 4, 3}, coreml::MLMultiArrayDataType::float32, {12, 1, 4});
    auto models = makeScriptedEouModels();
    models->script = [](int, int frame, int step) { return step == 0 && frame == 2 ? 42 : kBlank; };
    RnntDecoder decoder(models->decoder, models->joint);
    EXPECT_EQ(decoder.decode(*strided).tokenFrames, (std::vector<std::int64_t>{2}));
}

TEST(RnntDecoderTest, UsesThePredictionOutputsLastPosition) {
    // One position passes through as it is, three make the decoder copy the last one; the joint
    // must see the same in both cases.
    for (int positions : {1, 3}) {
        auto models = makeScriptedEouModels();
        models->decoderPositions = positions;
        models->script = [](int, int, int step) { return step == 0 ? 5 : kBlank; };
        RnntDecoder decoder(models->decoder, models->joint);
        decoder.decode(*markedEncoderOutput(1));
        // The joint saw one position holding the fed token, not the -1 of the earlier positions.
        EXPECT_EQ(models->decoderSteps, (std::vector<float>{float(kBlank), 5})) << positions;
        EXPECT_EQ(models->decoderStepShapes.front(), (coreml::MLShape{1, 640, 1}));
    }
}

TEST(RnntDecoderTest, FailuresLeaveTheStateAsBeforeTheCall) {
    auto models = makeScriptedEouModels();
    models->script = [](int, int, int step) { return step == 0 ? 5 : kBlank; };
    RnntDecoder decoder(models->decoder, models->joint);
    decoder.decode(*markedEncoderOutput(1));
    // Keeps the pointer, so the later comparison checks that the very same array is still in
    // place, not just equal values.
    const auto h = decoder.hState();
    // The second frame's joint answers without "token_id", after the first frame emitted a token.
    models->stepsOnFrame.clear();
    models->script = [](int, int frame, int step) { return frame == 0 && step == 0 ? 6 : kBlank; };
    models->omitTokenIdFromFrame = 1;
    try {
        decoder.decode(*markedEncoderOutput(2));
        FAIL() << "a joint without token_id decoded";
    } catch (const RnntDecoderError& error) {
        EXPECT_EQ(error.errorCase(), RnntDecoderError::Case::missingOutput);
        EXPECT_STREQ(error.what(), "RNNT decoder missing expected output: token_id");
    }
    // The 6 accepted on frame 0 lived only in the working copy, so the 5 from the first call must
    // remain.
    EXPECT_EQ(decoder.lastToken(), 5);
    EXPECT_EQ(decoder.hState(), h);
    EXPECT_THROW(decoder.decode(*coreml::MLMultiArray::make({4, 3}, coreml::MLMultiArrayDataType::float32)), ASRError);
}

TEST(RnntDecoderTest, FusedModelMakesTheSameDecisionsInOneCallPerStep) {
    auto script = [](int, int frame, int step) { return frame == 1 ? (step == 0 ? 5 : 6) : frame == 2 && step == 0 ? kEou : kBlank; };
    auto separate = makeScriptedEouModels(), fused = makeScriptedEouModels();
    separate->script = fused->script = script;
    RnntDecoder reference(separate->decoder, separate->joint);
    RnntDecoder oneCall(fused->decoder, fused->joint, fused->fused);
    EXPECT_TRUE(oneCall.usesFusedModel());
    EXPECT_EQ(oneCall.decode(*markedEncoderOutput(4)), reference.decode(*markedEncoderOutput(4)));
    // One step on frame 0, two on frame 1 and one on frame 2, where the end token stops the call
    // before frame 3.
    EXPECT_EQ(fused->fusedCalls, 4);
    // The separate models were passed as well, but a fused model takes precedence.
    EXPECT_TRUE(fused->decoderSteps.empty());
    EXPECT_EQ(oneCall.lastToken(), 6);
    oneCall.reset();
    EXPECT_TRUE(freshState(oneCall));
}

}  // namespace
}  // namespace velomir
