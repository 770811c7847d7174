// The pieces both Unified recognizers share: the geometry, the normalized front end, the greedy
// decoder over models made in code, the streaming windower and the token timings.
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedStreamingWindower.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedTokenTimings.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using Window = UnifiedStreamingWindower::Window;

// An encoder frame is 1280 samples, or 80 ms. The window is 70 frames of left context plus chunk
// and look-ahead: for 7 and 7 that is 84 frames, 107520 samples. The latency counts chunk and
// look-ahead alone: 14 frames, 1120 ms.
TEST(UnifiedConfig, DerivesTheWindowGeometryOfEveryVariant) {
    struct Case {
        std::int64_t chunk, right, latency, window;
        const char* tag;
    };
    for (const auto& c : {Case{13, 13, 2080, 122880, "70_13_13"}, Case{7, 7, 1120, 107520, "70_7_7"},
                          Case{7, 1, 640, 99840, "70_7_1"}, Case{2, 2, 320, 94720, "70_2_2"}}) {
        const auto config = UnifiedConfig::standard(c.chunk, c.right);
        EXPECT_EQ(config.latencyMs(), c.latency) << c.tag;
        EXPECT_EQ(config.windowSamples(), c.window) << c.tag;
        EXPECT_EQ(config.encoderVariantTag(), c.tag);
        // A mel frame starts each 160 samples, plus one at the end: 107520 / 160 + 1 = 673. The
        // extractor's fixed output size must match this for each variant.
        EXPECT_EQ(config.windowSamples() / 160 + 1, UnifiedMelExtractor(128, c.window).totalFrames());
    }
}

TEST(UnifiedMelExtractor, NormalizesEachBandOverTheValidFramesAndZeroesTheRest) {
    const auto windowSamples = UnifiedConfig::standard(7, 7).windowSamples();
    UnifiedMelExtractor extractor(128, windowSamples);
    std::vector<float> window(std::size_t(windowSamples), 0.0f);
    // The modulo term makes the signal change over time, which gives the bands a spread that
    // normalization can scale to one.
    for (std::size_t n = 0; n < window.size(); ++n) window[n] = 0.3f * float(std::sin(0.05 * double(n) * (1 + double(n % 7))));

    const auto full = extractor.compute(window, windowSamples);
    // 673 frames are laid out but 672 are valid (107520 / 160), so the last column is padding.
    EXPECT_EQ(full.mel->shape(), (coreml::MLShape{1, 128, 673}));
    EXPECT_EQ(full.melLength->data<std::int32_t>()[0], 672);
    const float* mel = full.mel->data<float>();
    // The lowest, a middle and the highest band. The layout is band after band, so band m begins
    // at m * 673.
    for (int m : {0, 40, 127}) {
        double sum = 0, squares = 0;
        for (int t = 0; t < 672; ++t) sum += mel[m * 673 + t];
        for (int t = 0; t < 672; ++t) squares += (mel[m * 673 + t] - sum / 672) * (mel[m * 673 + t] - sum / 672);
        EXPECT_NEAR(sum / 672, 0.0, 1e-4) << m;
        // Dividing by 671, one less than the valid frames, pins the sample deviation; a division
        // by 672 would be the population form.
        EXPECT_NEAR(std::sqrt(squares / 671), 1.0, 1e-3) << m;
        EXPECT_EQ(mel[m * 673 + 672], 0.0f) << "the frame past the valid ones";
    }

    // Valid frames are whole hops of 160 samples, so 159 samples give none, just like 0. The mel
    // must then be all zeros even though the window itself holds signal.
    for (const std::int64_t valid : {0, 159}) {
        const auto tiny = extractor.compute(window, valid);
        EXPECT_EQ(tiny.melLength->data<std::int32_t>()[0], 0);
        const float* values = tiny.mel->data<float>();
        EXPECT_TRUE(std::all_of(values, values + tiny.mel->count(), [](float v) { return v == 0.0f; }));
    }
    // Silence gives bands without spread. The zero deviation must lead to exact zeros, not to NaN
    // from a division by zero.
    const auto silent = extractor.compute(std::vector<float>(std::size_t(windowSamples), 0.0f), windowSamples);
    EXPECT_TRUE(std::all_of(silent.mel->data<float>(), silent.mel->data<float>() + silent.mel->count(),
                            [](float v) { return v == 0.0f; }));
}

// A prediction network whose "decoder" output holds the fed token, h counting the steps and c
// the token fed last; a joint that answers `answer(frame value, fed token, call)`.
struct ScriptedDecoderModels {
    // The third argument counts joint calls from 0 over the whole life of the object; neither
    // reset() nor a new decode() call restarts it.
    std::function<int(int frameValue, int fed, int call)> answer;
    int jointCalls = 0, decoderCalls = 0;
    // Both model closures hold this object's address, so it must stay in place, neither copied nor
    // moved, while a decoder uses its models.
    std::shared_ptr<coreml::MLModel> decoder = coreml::MLModel::make(coreml::makeFunctionBackend(
        {}, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            ++decoderCalls;
            const auto fed = float(in.featureValue("targets")->multiArrayValue()->value(std::size_t(0)));
            const auto& h = *in.featureValue("h_in")->multiArrayValue();
            auto out = MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::float32);
            out->data<float>()[0] = fed;
            auto hOut = MLMultiArray::make(h.shape(), MLMultiArrayDataType::float32);
            auto cOut = MLMultiArray::make(h.shape(), MLMultiArrayDataType::float32);
            for (std::size_t i = 0; i < h.count(); ++i) {
                // Each step adds one, so starting from a zero state the value of h tells how many
                // tokens led to it.
                hOut->data<float>()[i] = float(h.value(i)) + 1;
                cOut->data<float>()[i] = fed;
            }
            return std::map<std::string, MLFeatureValue>{
                {"decoder", MLFeatureValue(out)}, {"h_out", MLFeatureValue(hOut)}, {"c_out", MLFeatureValue(cOut)}};
        }));
    std::shared_ptr<coreml::MLModel> joint = coreml::MLModel::make(coreml::makeFunctionBackend(
        {}, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            const int value = int(in.featureValue("encoder_step")->multiArrayValue()->value(std::size_t(0)));
            const int fed = int(in.featureValue("decoder_step")->multiArrayValue()->value(std::size_t(0)));
            auto id = MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::int32);
            id->data<std::int32_t>()[0] = answer(value, fed, jointCalls++);
            auto prob = MLMultiArray::make({1}, MLMultiArrayDataType::float32);
            prob->data<float>()[0] = 0.75f;
            return std::map<std::string, MLFeatureValue>{{"token_id", MLFeatureValue(id)},
                                                         {"token_prob", MLFeatureValue(prob)}};
        }));
};

// Channel 0 comes first in the {1, 2, frames} layout, so writing the first values.size() elements
// sets the value the joint reads for each frame.
std::shared_ptr<MLMultiArray> encoderFrames(const std::vector<float>& values) {
    auto array = MLMultiArray::make({1, 2, std::int64_t(values.size())}, MLMultiArrayDataType::float32);
    for (std::size_t t = 0; t < values.size(); ++t) array->data<float>()[t] = values[t];
    return array;
}

TEST(UnifiedRnntDecoder, EmitsUntilTheBlankAtMostTenTimesAFrameAndKeepsTheStateBeforeTheLastToken) {
    const auto config = UnifiedConfig::standard(7, 7);
    ScriptedDecoderModels models;
    UnifiedRnntDecoder decoder(models.decoder, models.joint, config);

    // A joint that never answers the blank: ten emissions on frame 0, then frame 1 goes on.
    models.answer = [](int, int, int call) { return call < 12 ? 5 : 1024; };
    // Decodes frames 0 and 1 with an offset of 40 for the reported frame. Calls 0 to 9 use up the
    // ten emissions of frame 0, calls 10 and 11 emit on frame 1 and call 12 answers the blank:
    // twelve tokens.
    auto emissions = decoder.decode(*encoderFrames({0, 0}), 0, 2, 40);
    ASSERT_EQ(emissions.size(), 12u);
    EXPECT_TRUE(std::all_of(emissions.begin(), emissions.begin() + 10, [](const auto& e) { return e.frame == 40; }));
    EXPECT_EQ(emissions[10].frame, 41);
    EXPECT_EQ(emissions[0].prob, 0.75f);

    // A then B on one frame (the frame's value once, then value + 1, then the blank).
    decoder.reset();
    // After a reset the blank stands in as the token fed first.
    EXPECT_EQ(decoder.lastToken(), 1024);
    // With value 20 the fed token goes from blank to 20 to 21: the answers are 20, then 21, then
    // the blank that ends the frame.
    models.answer = [](int value, int fed, int) { return fed == value + 1 ? 1024 : fed == value ? value + 1 : value; };
    emissions = decoder.decode(*encoderFrames({20}), 0, 1, 0);
    ASSERT_EQ(emissions, (std::vector<UnifiedRnntDecoder::Emission>{{20, 0, 0.75f}, {21, 0, 0.75f}}));
    EXPECT_EQ(decoder.lastToken(), 21);
    // The state before B was fed: blank then A fed from zero, so h = 2 and c = A.
    EXPECT_EQ(decoder.hState()->value(std::size_t(0)), 2.0);
    EXPECT_EQ(decoder.cState()->value(std::size_t(0)), 20.0);

    // No frames: no joint call, the state rewritten as it was.
    const int joints = models.jointCalls;
    // The range from 1 to 1 is empty. h staying at 2 shows that feeding the last token again at
    // the start of a call does not advance the kept state.
    EXPECT_TRUE(decoder.decode(*encoderFrames({20}), 1, 1, 0).empty());
    EXPECT_EQ(models.jointCalls, joints);
    EXPECT_EQ(decoder.lastToken(), 21);
    EXPECT_EQ(decoder.hState()->value(std::size_t(0)), 2.0);
}

// The state is committed at the end of a successful decode, so a throw in the middle must not
// leave a token or state from the failed call.
TEST(UnifiedRnntDecoder, AFailedJointKeepsTheStateOfTheCallBefore) {
    ScriptedDecoderModels models;
    UnifiedRnntDecoder decoder(models.decoder, models.joint, UnifiedConfig::standard(7, 7));
    models.answer = [](int value, int fed, int) { return fed == value ? 1024 : value; };
    // Uses joint calls 0 and 1: token 30, then the blank. The kept state has seen just the first
    // blank, hence h = 1.
    decoder.decode(*encoderFrames({30}), 0, 1, 0);
    models.answer = [](int value, int fed, int call) -> int {
        // Calls 2 and 3 still emit 31 and close the first frame; call 4, on the second frame,
        // throws.
        if (call > 3) throw std::runtime_error("joint failed");
        return fed == value ? 1024 : value;
    };
    EXPECT_THROW(decoder.decode(*encoderFrames({31, 32, 33}), 0, 3, 0), std::runtime_error);
    // Still 30, although 31 had already been emitted within the failed call.
    EXPECT_EQ(decoder.lastToken(), 30);
    EXPECT_EQ(decoder.hState()->value(std::size_t(0)), 1.0);
}

// A Window holds its start and end sample, the stream frame it starts at and the look-ahead frames
// held back. With 7 and 7 the first window needs 14 frames, 17920 samples, and each later one 7
// more, 8960 samples.
TEST(UnifiedStreamingWindower, CutsChunksWithLookAheadAndOneFinalFlush) {
    UnifiedStreamingWindower windower(UnifiedConfig::standard(7, 7));
    EXPECT_EQ(windower.nextWindow(10000, false), std::nullopt);
    EXPECT_EQ(windower.nextWindow(17920, false), (Window{0, 17920, 0, 7}));
    EXPECT_EQ(windower.nextWindow(26000, false), std::nullopt);
    // The end moves by one chunk while the start stays at 0, since the audio so far still fits the
    // 107520 sample window.
    EXPECT_EQ(windower.nextWindow(26880, false), (Window{0, 26880, 0, 7}));
    std::optional<Window> twelfth;
    for (int window = 3; window <= 12; ++window) twelfth = windower.nextWindow(17920 + 8960 * (window - 1), false);
    // The end is 17920 + 11 * 8960 = 116480. Less 107520 that starts at sample 8960, frame 7: the
    // first window of this stream whose start leaves 0.
    EXPECT_EQ(twelfth, (Window{8960, 116480, 7, 7}));
    // The final window starts at 12480 rounded up to a whole frame.
    EXPECT_EQ(windower.nextWindow(120000, true), (Window{12800, 120000, 10, 0}));
    EXPECT_TRUE(windower.finalFlushEmitted);
    // The flush is given out once; asking again with the same audio yields nothing.
    EXPECT_EQ(windower.nextWindow(120000, true), std::nullopt);

    UnifiedStreamingWindower shortStream(UnifiedConfig::standard(7, 7));
    // A final flush does not wait for a full chunk: 5000 samples form a window of their own, with
    // no look-ahead held back.
    EXPECT_EQ(shortStream.nextWindow(5000, true), (Window{0, 5000, 0, 0}));
    UnifiedStreamingWindower empty(UnifiedConfig::standard(7, 7));
    EXPECT_EQ(empty.nextWindow(0, true), std::nullopt);
    // Right after a window that ended at the available count, the flush decodes its look-ahead.
    UnifiedStreamingWindower exact(UnifiedConfig::standard(7, 7));
    exact.nextWindow(17920, false);
    // The same samples are cut again, now with 0 held back, so the 7 look-ahead frames of the
    // first window can be decoded.
    EXPECT_EQ(exact.nextWindow(17920, true), (Window{0, 17920, 0, 0}));
}

TEST(UnifiedTokenTimings, LowersThePreviousEndAndHoldsTheLastWithinTheAudio) {
    const TokenVocabulary vocabulary{{1, "\u2581He"}, {2, "llo"}, {3, "\u2581you"}};
    // At 0.08 s a frame, frame 10 starts at 0.8 s and frame 12 at 0.96 s. Id 9 is missing from the
    // vocabulary and gets no timing, which leaves three of the four tokens.
    const auto timings = UnifiedTokenTimings::make({{1, 10, 0.5f, 0}, {2, 10, 0.6f, 0}, {9, 11, 1, 0}, {3, 12, 0.7f, 0}},
                                                   vocabulary, 1.0, 0.08);
    ASSERT_EQ(timings.size(), 3u);
    EXPECT_EQ(timings[0].token, " He");
    // An end is first start + 0.08 and then lowered to the next token's start; here both start at
    // 0.8 s, so the duration is zero.
    EXPECT_DOUBLE_EQ(timings[0].endTime, timings[0].startTime) << "two tokens on one frame";
    EXPECT_DOUBLE_EQ(timings[1].startTime, 0.8);
    EXPECT_DOUBLE_EQ(timings[1].endTime, 0.88);
    EXPECT_DOUBLE_EQ(timings[2].startTime, 0.96);
    // 0.96 + 0.08 would be 1.04 s, past the 1.0 s of audio.
    EXPECT_DOUBLE_EQ(timings[2].endTime, 1.0) << "clamped to the audio";
    EXPECT_EQ(timings[2].confidence, 0.7f);
}

}  // namespace
}  // namespace velomir
