/*
 * Writes small model bundles to a temporary folder, loads them through MLModel::load and compares
 * descriptions, predictions and errors with numbers worked out by hand. A bundle comes either from
 * a BundleBuilder, which collects inputs, weights and operations and then writes them, or from one
 * of the ready-made writers in mlbundle. From there the path is the same: load the folder, wrap
 * arrays in a MLDictionaryFeatureProvider, predict, and read an output back by name. Failure tests
 * take the opposite route: they spoil a valid bundle or ask for too much, then check the error's
 * code and part of its text.
 */
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

namespace coreml {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;

// The ready-made bundles are checked in both text forms: program(1.0) and program(1.3).
const std::vector<std::string> kOpsets{"ios17", "ios18"};

// GoogleTest builds a new fixture object for each test, so bundle names need to be distinct within
// one test but may repeat between tests.
class ProgramBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mlprogram-test-XXXXXX";
        // mkdtemp replaces the X characters in place and returns that same buffer, so the pattern
        // has to be a writable local array. Assigning to folder_ copies the text before the array
        // goes out of scope.
        folder_ = mkdtemp(pattern);
    }
    // GoogleTest runs this after a failed ASSERT too, so the folder goes away either way. Models
    // are locals of the test body and are already destroyed by now, so none is still using the
    // files.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Values are written by flat index, last axis fastest, and may be fewer than the shape holds
    // but not more. The remaining elements stay as make left them: the voice activity test passes
    // {1} for 128 cells and counts on the other 127 being zero.
    static std::shared_ptr<MLMultiArray> array(MLShape shape, std::vector<double> values,
                                               MLMultiArrayDataType type = MLMultiArrayDataType::float32) {
        auto result = MLMultiArray::make(std::move(shape), type);
        for (std::size_t i = 0; i < values.size(); ++i) result->setValue(i, values[i]);
        return result;
    }
    // Copies the numbers out, so the result may outlive the provider and callers can pass a
    // temporary prediction. The order is flat: in a [2, 1, 640] output, element 7 of the second
    // layer is at 640 + 7. Widening to double is exact for the stored types, which is what lets
    // many tests compare with equality.
    static std::vector<double> values(const MLFeatureProvider& provider, const std::string& name) {
        const auto& result = *provider.featureValue(name)->multiArrayValue();
        std::vector<double> numbers;
        for (std::size_t i = 0; i < result.count(); ++i) numbers.push_back(result.value(i));
        return numbers;
    }
    // Returns the error by value so that the caller can check code and text after the catch has
    // ended. An exception of another type is not caught here and fails the test by itself.
    MLModelError loadError(const std::filesystem::path& bundle) {
        try {
            MLModel::load(bundle);
        } catch (const MLModelError& error) {
            return error;
        }
        // ASSERT and FAIL return void and cannot be used in a function with a result, so the
        // failure is recorded without stopping. The placeholder error lets the caller's own checks
        // go on.
        ADD_FAILURE() << "the bundle loaded";
        return MLModelError(MLModelError::Code::generic, "");
    }

    std::filesystem::path folder_;
};

// Takes one small program through the whole path: description, creator metadata and two outputs.
// The weight matrix is given row by row, [1, 2, 3] then [-1, 0.5, 0], and its numbers are exact in
// half precision, so the results can be compared without a tolerance.
TEST_F(ProgramBundleTest, LinearBundlePredictsHandComputedValuesAndDescribesItself) {
    BundleBuilder b;
    auto x = b.input("x", DataType::float32, {1, 3});
    auto w = b.weight("w", DataType::float16, {2, 3}, {1, 2, 3, -1, 0.5f, 0});
    auto bias = b.constant("bias", DataType::float32, {2}, {0.25, -1});
    auto y = b.op("linear", {{"x", x}, {"weight", w}, {"bias", bias}}, {"y", DataType::float32, {1, 2}});
    auto r = b.op("relu", {{"x", y}}, {"r", DataType::float32, {1, 2}});
    // y is an output and also what relu reads. It must keep its -1 after relu has run, so a relu
    // that wrote over its input would show in the check of y.
    b.output(y);
    b.output(r);
    b.metadata("chunk_len", "6");
    b.metadata("com.github.apple.coremltools.version", "8.1");
    b.write(folder_ / "Linear.mlmodelc");

    auto model = MLModel::load(folder_ / "Linear.mlmodelc");
    const auto& description = model->modelDescription();
    EXPECT_EQ(description.inputDescriptionsByName.at("x"), multiArrayFeature("x", {1, 3}, MLMultiArrayDataType::float32));
    EXPECT_EQ(description.outputDescriptionsByName.at("y"), multiArrayFeature("y", {1, 2}, MLMultiArrayDataType::float32));
    EXPECT_EQ(description.outputDescriptionsByName.size(), 2u);
    EXPECT_TRUE(description.stateDescriptionsByName.empty());
    // Metadata values come back as texts: the chunk length is "6", not a number. The whole map is
    // compared, so an entry added by the loader would fail here as well.
    EXPECT_EQ(description.creatorDefinedMetadata,
              (std::map<std::string, std::string>{{"chunk_len", "6"}, {"com.github.apple.coremltools.version", "8.1"}}));

    auto out = model->prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(array({1, 3}, {1, 2, 4}))}}));
    // y = [1 + 4 + 12 + 0.25, -1 + 1 + 0 - 1]
    EXPECT_THAT(values(*out, "y"), ::testing::ElementsAre(17.25, -1));
    EXPECT_THAT(values(*out, "r"), ::testing::ElementsAre(17.25, 0));
}

// Scalars (shape []) travel as multi-arrays of one element, both ways.
TEST_F(ProgramBundleTest, ScalarInputsAndResultsHoldTheirElement) {
    for (const auto& opset : kOpsets) {
        SCOPED_TRACE(opset);
        BundleBuilder b("main", opset);
        auto v = b.input("v", DataType::float32, {3});
        auto s = b.input("s", DataType::float32, {});
        auto scaled = b.op("mul", {{"x", v}, {"y", s}}, {"scaled", DataType::float32, {3}});
        // The negative scale moves the winner: v alone peaks at index 1, v times -2 peaks at index
        // 0. A scalar that was dropped or read as 1 would therefore show in best as well as in
        // total.
        b.output(b.op("reduce_argmax", {{"x", scaled}, {"axis", b.integer("axis", 0)}}, {"best", DataType::int32, {}}));
        b.output(b.op("reduce_sum", {{"x", scaled}}, {"total", DataType::float32, {}}));
        const auto bundle = folder_ / (opset + "-Scalar.mlmodelc");
        b.write(bundle);

        auto model = MLModel::load(bundle);
        EXPECT_EQ(model->modelDescription().inputDescriptionsByName.at("s"), multiArrayFeature("s", {}, MLMultiArrayDataType::float32));
        // v = [1, 3, 2] scaled by -2: [-2, -6, -4], largest at 0, sum -12.
        auto out = model->prediction(MLDictionaryFeatureProvider(
            {{"v", MLFeatureValue(array({3}, {1, 3, 2}))}, {"s", MLFeatureValue(array({}, {-2}))}}));
        // Values alone cannot tell rank zero from [1], since both hold one element, so the empty
        // shape is checked separately.
        EXPECT_EQ(out->featureValue("best")->multiArrayValue()->shape(), MLShape{});
        EXPECT_THAT(values(*out, "best"), ::testing::ElementsAre(0));
        EXPECT_THAT(values(*out, "total"), ::testing::ElementsAre(-12));

        // The compiler describes the program's scalars as multi-arrays of shape [1].
        std::string metadata = foundation::readFileText(bundle / "metadata.json");
        // The searched text is 13 characters long, quotes included. The replacement does not
        // contain it, so each round removes one match and the loop ends when no scalar is left in
        // the metadata.
        for (std::size_t at; (at = metadata.find("\"shape\": \"[]\"")) != std::string::npos;)
            metadata.replace(at, 13, "\"shape\": \"[1]\"");
        foundation::writeFileAtomically(bundle / "metadata.json", metadata);
        // The program text still declares shape [] while the metadata now says [1]. The loader has
        // to accept that pair, and the metadata's shape is the one the caller sees, on the input
        // as well as on the results.
        auto described = MLModel::load(bundle);
        EXPECT_EQ(described->modelDescription().inputDescriptionsByName.at("s").multiArrayConstraint->shape, MLShape{1});
        auto one = described->prediction(MLDictionaryFeatureProvider(
            {{"v", MLFeatureValue(array({3}, {1, 3, 2}))}, {"s", MLFeatureValue(array({1}, {-2}))}}));
        EXPECT_EQ(one->featureValue("total")->multiArrayValue()->shape(), MLShape{1});
        EXPECT_THAT(values(*one, "total"), ::testing::ElementsAre(-12));
        EXPECT_THAT(values(*one, "best"), ::testing::ElementsAre(0));
    }
}

// In both text forms, with plain and with compressed weights: the compressed set must decode
// exactly the same, its encoder passing each frame through unchanged.
TEST_F(ProgramBundleTest, FlexibleInputAcceptsAnyLengthAndRecognizerSetDecodesTheScript) {
    for (const auto& opset : kOpsets) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(opset + (compressed ? " compressed" : ""));
            mlbundle::RecognizerBundles layout;
            layout.opset = opset;
            layout.compressedWeights = compressed;
            // Four sets are written in one test, one for each opset and weight form, so the folder
            // name carries both and none overwrites another.
            const auto set = folder_ / (opset + (compressed ? "-compressed" : ""));
            mlbundle::writeRecognizerBundles(set, layout);
            auto preprocessor = MLModel::load(set / "Preprocessor.mlmodelc");
            auto encoder = MLModel::load(set / "Encoder.mlmodelc");
            auto joint = MLModel::load(set / "JointDecision.mlmodelc");
            auto decoder = MLModel::load(set / "Decoder.mlmodelc");
            // The description reports the default length although the axis is flexible. The audio
            // below has the length of its three scripted frames instead.
            EXPECT_EQ(preprocessor->modelDescription().inputDescriptionsByName.at("audio_signal").multiArrayConstraint->shape,
                      (MLShape{1, layout.defaultSamples}));

            // Each entry is a token and a duration bin. The audio is built so that frame t makes
            // the joint choose entry t, which lets the decoding be checked without trained
            // weights.
            const std::vector<mlbundle::ScriptedFrame> script{{3, 1}, {8, 0}, {5, 4}};  // 8 = blank
            const auto audio = mlbundle::scriptedAudio(layout, script);
            auto signal = array({1, static_cast<std::int64_t>(audio.size())}, std::vector<double>(audio.begin(), audio.end()));
            auto mel = preprocessor->prediction(MLDictionaryFeatureProvider(
                {{"audio_signal", MLFeatureValue(signal)}, {"audio_length", MLFeatureValue(array({1}, {double(audio.size())}, MLMultiArrayDataType::int32))}}));
            EXPECT_THAT(values(*mel, "mel_length"), ::testing::ElementsAre(3));
            // The preprocessor's result is passed on as it is, which works because its output
            // names are the encoder's input names.
            auto encoded = encoder->prediction(*mel);
            // This refers to an array owned by the encoder's result, so encoded has to stay alive
            // through the loops below.
            const auto& frames = *encoded->featureValue("encoder")->multiArrayValue();
            // Fatal on purpose: the loops below index by these sizes and would read outside an
            // array of another shape.
            ASSERT_EQ(frames.shape(), (MLShape{1, layout.hiddenSize, 3}));
            // The output has hidden values before time, while the audio has time first. With a
            // frame of 16 samples, hidden value 5 of frame 2 must equal sample 2 * 16 + 5 = 37.
            // Equality is exact because the frame is only moved, not computed with.
            for (std::int64_t t = 0; t < 3; ++t)
                for (std::int64_t h = 0; h < layout.hiddenSize; ++h)
                    ASSERT_EQ(frames.value(std::vector<std::int64_t>{0, h, t}), audio[static_cast<std::size_t>(t * layout.frameSamples + h)]);

            for (std::size_t t = 0; t < script.size(); ++t) {
                auto step = MLMultiArray::make({1, layout.hiddenSize, 1}, MLMultiArrayDataType::float32);
                // The hidden values of one frame are not adjacent in a [1, H, T] array, so the
                // column is gathered element by element into a [1, H, 1] step, where the flat
                // index is h itself.
                for (std::int64_t h = 0; h < layout.hiddenSize; ++h) step->setValue(static_cast<std::size_t>(h), frames.value(std::vector<std::int64_t>{0, h, std::int64_t(t)}));
                // The decoder step is an array as make returns it, without values of its own, so
                // the decision has to come from the encoder frame.
                auto decision = joint->prediction(MLDictionaryFeatureProvider(
                    {{"encoder_step", MLFeatureValue(step)}, {"decoder_step", MLFeatureValue(MLMultiArray::make({1, 640, 1}, MLMultiArrayDataType::float32))}}));
                EXPECT_THAT(values(*decision, "token_id"), ::testing::ElementsAre(script[t].token));
                EXPECT_THAT(values(*decision, "duration"), ::testing::ElementsAre(script[t].durationBin));
                // softmax of one logit of 10 among nine: e^10 / (e^10 + 8)
                EXPECT_NEAR(values(*decision, "token_prob")[0], std::exp(10.0) / (std::exp(10.0) + 8), 1e-5);
                // The first of the top candidates has to agree with token_id, blank included: the
                // second scripted frame expects 8 in both places.
                EXPECT_EQ(values(*decision, "top_k_ids")[0], script[t].token);
            }

            // Two layers of 640 values make 1280. The same array serves as both incoming states,
            // so both start at 0.5 and the expected values below differ only by their formula.
            auto h = array({2, 1, 640}, std::vector<double>(1280, 0.5));
            auto out = decoder->prediction(MLDictionaryFeatureProvider(
                {{"targets", MLFeatureValue(array({1, 1}, {4}, MLMultiArrayDataType::int32))},
                 {"target_length", MLFeatureValue(array({1}, {1}, MLMultiArrayDataType::int32))},
                 {"h_in", MLFeatureValue(h)}, {"c_in", MLFeatureValue(h)}}));
            std::vector<double> row;
            for (std::int64_t j = 0; j < 640; ++j) row.push_back(mlbundle::decoderEmbedding(4, j));
            // The decoder output for token 4 must be exactly that token's embedding row, with
            // compressed weights too, so no tolerance is allowed.
            EXPECT_EQ(values(*out, "decoder"), row);
            const float row7 = mlbundle::decoderEmbedding(4, 7);
            // The two state checks look at different layers: index 640 + 7 is element 7 of the
            // second layer, index 7 is element 7 of the first. Both expect the embedding value
            // added to the incoming 0.5, the hidden state with tanh on top.
            EXPECT_NEAR(values(*out, "h_out")[640 + 7], std::tanh(0.5 + row7), 1e-6);
            EXPECT_FLOAT_EQ(values(*out, "c_out")[7], 0.5f + row7);
        }
    }
}

// The shapes real sets declare, in both text forms: a joint whose decision outputs are [1] fills
// the recognizer's [1, 1, 1] buffers (and leaves a buffer of another count alone), and an
// encoder with enumerated lengths runs at each and refuses another, naming what it takes.
TEST_F(ProgramBundleTest, DeclaredShapesOfRealSetsAreHonoured) {
    for (const auto& opset : kOpsets) {
        SCOPED_TRACE(opset);
        mlbundle::RecognizerBundles layout;
        layout.opset = opset;
        layout.jointDecisionShape = {1};
        layout.encoderLengths = {10, 20, 30};
        const auto set = folder_ / opset;
        mlbundle::writeRecognizerBundles(set, layout);

        auto joint = MLModel::load(set / "JointDecision.mlmodelc");
        EXPECT_EQ(joint->modelDescription().outputDescriptionsByName.at("token_id").multiArrayConstraint->shape, MLShape{1});
        auto step = MLMultiArray::make({1, layout.hiddenSize, 1}, MLMultiArrayDataType::float32);
        step->setValue(5, 1.0);                          // token 5
        // The step holds the token logits first, blank included, and the duration logits after
        // them. With a vocabulary of 8 the tokens take indices 0 to 8, so duration bin 3 is at 8 +
        // 1 + 3 = 12. An input of 1.0 becomes a logit of 10, as the probability below expects.
        step->setValue(std::size_t(layout.vocabularySize + 1 + 3), 1.0);  // duration bin 3
        MLDictionaryFeatureProvider stepInput({{"encoder_step", MLFeatureValue(step)},
                                               {"decoder_step", MLFeatureValue(MLMultiArray::make({1, 640, 1}, MLMultiArrayDataType::float32))}});
        // Backings are matched by element count, not by shape: [1, 1, 1] and the declared [1] both
        // hold one element, so these two are filled. The [1, 1, 2] buffer holds two and does not
        // fit.
        auto tokenId = MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::int32);
        auto duration = MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::int32);
        auto tooLong = MLMultiArray::make({1, 1, 2}, MLMultiArrayDataType::float32);
        MLPredictionOptions options;
        options.outputBackings = {{"token_id", tokenId}, {"duration", duration}, {"token_prob", tooLong}};
        auto decision = joint->prediction(stepInput, options);
        // This compares pointers, so it checks that the result is the caller's own buffer and not
        // a copy with equal contents.
        EXPECT_EQ(decision->featureValue("token_id")->multiArrayValue(), tokenId);
        EXPECT_EQ(tokenId->value(0), 5);
        EXPECT_EQ(duration->value(0), 3);
        const auto probability = decision->featureValue("token_prob")->multiArrayValue();
        // A backing that does not fit is no error. The output arrives in another array with the
        // declared shape, which is why the value is read from there.
        EXPECT_NE(probability, tooLong);
        EXPECT_EQ(probability->shape(), MLShape{1});
        EXPECT_NEAR(probability->value(0), std::exp(10.0) / (std::exp(10.0) + 8), 1e-5);
        EXPECT_EQ(tooLong->value(0) + tooLong->value(1), 0.0);  // left alone

        auto encoder = MLModel::load(set / "Encoder.mlmodelc");
        const auto& mel = *encoder->modelDescription().inputDescriptionsByName.at("mel").multiArrayConstraint;
        const std::int64_t F = layout.frameSamples, H = layout.hiddenSize;
        // The first enumerated length, 10, also serves as the default shape in the description.
        EXPECT_EQ(mel.shape, (MLShape{1, F, 10}));
        EXPECT_EQ(mel.shapeConstraint,
                  MLMultiArrayShapeConstraint::enumerated({{1, F, 10}, {1, F, 20}, {1, F, 30}}));
        // The features carry no signal because shapes are what is checked here. The declared
        // length follows the array, so a refusal can only be about the shape.
        auto encode = [&](std::int64_t frames) {
            return encoder->prediction(MLDictionaryFeatureProvider(
                {{"mel", MLFeatureValue(MLMultiArray::make({1, F, frames}, MLMultiArrayDataType::float32))},
                 {"mel_length", MLFeatureValue(array({1}, {double(frames)}, MLMultiArrayDataType::int32))}}));
        };
        for (std::int64_t frames : {10, 20, 30})
            EXPECT_EQ(encode(frames)->featureValue("encoder")->multiArrayValue()->shape(), (MLShape{1, H, frames}));
        try {
            // 15 lies between two allowed lengths, so a loader that read the list as a range from
            // 10 to 30 would let it run.
            encode(15);
            ADD_FAILURE() << "a length the encoder does not declare ran";
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::featureType);
            EXPECT_THAT(error.what(), ::testing::HasSubstr("Input mel has shape [1, 16, 15], which the model does not "
                                                           "allow: it takes [1, 16, 10], [1, 16, 20], [1, 16, 30]."));
        }
    }
}

// Ranges declared for an input: the sizes inside run, one outside fails naming the ranges.
TEST_F(ProgramBundleTest, DeclaredRangesBoundAnInput) {
    for (const auto& opset : kOpsets) {
        SCOPED_TRACE(opset);
        BundleBuilder b("main", opset);
        // The second axis is flexible in the program, and {1, 4} is the default shape put beside
        // it. The lengths tried below are 8, 2 and 9, so none of them is the default.
        auto x = b.input("x", DataType::float32, {1, mlbundle::kFlexible}, {1, 4});
        // Both ends of a range are included: 2 and 8 run, 9 is refused. The fixed first axis is
        // written as 1 to 1 and appears in the message as a plain 1.
        b.rangeShapes(x, {{1, 1}, {2, 8}});
        b.output(b.op("relu", {{"x", x}}, {"y", DataType::float32, {1, mlbundle::kFlexible}}), {1, 4});
        b.write(folder_ / (opset + ".mlmodelc"));
        auto model = MLModel::load(folder_ / (opset + ".mlmodelc"));
        EXPECT_EQ(model->modelDescription().inputDescriptionsByName.at("x").multiArrayConstraint->shapeConstraint,
                  MLMultiArrayShapeConstraint::ranges({{1, 1}, {2, 8}}));
        auto run = [&](std::int64_t length) {
            return model->prediction(MLDictionaryFeatureProvider(
                {{"x", MLFeatureValue(array({1, length}, std::vector<double>(std::size_t(length), -1.0)))}}));
        };
        EXPECT_THAT(values(*run(8), "y"), ::testing::Each(0.0));
        EXPECT_EQ(values(*run(2), "y").size(), 2u);
        EXPECT_THROW(
            {
                try {
                    run(9);
                } catch (const MLModelError& error) {
                    EXPECT_THAT(error.what(), ::testing::HasSubstr("it takes [1, 2...8]."));
                    // Thrown again so that EXPECT_THROW still sees it. If the catch kept the
                    // exception, the test would report that nothing was thrown even though the
                    // message was right.
                    throw;
                }
            },
            MLModelError);
    }
}

// A set whose encoder runs Conformer blocks keeps the encoder's interface: feature frames of an
// eighth of an encoder frame in ([1, M, N], N = 8T), [1, H, T] out (M != H, so a missing transpose
// cannot pass), the length subsampled (⌈mel_length / 8⌉), and each output frame drawing on the
// whole window. Sizes the blocks cannot take are refused.
TEST_F(ProgramBundleTest, RecognizerSetWithConformerEncoderKeepsTheEncoderInterface) {
    // The sizes depend on one another. 640 samples in frames of 64 give T = 10 encoder frames, and
    // an encoder frame is eight feature frames of 8 samples, so N = 80. With M = 8 bands, a
    // feature frame uses all of its 8 samples.
    mlbundle::RecognizerBundles layout;
    layout.frameSamples = 64;
    layout.defaultSamples = 640;
    const std::int64_t T = 10, H = layout.hiddenSize, M = 8, N = 8 * T;
    layout.encoderLayers = 2;
    layout.encoderFront = {.bands = M, .channels = 4};
    // A context of T - 1 = 9 frames on either side lets frame 0 attend to frame 9. The check on
    // the last frame's influence below needs that reach; a shorter right side could cut it off.
    layout.encoderBlock = {.frames = T, .model = H, .heads = 4, .feedForward = 32, .kernel = 3, .left = T - 1,
                           .right = T - 1};
    mlbundle::writeRecognizerBundles(folder_ / "set", layout);
    auto preprocessor = MLModel::load(folder_ / "set" / "Preprocessor.mlmodelc");
    auto encoder = MLModel::load(folder_ / "set" / "Encoder.mlmodelc");

    std::vector<double> audio(static_cast<std::size_t>(layout.defaultSamples));
    // Neighbouring samples of this sine differ, so a value taken from a wrong position is not
    // hidden by an equal one beside it.
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = std::sin(0.37 * double(i));
    const auto features = preprocessor->prediction(MLDictionaryFeatureProvider(
        {{"audio_signal", MLFeatureValue(array({1, layout.defaultSamples}, audio))},
         {"audio_length", MLFeatureValue(array({1}, {600}, MLMultiArrayDataType::int32))}}));
    EXPECT_EQ(features->featureValue("mel")->multiArrayValue()->shape(), (MLShape{1, M, N}));
    // 600 of the 640 samples are declared valid, and 600 / 8 = 75 feature frames, while the array
    // itself still has all 80.
    EXPECT_THAT(values(*features, "mel_length"), ::testing::ElementsAre(75));
    // Band b of feature frame f is sample 8 f + b.
    EXPECT_FLOAT_EQ(float(values(*features, "mel")[std::size_t(3 * N + 5)]), float(audio[8 * 5 + 3]));

    // The length stays at 75 in both runs, so a difference between their outputs can only come
    // from the features.
    auto encode = [&](const std::vector<double>& mel) {
        return encoder->prediction(MLDictionaryFeatureProvider(
            {{"mel", MLFeatureValue(array({1, M, N}, mel))},
             {"mel_length", MLFeatureValue(array({1}, {75}, MLMultiArrayDataType::int32))}}));
    };
    std::vector<double> mel = values(*features, "mel");
    const auto encoded = encode(mel);
    EXPECT_EQ(encoded->featureValue("encoder")->multiArrayValue()->shape(), (MLShape{1, H, T}));
    // 75 / 8 is 9.375 and rounds up to 10. A length that was cut down instead would give 9 and
    // lose the last, partly filled frame.
    EXPECT_THAT(values(*encoded, "encoder_length"), ::testing::ElementsAre(10));
    const auto first = values(*encoded, "encoder");
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](double v) { return std::isfinite(v); }));

    // Only the features of the last encoder frame change (mel is [1, M, N]); the convolutions
    // reach a few frames, so frame 0 hears it through attention alone, and is exactly the same
    // without it.
    for (std::int64_t band = 0; band < M; ++band)
        for (std::int64_t frame = N - 8; frame < N; ++frame) mel[std::size_t(band * N + frame)] = 4.0;
    // The loop above overwrote feature frames 72 to 79 in each band, the eight that make up
    // encoder frame 9. The results of the first run were copied into first beforehand, so changing
    // mel does not touch them.
    const auto second = values(*encode(mel), "encoder");
    // In [1, H, T] the values of frame 0 are T apart, at h * T. The largest change among them is
    // kept, so one hidden value that reacts is enough.
    double frameZeroChange = 0;
    for (std::int64_t h = 0; h < H; ++h)
        frameZeroChange = std::max(frameZeroChange, std::abs(second[std::size_t(h * T)] - first[std::size_t(h * T)]));
    EXPECT_GT(frameZeroChange, 0.0);

    // Each entry breaks one condition of a layout that was just written successfully: 11 block
    // frames against 640 / 64 = 10, a block width other than the hidden size, 16 bands from 8
    // samples, a frame of 60 samples that is not a multiple of 8, and compressed weights.
    for (const auto& [name, change] : std::vector<std::pair<std::string, std::function<void(mlbundle::RecognizerBundles&)>>>{
             {"frames", [](auto& l) { l.encoderBlock.frames += 1; }},
             {"model", [](auto& l) { l.encoderBlock.model = 8; }},
             {"bands beyond a feature frame", [](auto& l) { l.encoderFront.bands = 16; }},
             {"encoder frame not eight feature frames", [](auto& l) { l.frameSamples = 60; }},
             {"compressed", [](auto& l) { l.compressedWeights = true; }}}) {
        SCOPED_TRACE(name);
        // A fresh copy for each case keeps one change from carrying over into the next, where it
        // could cause the refusal in place of the change being tested.
        auto refused = layout;
        change(refused);
        // The refusal comes from the writer as std::invalid_argument, before there is a model to
        // load, and so not as an MLModelError.
        EXPECT_THROW(mlbundle::writeRecognizerBundles(folder_ / "refused", refused), std::invalid_argument);
    }
}

// The accumulator updates its state as the compiler writes it (write_state, then read_state);
// the same sum written with coreml_update_state behaves alike.
TEST_F(ProgramBundleTest, StatefulPredictionKeepsItsStateAndANewStateStartsAtZero) {
    // Writes the first of the two programs; the block below builds the second. Both use the state
    // name total and the output name total_out, so one loop can check them alike.
    mlbundle::writeAccumulatorBundle(folder_ / "Sum.mlmodelc", 2);
    {
        BundleBuilder b;
        auto x = b.input("x", DataType::float16, {1, 2});
        auto total = b.state("total", DataType::float16, {1, 2});
        auto before = b.op("read_state", {{"input", total}}, {"before", DataType::float16, {1, 2}});
        auto sum = b.op("add", {{"x", before}, {"y", x}}, {"sum", DataType::float16, {1, 2}});
        // The update operation also yields the value it stored, and that result is the program's
        // output, so the caller sees the new total and not the one read before.
        b.output(b.op("coreml_update_state", {{"state", total}, {"value", sum}}, {"total_out", DataType::float16, {1, 2}}));
        b.write(folder_ / "UpdateState.mlmodelc");
    }
    for (const char* bundle : {"Sum.mlmodelc", "UpdateState.mlmodelc"}) {
        SCOPED_TRACE(bundle);
        auto model = MLModel::load(folder_ / bundle);
        ASSERT_EQ(model->modelDescription().stateDescriptionsByName.count("total"), 1u);
        auto input = MLDictionaryFeatureProvider({{"x", MLFeatureValue(array({1, 2}, {1.5, -2}, MLMultiArrayDataType::float16))}});
        auto state = model->makeState();
        // The result is dropped; what counts is that the state now holds [1.5, -2]. The second run
        // adds the input again and gives [3, -4].
        model->prediction(input, *state);
        auto second = model->prediction(input, *state);
        EXPECT_THAT(values(*second, "total_out"), ::testing::ElementsAre(3, -4));
        state->withMultiArray("total", [](MLMultiArray& total) { EXPECT_EQ(total.value(std::size_t{1}), -4); });
        // The state belongs to the caller and not to the model: after two runs with the first one,
        // a new state from the same model still starts at zero and yields the input itself.
        auto fresh = model->makeState();
        EXPECT_THAT(values(*model->prediction(input, *fresh), "total_out"), ::testing::ElementsAre(1.5, -2));
    }
}

// A cache the program updates: given as an input and as its new value's backing, it is written
// where it is and handed back as that very array; outputs the program makes are arrays of their
// own, which the caller may write without changing a later prediction.
TEST_F(ProgramBundleTest, ACacheGivenAsItsOwnBackingIsUpdatedWhereItIs) {
    {
        BundleBuilder b;
        auto cache = b.input("cache", DataType::float32, {4});
        auto row = b.input("row", DataType::float32, {1});
        // The slice from 1 up to but not including 2 replaces one element: [1, 2, 3, 4] with row 9
        // becomes [1, 9, 3, 4].
        b.output(b.op("slice_update", {{"x", cache}, {"update", row}, {"begin", b.integers("begin", {1})},
                                       {"end", b.integers("end", {2})}},
                      {"new_cache", DataType::float32, {4}}));
        b.output(b.op("mul", {{"x", row}, {"y", b.real("two", 2)}}, {"doubled", DataType::float32, {1}}));
        b.write(folder_ / "Cache.mlmodelc");
    }
    auto model = MLModel::load(folder_ / "Cache.mlmodelc");
    auto cache = array({4}, {1, 2, 3, 4});
    const MLDictionaryFeatureProvider input({{"cache", MLFeatureValue(cache)}, {"row", MLFeatureValue(array({1}, {9}))}});

    const auto kept = model->prediction(input);  // no backing: the cache is the caller's
    EXPECT_THAT(values(*kept, "new_cache"), ::testing::ElementsAre(1, 9, 3, 4));
    EXPECT_NE(kept->featureValue("new_cache")->multiArrayValue(), cache);
    // The caller's array must still hold its old numbers. values reads from a provider, so the
    // bare array is wrapped in one under a throwaway name.
    EXPECT_THAT(values(MLDictionaryFeatureProvider({{"c", MLFeatureValue(cache)}}), "c"), ::testing::ElementsAre(1, 2, 3, 4));
    // A fresh output written by its caller leaves the next prediction as it was.
    kept->featureValue("doubled")->multiArrayValue()->setValue(std::size_t{0}, -1.0);
    EXPECT_THAT(values(*model->prediction(input), "doubled"), ::testing::ElementsAre(18));

    MLPredictionOptions options;
    // The same array is now both the input cache and the place for its new value. That pairing
    // permits the update in place, and the pointer check below confirms that no other array was
    // handed back.
    options.outputBackings["new_cache"] = cache;
    const auto updated = model->prediction(input, options);
    EXPECT_EQ(updated->featureValue("new_cache")->multiArrayValue(), cache);
    EXPECT_THAT(values(*updated, "new_cache"), ::testing::ElementsAre(1, 9, 3, 4));
    // The program's other output must be unaffected by the update in place: it is still twice the
    // row, 2 * 9 = 18.
    EXPECT_THAT(values(*updated, "doubled"), ::testing::ElementsAre(18));

    // The cache as the backing of an output it does not fit: left as it was, the new cache in an
    // array of its own.
    auto other = array({4}, {5, 6, 7, 8});
    const MLDictionaryFeatureProvider otherInput(
        {{"cache", MLFeatureValue(other)}, {"row", MLFeatureValue(array({1}, {0.5}))}});
    MLPredictionOptions crossed;
    crossed.outputBackings["doubled"] = other;
    // Here the cache is named as a backing, but for doubled, which has one element against its
    // four, while new_cache has no backing at all. Neither result may be written into it: the new
    // cache [5, 0.5, 7, 8] and the doubled 2 * 0.5 = 1 arrive elsewhere.
    const auto crossedResult = model->prediction(otherInput, crossed);
    EXPECT_THAT(values(*crossedResult, "new_cache"), ::testing::ElementsAre(5, 0.5, 7, 8));
    EXPECT_THAT(values(*crossedResult, "doubled"), ::testing::ElementsAre(1));
    EXPECT_THAT(values(MLDictionaryFeatureProvider({{"c", MLFeatureValue(other)}}), "c"), ::testing::ElementsAre(5, 6, 7, 8));
}

// Checks three outputs against a closed formula. A constant input of 0.2 has the square 0.04, so
// the voice probability is the sigmoid of 100 * (0.04 - 0.01) = 3, about 0.953.
TEST_F(ProgramBundleTest, VoiceActivityBundleFollowsItsFormula) {
    for (const auto& opset : kOpsets) {
        SCOPED_TRACE(opset);
        const auto bundle = folder_ / opset / "Vad.mlmodelc";
        mlbundle::writeVoiceActivityBundle(bundle, {.opset = opset});
        auto model = MLModel::load(bundle);
        auto out = model->prediction(MLDictionaryFeatureProvider(
            {{"audio_input", MLFeatureValue(array({1, 4160}, std::vector<double>(4160, 0.2)))},
             {"hidden_state", MLFeatureValue(array({1, 128}, {}))},
             {"cell_state", MLFeatureValue(array({1, 128}, {1}))}}));
        EXPECT_NEAR(values(*out, "vad_output")[0], 1 / (1 + std::exp(-100 * (0.04 - 0.01))), 1e-5);
        // Cell 0 starts at 1 and gains 0.04. The hidden state is checked at index 1 instead, where
        // the cell started at zero, so tanh(0.04) is expected there.
        EXPECT_NEAR(values(*out, "new_cell_state")[0], 1.04, 1e-6);
        EXPECT_NEAR(values(*out, "new_hidden_state")[1], std::tanh(0.04), 1e-6);
    }
}

// The diarizer's models in both forms: the segmentation tells silence and the two voices apart
// frame by frame, and the PLDA model folds and scales a unit embedding as its header says.
TEST_F(ProgramBundleTest, DiarizerBundlesSegmentTwoVoicesAndFoldEmbeddings) {
    for (const auto& opset : kOpsets) {
        SCOPED_TRACE(opset);
        mlbundle::DiarizerBundles layout;
        layout.opset = opset;
        const auto set = folder_ / opset;
        mlbundle::writeDiarizerBundles(set, layout);
        // These two are loaded but not run in this test; the check is that the loader accepts
        // their programs in both text forms.
        for (const char* bundle : {"FBank.mlmodelc", "Embedding.mlmodelc"}) EXPECT_NO_THROW(MLModel::load(set / bundle)) << bundle;

        // 4 s of voice A, 2 s of silence, 4 s of voice B: one 10 s window.
        const auto audio = mlbundle::twoVoiceRecording(layout, {{0, 4}, {-1, 2}, {1, 4}});
        // Ten seconds at 16000 samples a second. The input array below is declared with exactly
        // this length, so a different one has to stop the test here.
        ASSERT_EQ(audio.size(), 160000u);
        auto segmentation = MLModel::load(set / "Segmentation.mlmodelc");
        auto out = segmentation->prediction(MLDictionaryFeatureProvider(
            {{"audio", MLFeatureValue(array({1, 1, 160000}, std::vector<double>(audio.begin(), audio.end())))}}));
        const auto scores = values(*out, "segments");
        // There are 589 frames of 7 scores. The last frame, 588, starts at sample 271 * 588 =
        // 159348 and ends at 160000, exactly the end of the window.
        ASSERT_EQ(scores.size(), 589u * 7);
        // Frame f reads samples [271 f, 271 f + 652): frame 100 lies in voice A, 300 in the
        // silence, 500 in voice B.
        for (const auto& [frame, speaker] : std::vector<std::pair<std::size_t, std::size_t>>{{100, 1}, {300, 0}, {500, 2}}) {
            // Seven scores belong to one frame, and the index of the largest is the class: 0 for
            // silence, 1 for voice A, 2 for voice B. Frame 300, for example, starts at sample
            // 81300, inside the silence between samples 64000 and 96000.
            const auto row = scores.begin() + static_cast<std::ptrdiff_t>(frame * 7);
            EXPECT_EQ(static_cast<std::size_t>(std::max_element(row, row + 7) - row), speaker) << "frame " << frame;
        }

        auto plda = MLModel::load(set / "PldaRho.mlmodelc");
        std::vector<double> unit(256, 0.0);
        unit[3] = 2.0;  // scaled to unit length first
        const auto rho = values(*plda->prediction(MLDictionaryFeatureProvider({{"embedding", MLFeatureValue(array({1, 256}, unit))}})), "rho");
        ASSERT_EQ(rho.size(), 128u);
        // The input has a single nonzero element, so one nonzero result is expected, 16 / sqrt(2)
        // or about 11.31 at index 3. The near-zero checks on the other 127 would show an element
        // folded into the wrong place.
        for (std::size_t k = 0; k < rho.size(); ++k) EXPECT_NEAR(rho[k], k == 3 ? 16 / std::sqrt(2.0) : 0.0, 1e-4) << k;
    }
}

// Each case starts from a valid bundle and spoils one thing, then expects a certain code and a
// telling part of the message. An unknown operation is reported as unsupported; damaged files and
// contradicting metadata are reported as io.
TEST_F(ProgramBundleTest, DamagedOrUnsupportedBundlesFailWithClearErrors) {
    // The activation's name is a parameter because the builder writes it without checking it,
    // which is how the unknown operation gets into a program that is otherwise well formed.
    auto writeLinear = [&](const std::filesystem::path& bundle, const std::string& activation) {
        BundleBuilder b;
        auto x = b.input("x", DataType::float32, {1, 4});
        auto w = b.weight("w", DataType::float32, {4, 4}, std::vector<float>(16, 1));
        auto y = b.op("linear", {{"x", x}, {"weight", w}}, {"y", DataType::float32, {1, 4}});
        b.output(b.op(activation, {{"x", y}}, {"z", DataType::float32, {1, 4}}));
        b.write(bundle);
    };
    auto patchWeights = [](const std::filesystem::path& bundle, std::size_t at, std::uint64_t value, std::size_t width) {
        // Opened for reading and writing together, since opening for output alone would empty the
        // file and leave nothing to patch.
        std::fstream file(bundle / "weights/weight.bin", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(at));
        // Writes the first width bytes of the value as they lie in memory, which on a
        // little-endian machine are its low bytes. A width of 4 therefore changes a 32-bit field
        // without touching its neighbour.
        file.write(reinterpret_cast<const char*>(&value), static_cast<std::streamsize>(width));
    };
    auto replaceInProgram = [](const std::filesystem::path& bundle, const std::string& from, const std::string& to) {
        auto text = std::string(std::istreambuf_iterator<char>(std::ifstream(bundle / "model.mil").rdbuf()), {});
        // Replaces the first match. If the text is not in the program, find returns npos and
        // replace throws std::out_of_range, so a pattern that no longer fits the builder's output
        // fails at once instead of testing an undamaged bundle.
        text.replace(text.find(from), from.size(), to);
        std::ofstream(bundle / "model.mil") << text;
    };
    // One damaged bundle: damage writes the bundle as well as spoiling it, and message is a part
    // of the error text, not the whole.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        MLModelError::Code code;
        const char* message;
    };
    // The weight's record starts at byte 64, the offset the program text names as uint64(64). The
    // patches hit its sentinel at 64, its byte count at 64 + 8 and the position of its data at 64
    // + 16. Cutting the file to 100 bytes leaves 36 bytes of the record.
    const std::vector<Case> cases{
        {"unknown op", [&](auto& p) { writeLinear(p, "hardswish_v9"); }, MLModelError::Code::unsupported, "\"hardswish_v9\""},
        {"truncated", [&](auto& p) { writeLinear(p, "relu"); std::filesystem::resize_file(p / "weights/weight.bin", 100); },
         MLModelError::Code::io, "outside the file"},
        {"sentinel", [&](auto& p) { writeLinear(p, "relu"); patchWeights(p, 64, 0x12345678, 4); }, MLModelError::Code::io, "sentinel"},
        {"data past end", [&](auto& p) { writeLinear(p, "relu"); patchWeights(p, 64 + 16, 1u << 30, 8); }, MLModelError::Code::io, "past the end"},
        // 2^62 fp32 elements are 2^64 bytes, which wraps to the record's 0 unless the product is checked.
        {"blob no file can hold", [&](auto& p) {
             writeLinear(p, "relu");
             replaceInProgram(p, "tensor<fp32, [4, 4]>(BLOBFILE", "tensor<fp32, [2147483648, 2147483648]>(BLOBFILE");
             patchWeights(p, 64 + 8, 0, 8);
         }, MLModelError::Code::io, "which no file can hold"},
        {"offset past end", [&](auto& p) {
             // The file stays whole and the program's reference is wrong, the reverse of the
             // truncated case, yet both must end in the same message.
             writeLinear(p, "relu");
             replaceInProgram(p, "uint64(64)", "uint64(999999)");
         }, MLModelError::Code::io, "outside the file"},
        {"escaping weight path", [&](auto& p) {
             // The reference now climbs out of the bundle folder. The expected text is about the
             // path itself, so an error about a file that cannot be opened would not satisfy the
             // case.
             writeLinear(p, "relu");
             replaceInProgram(p, "@model_path/weights", "@model_path/../../etc");
         }, MLModelError::Code::io, "leaves the bundle"},
        {"metadata disagrees", [&](auto& p) {
             // The program declares x as [1, 4] and the metadata claims [1, 5]. Unlike the scalar
             // case, where [] may be described as [1], the element counts differ here, so the load
             // has to fail.
             writeLinear(p, "relu");
             std::ofstream(p / "metadata.json") << R"([{"inputSchema": [{"name": "x", "type": "MultiArray", "dataType": "Float32", "shape": "[1, 5]"}], "outputSchema": [{"name": "z", "type": "MultiArray", "dataType": "Float32", "shape": "[1, 4]"}]}])";
         }, MLModelError::Code::io, "[1, 5]"},
        {"creator metadata not texts", [&](auto& p) {
             // The schemas agree with the program, which leaves the number 6, where a text is
             // required, as the reason for the failure.
             writeLinear(p, "relu");
             std::ofstream(p / "metadata.json") << R"([{"userDefinedMetadata": {"chunk_len": 6}, "inputSchema": [{"name": "x", "type": "MultiArray", "dataType": "Float32", "shape": "[1, 4]"}], "outputSchema": [{"name": "z", "type": "MultiArray", "dataType": "Float32", "shape": "[1, 4]"}]}])";
         }, MLModelError::Code::io, "userDefinedMetadata entry chunk_len"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the folder name, so names in the table have to be unique and
        // valid as file names.
        const auto bundle = folder_ / c.name;
        c.damage(bundle);
        const auto error = loadError(bundle);
        EXPECT_EQ(error.errorCode(), c.code);
        EXPECT_THAT(error.what(), ::testing::HasSubstr(c.message));
    }
}

// Tensors over the limit are refused before anything is allocated: in a prediction naming the
// operation, at load for constants and states (as something this machine cannot run).
TEST_F(ProgramBundleTest, TensorsOverTheLimitFailNamingWhatAskedAndTheSize) {
    // The limit is set through a free function and would outlast this test. The destructor puts it
    // back to 0 on every way out, including an exception. Being declared first, it is destroyed
    // last, after the models.
    struct Limit {
        explicit Limit(std::size_t bytes) { mlprogram::setTensorByteLimit(bytes); }
        ~Limit() { mlprogram::setTensorByteLimit(0); }
    } limit(1u << 20);

    // A 257 KB bundle whose one addition broadcasts [65536, 1] with [1, 65536]: 16 GiB.
    BundleBuilder broadcast;
    auto x = broadcast.input("x", DataType::float32, {1});
    // The column is 65536 * 4 bytes = 256 KiB, below the limit of 1 MiB, and so are its sum with x
    // and the transposed row. The broadcast result is the one tensor here that goes over.
    auto column = broadcast.weight("column", DataType::float32, {65536, 1}, std::vector<float>(65536, 1));
    // Adding the input makes the column depend on the prediction, so the large sum cannot be
    // worked out in advance while loading.
    auto shifted = broadcast.op("add", {{"x", column}, {"y", x}}, {"shifted", DataType::float32, {65536, 1}});
    auto row = broadcast.op("transpose", {{"x", shifted}, {"perm", broadcast.integers("perm", {1, 0})}}, {"row", DataType::float32, {1, 65536}});
    broadcast.output(broadcast.op("add", {{"x", shifted}, {"y", row}}, {"square", DataType::float32, {65536, 65536}}));
    broadcast.write(folder_ / "Broadcast.mlmodelc");
    // The load has to succeed; it stands outside the try so that an error here is not mistaken for
    // the expected one.
    auto model = MLModel::load(folder_ / "Broadcast.mlmodelc");
    try {
        model->prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(array({1}, {0.5}))}}));
        ADD_FAILURE() << "the prediction ran";
    } catch (const MLModelError& error) {
        // The message names the operation, its result and its place in the program. The match
        // stops before the line number, so it does not depend on how the builder lays out the
        // text.
        EXPECT_THAT(error.what(), ::testing::HasSubstr("add (square, model.mil line "));
        // 65536 * 65536 elements of 4 bytes are 2^34 = 17179869184 bytes, which also shows that
        // the size is not computed in 32 bits.
        EXPECT_THAT(error.what(), ::testing::HasSubstr("shape [65536, 65536] (17179869184 bytes), more than the limit of 1048576 bytes"));
    }

    BundleBuilder constant;
    auto input = constant.input("x", DataType::float32, {512, 1024});
    // The 524288 elements take exactly 1048576 bytes in half precision, which is the limit itself.
    // Widening to 4 bytes doubles that to 2097152, so it is the size in memory, not the size in
    // the file, that is refused.
    auto weights = constant.weight("big", DataType::float16, {512, 1024}, std::vector<float>(512 * 1024, 0.5f));  // widened: 2 MiB
    constant.output(constant.op("add", {{"x", input}, {"y", weights}}, {"y", DataType::float32, {512, 1024}}));
    constant.write(folder_ / "Constant.mlmodelc");
    mlbundle::writeAccumulatorBundle(folder_ / "State.mlmodelc", 1 << 20);  // fp16: 2 MiB

    const std::vector<std::pair<std::string, std::string>> cases{
        {"Constant.mlmodelc", "the constant big asks for a tensor of shape [512, 1024] (2097152 bytes)"},
        {"State.mlmodelc", "The state total of the bundle"},
    };
    for (const auto& [bundle, message] : cases) {
        SCOPED_TRACE(bundle);
        const auto error = loadError(folder_ / bundle);
        // The bundles themselves are well formed, so the code is unsupported and not the io that
        // damaged ones give.
        EXPECT_EQ(error.errorCode(), MLModelError::Code::unsupported);
        EXPECT_THAT(error.what(), ::testing::HasSubstr(message));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("more than the limit of 1048576 bytes"));
    }
}

}  // namespace
}  // namespace coreml
