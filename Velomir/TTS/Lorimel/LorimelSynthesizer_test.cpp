// The Lorimel chunk synthesizer over scripted models: frames from durations, the stretched
// features and seeded noise the acoustic model receives, outputs read through their strides, and
// every refusal with its text.
#include "Velomir/TTS/Lorimel/LorimelSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/TTS/Lorimel/LorimelError.hpp"
#include "Velomir/TTS/Lorimel/testdata/LorimelTestSet.hpp"
#include "Velomir/TTS/PairedGaussianNoise.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using coreml::MLShape;
namespace LS = LorimelSynthesizer;
using Outputs = std::map<std::string, MLFeatureValue>;
using testhub::errorOf;

// `value` is called with the flat logical index, the last dimension running fastest, and setValue
// stores the result in the array's own type, which lets a test script a float16 output.
std::shared_ptr<MLMultiArray> scriptedFloats(const MLShape& shape, const std::function<float(std::size_t)>& value,
                                     MLMultiArrayDataType type = MLMultiArrayDataType::float32) {
    auto array = MLMultiArray::make(shape, type);
    for (std::size_t i = 0; i < array->count(); ++i) array->setValue(i, value(i));
    return array;
}

// A text model whose outputs the test sets: its durations, and "d" and "asr_tok" of shapes
// [1, 224, T] and [1, 512, T] (unless changed) holding channel × 1000 + token.
struct LorimelScriptedText {
    // One per id is needed: at() throws on a shorter list, which synthesizeChunk would report as a
    // failed prediction.
    std::vector<float> durations = {};
    // Replaces the shape of "d" alone; its values still follow the flat index and the number of
    // ids.
    std::optional<MLShape> dShape = std::nullopt;
    std::vector<std::int32_t> receivedIds = {};

    // The backend captures `this`, so the struct must outlive the model and must not be moved
    // while the model is in use. The fields are read at prediction time, so changes made after
    // model() still count.
    std::shared_ptr<coreml::MLModel> model() {
        return coreml::MLModel::make(coreml::makeFunctionBackend({}, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            const auto ids = in.featureValue("input_ids")->multiArrayValue();
            receivedIds.assign(ids->data<std::int32_t>(), ids->data<std::int32_t>() + ids->count());
            const auto T = std::int64_t(ids->count());
            // The quotient is the channel and the remainder the token: with T = 3, index 16 is
            // channel 5, token 1, giving 5001. The largest values stay far below 2^24, so floats
            // hold them exactly and the tests can compare with ==.
            const auto tokenFeature = [T](std::size_t i) { return float(i / std::size_t(T)) * 1000 + float(i % std::size_t(T)); };
            return Outputs{
                {"duration", MLFeatureValue(scriptedFloats({1, T}, [&](std::size_t i) { return durations.at(i); }))},
                {"d", MLFeatureValue(scriptedFloats(dShape.value_or(MLShape{1, 224, T}), tokenFeature))},
                {"asr_tok", MLFeatureValue(scriptedFloats({1, 512, T}, tokenFeature))},
            };
        }));
    }
};

// An acoustic model that keeps its inputs and answers with `audio(F)`, by default the noise.
struct LorimelScriptedAcoustic {
    // Each prediction replaces these entries, so a test that compares two calls has to copy the
    // values in between.
    std::map<std::string, std::shared_ptr<MLMultiArray>> received;
    // Gets the noise because its element count tells how many samples are expected. Echoing it by
    // default lets a test see that the audio comes back unaltered.
    std::function<std::shared_ptr<MLMultiArray>(const MLMultiArray& noise)> audio = [](const MLMultiArray& noise) {
        return scriptedFloats({1, std::int64_t(noise.count())}, [&](std::size_t i) { return float(noise.value(i)); });
    };

    std::shared_ptr<coreml::MLModel> model() {
        return coreml::MLModel::make(coreml::makeFunctionBackend({}, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            for (const char* name : {"en", "asr", "noise"}) received[name] = in.featureValue(name)->multiArrayValue();
            return Outputs{{"audio", MLFeatureValue(audio(*received["noise"]))}};
        }));
    }
    // Reads the storage as one dense block, which fits the arrays the synthesizer builds but would
    // misread padded ones. at() throws if no prediction has run yet.
    std::vector<float> values(const std::string& name) const {
        const auto& array = *received.at(name);
        return {array.data<float>(), array.data<float>() + array.count()};
    }
};

TEST(LorimelSynthesizerTest, DurationsBecomeWholeFramesScaledByTheSpeed) {
    // At speed 2 the quotients are 0.1, 1.8 and 1.25, which round to 0, 2 and 1 before the first
    // is raised to 1. In the third row 0.5 ties to 0 and -3 stays negative, and both are raised to
    // 1.
    const struct {
        std::vector<float> durations;
        float speed;
        std::vector<std::int64_t> frames;
    } cases[] = {
        {{0.2f, 3.6f, 2.5f}, 1, {1, 4, 2}},  // 0 raised to 1, 2.5 to even
        {{0.2f, 3.6f, 2.5f}, 2, {1, 2, 1}},
        {{1.5f, 0.5f, -3}, 1, {2, 1, 1}},
        {{3, 3}, 0.5f, {6, 6}},
    };
    for (const auto& row : cases) EXPECT_EQ(LS::framesForDurations(row.durations, row.speed), row.frames);
    // 1e30 is a finite float but lies far beyond 2^63, about 9.2e18, so it covers the range half
    // of the check, which shares its text with the other half.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f})
        EXPECT_EQ(errorOf([&] { LS::framesForDurations(std::vector<float>{1, bad}, 1); }),
                  "Lorimel CoreML prediction failed: output 'duration' is not finite")
            << bad;
}

TEST(LorimelSynthesizerTest, TheAcousticModelReadsStretchedFeaturesAndTheSeedsNoise) {
    LorimelScriptedText text{{0.2f, 3.6f, 2.5f}};
    LorimelScriptedAcoustic acoustic;
    const auto textModel = text.model();
    const auto acousticModel = acoustic.model();
    // Three ids are the smallest count accepted.
    const std::vector<std::int32_t> ids{0, 17, 0};
    const auto audio = LS::synthesizeChunk(ids, 42, *textModel, *acousticModel, 1);
    EXPECT_EQ(text.receivedIds, ids);
    // Frames 1, 4, 2: F = 7.
    EXPECT_EQ(acoustic.received["en"]->shape(), (MLShape{1, 224, 7}));
    EXPECT_EQ(acoustic.received["asr"]->shape(), (MLShape{1, 512, 7}));
    EXPECT_EQ(acoustic.received["noise"]->shape(), (MLShape{1, 1, 4200}));
    const auto en = acoustic.values("en");
    // Each channel takes F = 7 values, so channel 5 lies at 35 to 41: token 0 once, token 1 four
    // times, token 2 twice.
    const std::vector<float> channel5(en.begin() + 5 * 7, en.begin() + 6 * 7);
    EXPECT_EQ(channel5, (std::vector<float>{5000, 5001, 5001, 5001, 5001, 5002, 5002}));
    const auto asr = acoustic.values("asr");
    // The last element of the last channel; a slip in the channel stride or in the frame total
    // would show here.
    EXPECT_EQ(asr[511 * 7 + 6], 511002.0f);
    // The factor is written out instead of taken from the constant, so a change to the constant
    // fails this test.
    EXPECT_EQ(acoustic.values("noise"), PairedGaussianNoise(42, 6.283185f).values(4200));
    EXPECT_EQ(audio, acoustic.values("noise"));  // returned as the model gives it

    // The same call gives the same input; seed 0 is the increment's seed; another seed differs.
    LS::synthesizeChunk(ids, 0, *textModel, *acousticModel, 1);
    // A copy, which outlasts the replacement of the received arrays by the next call.
    const auto zero = acoustic.values("noise");
    LS::synthesizeChunk(ids, 0x9E3779B97F4A7C15ull, *textModel, *acousticModel, 1);
    EXPECT_EQ(acoustic.values("noise"), zero);
    LS::synthesizeChunk(ids, 42, *textModel, *acousticModel, 1);
    // `audio` dates from the first call with seed 42. Matching it after two calls with other seeds
    // shows that nothing carries over from one call to the next.
    EXPECT_EQ(acoustic.values("noise"), audio);
    EXPECT_NE(zero, audio);
}

TEST(LorimelSynthesizerTest, RefusalsNameTheirCause) {
    const auto tokens = [](std::size_t count) { return std::vector<std::int32_t>(count, 1); };
    // Each call builds fresh scripted models and gives the error's text, or "no error" when
    // nothing is thrown. An empty `audio` leaves the echoing default in place. The temporary
    // models live until synthesizeChunk returns, as they belong to the same full expression.
    const auto run = [](std::vector<std::int32_t> ids, std::vector<float> durations, float speed,
                        std::optional<MLShape> dShape = std::nullopt,
                        std::function<std::shared_ptr<MLMultiArray>(const MLMultiArray&)> audio = {}) {
        LorimelScriptedText text{std::move(durations), dShape};
        LorimelScriptedAcoustic acoustic;
        if (audio) acoustic.audio = audio;
        return errorOf([&] { LS::synthesizeChunk(ids, 1, *text.model(), *acoustic.model(), speed); });
    };
    // Durations of one frame per token, so that at speed 1 the frame total equals the token count.
    const auto T = [](std::int64_t t) { return std::vector<float>(std::size_t(t), 1); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(run(tokens(2), T(2), 1), "Lorimel input processing failed: token count 2 out of range (3...512)");
    // The speed of 0 is wrong as well; getting the token text pins the order of the two checks.
    EXPECT_EQ(run(tokens(513), T(513), 0), "Lorimel input processing failed: token count 513 out of range (3...512)");
    EXPECT_EQ(run(tokens(3), T(3), 1), "no error");
    EXPECT_EQ(run(tokens(512), T(512), 1), "no error");
    EXPECT_EQ(run(tokens(3), T(3), 0), "Lorimel input processing failed: speed must be > 0, got 0");
    EXPECT_EQ(run(tokens(3), T(3), -1.5f), "Lorimel input processing failed: speed must be > 0, got -1.5");
    EXPECT_EQ(run(tokens(3), T(3), nan), "Lorimel input processing failed: speed must be > 0, got nan");
    EXPECT_EQ(run(tokens(3), T(3), std::numeric_limits<float>::infinity()),
              "Lorimel input processing failed: speed must be > 0, got inf");
    // A slow but valid speed: 1 / 0.1 gives 10 frames a token, 30 in all.
    EXPECT_EQ(run(tokens(3), T(3), 0.1f), "no error");
    // The sum is 4001, one frame over the limit; the 4000 of the next case is still accepted.
    EXPECT_EQ(run(tokens(3), {1000, 1000, 2001}, 1),
              "Predicted duration 4001 frames exceeds the model limit (4000); shorten the input.");
    EXPECT_EQ(run(tokens(3), {1000, 1000, 2000}, 1), "no error");
    EXPECT_EQ(run(tokens(3), {1, nan, 1}, 1), "Lorimel CoreML prediction failed: output 'duration' is not finite");
    // The last dimension matches the 4 tokens, so it is the element count, 900 against 896, that
    // gives the refusal.
    EXPECT_EQ(run(tokens(4), T(4), 1, MLShape{1, 225, 4}),
              "Lorimel CoreML prediction failed: output 'd' has shape [1, 225, 4], expected 224×4");
    // Without the leading 1 the rows and columns are the same, so the output is accepted.
    EXPECT_EQ(run(tokens(4), T(4), 1, MLShape{224, 4}), "no error");
    // The shape is the expected one, which leaves the element type as the sole cause.
    EXPECT_EQ(run(tokens(3), T(3), 1, std::nullopt,
                  [](const MLMultiArray& noise) {
                      return scriptedFloats({1, std::int64_t(noise.count())}, [](std::size_t) { return 0.0f; },
                                    MLMultiArrayDataType::float16);
                  }),
              "Lorimel CoreML prediction failed: output 'audio' is not float32");
    // Three tokens of one frame expect 3 × 600 = 1800 samples; a single extra one is refused, not
    // cut off.
    EXPECT_EQ(run(tokens(3), T(3), 1, std::nullopt,
                  [](const MLMultiArray& noise) {
                      return scriptedFloats({1, std::int64_t(noise.count()) + 1}, [](std::size_t) { return 0.0f; });
                  }),
              "Lorimel CoreML prediction failed: output 'audio' has shape [1, 1801], expected 1×1800");
    // An exception thrown inside a model keeps its message and gains the prediction prefix.
    EXPECT_EQ(run(tokens(3), T(3), 1, std::nullopt, [](const MLMultiArray&) -> std::shared_ptr<MLMultiArray> {
                  throw std::runtime_error("the acoustic model broke");
              }),
              "Lorimel CoreML prediction failed: the acoustic model broke");
}

TEST(LorimelSynthesizerTest, OutputsAreReadThroughTheirStrides) {
    // Rows of 3 padded to 4, in a [1, 2, 3] array; and a [2, 1, 3] array with its rows apart.
    std::vector<float> padded{1, 2, 3, -1, 4, 5, 6, -1};
    // The second row starts at slot 5, matching the first stride of 5 given below. The -1 entries
    // are padding, so one of them in a result would mean that the strides were ignored.
    std::vector<float> apart{1, 2, 3, -1, -1, 4, 5, 6, -1, -1};
    const struct {
        std::shared_ptr<MLMultiArray> array;
        std::int64_t rows, cols;
    } cases[] = {
        {MLMultiArray::wrap(padded.data(), {1, 2, 3}, MLMultiArrayDataType::float32, {8, 4, 1}), 2, 3},
        {MLMultiArray::wrap(apart.data(), {2, 1, 3}, MLMultiArrayDataType::float32, {5, 3, 1}), 2, 3},
        {scriptedFloats({6}, [](std::size_t i) { return float(i + 1); }), 1, 6},
    };
    // The first and third arrays take the strided pass. The second has 1 before its last dimension
    // where 2 rows are asked for, so it is read by logical index.
    for (const auto& row : cases) {
        const coreml::MLDictionaryFeatureProvider outputs({{"x", MLFeatureValue(row.array)}});
        EXPECT_EQ(LS::readFloatOutput(outputs, "x", row.rows, row.cols), (std::vector<float>{1, 2, 3, 4, 5, 6}))
            << coreml::shapeText(row.array->shape());
        EXPECT_EQ(errorOf([&] { LS::readFloatOutput(outputs, "y", row.rows, row.cols); }),
                  "Lorimel CoreML prediction failed: missing output 'y'");
    }
    // Six elements are the right count for 2 × 3, but the last dimension is 6 and not 3. The
    // reader does not reshape a flat output.
    const coreml::MLDictionaryFeatureProvider flat({{"x", MLFeatureValue(cases[2].array)}});
    EXPECT_EQ(errorOf([&] { LS::readFloatOutput(flat, "x", 2, 3); }),
              "Lorimel CoreML prediction failed: output 'x' has shape [6], expected 2×3");
}

}  // namespace
}  // namespace velomir
