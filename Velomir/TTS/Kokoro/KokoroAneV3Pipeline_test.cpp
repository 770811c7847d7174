// The bucketed pipeline over scripted stages (models made in code that record what they are
// given): bucket choice and padding, duration rounding and limits, the fast and fallback paths,
// the source generator's two input forms and outputs, resizing, and the input check.
#include "Velomir/TTS/Kokoro/KokoroAneV3Pipeline.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneTensors.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Error.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>

#include <cmath>

namespace velomir::v3pipelinetest {
namespace {

using coreml::MLMultiArrayDataType;
using coreml::MLShape;
using Tensor = KokoroAneV3Pipeline::Tensor;
namespace tensors = KokoroAneTensors;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

// These short names sit in the stage declarations below, where the declared type decides which
// data type an input must arrive in.
constexpr auto kHalf = MLMultiArrayDataType::float16;
constexpr auto kSingle = MLMultiArrayDataType::float32;
constexpr auto kInt = MLMultiArrayDataType::int32;

// One input in a stage's model description. The type matters to the checks: Prosody answers F0 in
// float16 while Noise declares F0_curve as float32, and the recorded array has to be float32.
struct Declared {
    std::string name;
    MLMultiArrayDataType type;
    MLShape shape;  // 0 marks a dimension of any size
};

// What the scripted stages were given, by model key, and the keys in the order they ran.
struct Recorder {
    // A stage that runs twice appears twice in the order, but its inputs entry holds just the
    // latest run, because each run assigns over the entry for its key.
    std::vector<std::string> order;
    std::map<std::string, std::map<std::string, Tensor>> inputs;
};

// How the scripted set answers.
struct Script {
    // The answer need not hold one entry per token: the limits test returns three durations for
    // two tokens to provoke an error.
    std::function<std::vector<float>(std::size_t tokens)> durations = [](std::size_t t) {
        return std::vector<float>(t, 2.0f);
    };
    // With "audio" or "waveform" the generator returns finished samples; with "x_pre" it returns
    // 600 values per frame that Tail still has to turn into audio.
    std::string generatorOutput = "audio";  // or "waveform", "x_pre"
    bool referenceGenerator = false;
    // Samples left off the end of what SourceGenerator or Tail returns. A value of 1 on a
    // four-frame run gives 2399 samples instead of 2400.
    std::int64_t audioShortBy = 0;
    // Applies to both F0 and N. The decoders declare F0_curve with twice as many values as frames,
    // so 2 is the count that fits.
    std::int64_t f0PerFrame = 2;
};

// Builds a model whose backend records its inputs and then answers with run. The declaration may
// be partial: PostAlbert reads input_ids and Vocoder reads asr, though neither stage declares
// them.
std::shared_ptr<coreml::MLModel> scripted(const std::string& key, std::vector<Declared> declared,
                                          std::shared_ptr<Recorder> recorder,
                                          std::function<std::map<std::string, Tensor>(const std::map<std::string, Tensor>&)> run) {
    coreml::MLModelDescription description;
    for (const auto& d : declared) {
        coreml::MLMultiArrayConstraint constraint;
        constraint.dataType = d.type;
        std::vector<coreml::MLSizeRange> ranges;
        for (const auto size : d.shape) {
            // An open dimension still needs a concrete nominal size, so it gets 1, and the range
            // added beside it lets it grow without bound. A fixed size such as 768 becomes the
            // range 768 to 768.
            constraint.shape.push_back(size == 0 ? 1 : size);
            ranges.push_back(size == 0 ? coreml::MLSizeRange{1, coreml::MLSizeRange::kUnbounded}
                                       : coreml::MLSizeRange{size, size});
        }
        constraint.shapeConstraint = coreml::MLMultiArrayShapeConstraint::ranges(ranges);
        coreml::MLFeatureDescription feature;
        feature.name = d.name;
        feature.multiArrayConstraint = constraint;
        description.inputDescriptionsByName[d.name] = feature;
    }
    // The closure outlives this call, so it copies key, recorder and run. The recorder copy is a
    // shared pointer, which is how the stages of one pipeline write to a single Recorder that the
    // test can still read.
    return coreml::MLModel::make(coreml::makeFunctionBackend(description, [=](const coreml::MLFeatureProvider& input, coreml::MLState*) {
        std::map<std::string, Tensor> given;
        for (const auto& name : input.featureNames()) given[name] = input.featureValue(name)->multiArrayValue();
        // Recorded before run is called, so a stage whose script throws still shows up in the
        // order.
        recorder->order.push_back(key);
        recorder->inputs[key] = given;
        std::map<std::string, coreml::MLFeatureValue> outputs;
        for (auto& [name, array] : run(given)) outputs.emplace(name, coreml::MLFeatureValue(array));
        return outputs;
    }));
}

// Any type other than float16 yields a float32 array, so asking for int32 here would not give
// integers.
Tensor filled(const MLShape& shape, MLMultiArrayDataType type, float value) {
    std::size_t count = 1;
    for (const auto d : shape) count *= std::size_t(d);
    std::vector<float> values(count, value);
    return type == kHalf ? tensors::float16Array(shape, values) : tensors::float32Array(shape, values);
}

// Each value is truncated to an integer before it is added, which loses nothing when the durations
// are already whole: 3, 1 and 55 give 59.
std::int64_t framesOf(const Tensor& durations) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < durations->count(); ++i) total += std::int64_t(durations->value(i));
    return total;
}

// Constant weights are enough because the tests look at the shape and data type of the har array,
// not at its values.
KokoroAneV3NativeSource source() {
    KokoroAneV3NativeSource::Parameters p;
    p.linearWeights.assign(9, 0.1f);
    p.realBasis.assign(220, 0.05f);
    p.imagBasis.assign(220, 0.02f);
    return KokoroAneV3NativeSource(p);
}

// Buckets 32 and 64, decoders 120 and 200; every stage recorded.
std::unique_ptr<KokoroAneV3Pipeline> scriptedPipeline(std::shared_ptr<Recorder> recorder, Script script = {}) {
    KokoroAneV3Pipeline::Models models;
    // Width 0 declares an encoder that takes any token count, as the plain "Albert" model does.
    const auto encoder = [&](const std::string& key, std::int64_t width) {
        return scripted(key, {{"input_ids", kInt, {1, width}}, {"attention_mask", kInt, {1, width}}}, recorder,
                        [](const auto& in) {
                            // The answer is as wide as the padded input, so 33 tokens in the 64
                            // bucket come back as 64 positions and the pipeline has to cut them to
                            // 33 before PostAlbert.
                            const auto n = in.at("input_ids")->shape()[1];
                            return std::map<std::string, Tensor>{{"bert_dur", filled({1, n, 768}, kHalf, 0.5f)}};
                        });
    };
    models["Albert_32"] = encoder("Albert_32", 32);
    models["Albert_64"] = encoder("Albert_64", 64);
    models["Albert"] = encoder("Albert", 0);
    models["PostAlbert"] = scripted(
        "PostAlbert", {{"bert_dur", kHalf, {1, 0, 768}}, {"style_s", kHalf, {1, 128}}, {"speed", kHalf, {1}}}, recorder,
        [script](const auto& in) {
            // The token count is taken from input_ids, while the duration output is sized by the
            // script, so the two can be made to disagree.
            const auto t = in.at("input_ids")->shape()[1];
            const auto durations = script.durations(std::size_t(t));
            return std::map<std::string, Tensor>{
                {"duration", tensors::float32Array({1, std::int64_t(durations.size())}, durations)},
                {"d", filled({1, t, 4}, kSingle, 1)},
                {"t_en", filled({1, 4, t}, kSingle, 1)}};
        });
    models["Alignment"] = scripted("Alignment", {{"d", kHalf, {1, 0, 4}}, {"t_en", kHalf, {1, 4, 0}}}, recorder,
                                   [](const auto& in) {
                                       // The frame count is the sum of the durations the pipeline
                                       // passes in, so later stages see the rounded values and not
                                       // the raw ones PostAlbert returned.
                                       const auto e = framesOf(in.at("pred_dur"));
                                       return std::map<std::string, Tensor>{{"asr", filled({1, 4, e}, kHalf, 1)},
                                                                            {"en", filled({1, 4, e}, kHalf, 1)}};
                                   });
    models["Prosody"] = scripted("Prosody", {{"en", kHalf, {1, 4, 0}}}, recorder, [script](const auto& in) {
        const auto e = in.at("en")->shape()[2];
        return std::map<std::string, Tensor>{{"F0", filled({1, script.f0PerFrame * e}, kHalf, 120)},
                                             {"N", filled({1, script.f0PerFrame * e}, kHalf, 1)}};
    });
    // Decoder shapes are fixed, unlike the open ones around them, so the pipeline must pad asr,
    // F0_curve and mask to the bucket size.
    for (const std::int64_t d : {120, 200})
        models["Decoder_" + std::to_string(d)] =
            scripted("Decoder_" + std::to_string(d), {{"asr", kHalf, {1, 4, d}}, {"F0_curve", kHalf, {1, 2 * d}},
                                                      {"mask", kHalf, {1, 1, d}}},
                     recorder, [d](const auto&) {
                         // The output covers the whole bucket, for example 240 positions from
                         // Decoder_120, which leaves the cut to the real frames to the pipeline.
                         return std::map<std::string, Tensor>{{"features", filled({1, 8, 2 * d}, kHalf, 1)}};
                     });
    // The declared inputs are the only sign of which form the generator has, since the pipeline's
    // constructor receives just the models, the bucket sizes and the source.
    std::vector<Declared> generatorInputs{{"har", kSingle, {1, 22, 0}}};
    if (script.referenceGenerator) {
        generatorInputs.push_back({"ref_s", kSingle, {1, 256}});
        generatorInputs.push_back({"weights_x10", kHalf, {1, 1, 0}});
    }
    models["SourceGenerator"] = scripted("SourceGenerator", generatorInputs, recorder, [script](const auto& in) {
        // One form receives the decoder output as features, the other as x_pre. Both hold two
        // positions per frame on the last axis, so 118 positions mean 59 frames.
        const auto features = in.count("features") ? in.at("features") : in.at("x_pre");
        const auto e = features->shape().back() / 2;
        if (script.generatorOutput == "x_pre")
            return std::map<std::string, Tensor>{{"x_pre", filled({1, e, 600}, kHalf, 0.25f)}};
        return std::map<std::string, Tensor>{
            {script.generatorOutput, filled({1, 600 * e - script.audioShortBy}, kSingle, 0.125f)}};
    });
    // Each source is as long as the pitch curve. They leave here as float32 although Vocoder
    // declares x_source_0 as float16, so a conversion is needed between the two.
    models["Noise"] = scripted("Noise", {{"F0_curve", kSingle, {1, 0}}, {"style_timbre", kSingle, {1, 128}}}, recorder,
                               [](const auto& in) {
                                   const auto n = in.at("F0_curve")->shape()[1];
                                   return std::map<std::string, Tensor>{{"x_source_0", filled({1, 1, n}, kSingle, 1)},
                                                                        {"x_source_1", filled({1, 1, n}, kSingle, 1)}};
                               });
    models["Vocoder"] = scripted("Vocoder", {{"x_source_0", kHalf, {1, 1, 0}}}, recorder, [](const auto& in) {
        const auto e = in.at("asr")->shape()[2];
        return std::map<std::string, Tensor>{{"x_pre", filled({1, e, 600}, kHalf, 0.5f)}};
    });
    models["Tail"] = scripted("Tail", {{"x_pre", kSingle, {1, 0, 600}}}, recorder, [script](const auto& in) {
        // The element count of {1, e, 600} is already the sample count, 600 for each frame.
        const auto count = std::int64_t(in.at("x_pre")->count());
        return std::map<std::string, Tensor>{{"audio", filled({1, count - script.audioShortBy}, kSingle, 0.5f)}};
    });
    // The bucket sizes must match the numbers in the model keys, as the pipeline looks for keys
    // such as Albert_32 and Decoder_120.
    return std::make_unique<KokoroAneV3Pipeline>(std::move(models), std::vector<int>{32, 64}, std::vector<int>{120, 200},
                                                 source());
}

// The default id is not zero, so zeros counted in a padded input_ids array can only be padding.
std::vector<std::int32_t> ids(std::size_t count, std::int32_t id = 5) { return std::vector<std::int32_t>(count, id); }
// Stages that take 128 style values get part of this, and the generator's reference form takes all
// 256.
const std::vector<float> kStyle(256, 0.25f);

std::vector<float> valuesOf(const Tensor& array) { return tensors::floatValues(*array); }

TEST(KokoroAneV3PipelineTest, TokensArePaddedIntoTheSmallestTextEncoderBucket) {
    struct Case {
        std::size_t tokens;
        std::string key;
        std::int64_t width;
    };
    // 32 tokens fill the first bucket exactly, 33 spill into the second, and 65 exceed both, so
    // the open encoder runs at its own width without padding. 2 is the smallest count accepted.
    for (const auto& c : {Case{32, "Albert_32", 32}, Case{33, "Albert_64", 64}, Case{65, "Albert", 65}, Case{2, "Albert_32", 32}}) {
        const auto recorder = std::make_shared<Recorder>();
        const auto result = scriptedPipeline(recorder)->synthesize(ids(c.tokens), kStyle, 1.0f);
        EXPECT_EQ(recorder->order.front(), c.key);
        const auto& given = recorder->inputs.at(c.key);
        const auto idValues = valuesOf(given.at("input_ids")), mask = valuesOf(given.at("attention_mask"));
        ASSERT_EQ(idValues.size(), std::size_t(c.width));
        // With 33 tokens in the 64 bucket, both the ids and the mask must hold 31 zeros.
        EXPECT_EQ(std::count(idValues.begin(), idValues.end(), 0.0f), c.width - std::int64_t(c.tokens)) << c.tokens;
        EXPECT_EQ(std::count(mask.begin(), mask.end(), 0.0f), c.width - std::int64_t(c.tokens)) << c.tokens;
        // Trimmed back to the real tokens before the durations.
        EXPECT_EQ(recorder->inputs.at("PostAlbert").at("bert_dur")->shape(), (MLShape{1, std::int64_t(c.tokens), 768}));
        // The default script gives each token 2 frames, and each frame is 600 samples, hence 1200
        // samples per token: 33 tokens make 66 frames and 39600 samples.
        EXPECT_EQ(result.acousticFrames, 2 * std::int64_t(c.tokens));
        EXPECT_EQ(result.samples.size(), std::size_t(1200 * c.tokens));
    }
}

TEST(KokoroAneV3PipelineTest, TheFastPathRunsTheDecoderBucketTheNativeSourceAndTheGenerator) {
    const auto recorder = std::make_shared<Recorder>();
    Script script;
    script.durations = [](std::size_t t) {
        std::vector<float> d(t, 0.4f);
        // 2.5 must become 3, which rounding half to even would turn into 2. Negative zero must
        // pass the check for negative durations and then be raised to the minimum of one frame.
        d[0] = 2.5f, d[1] = -0.0f;
        d[2] = 55;
        return d;
    };
    const auto result = scriptedPipeline(recorder, script)->synthesize(ids(3), kStyle, 2.0f);
    // The speed of 2 does not shorten these values in the pipeline; it is only handed to
    // PostAlbert, which is checked further down.
    EXPECT_THAT(result.predictedDurations, ElementsAre(3, 1, 55));
    EXPECT_EQ(result.acousticFrames, 59);
    EXPECT_TRUE(result.usedFastVocoder);
    // The native source is computed without a model, so it leaves no entry here and shows up only
    // in the timings.
    EXPECT_THAT(recorder->order,
                ElementsAre("Albert_32", "PostAlbert", "Alignment", "Prosody", "Decoder_120", "SourceGenerator"));
    std::vector<std::string> keys;
    for (const auto& [key, ms] : result.timings) keys.push_back(key);
    EXPECT_THAT(keys, UnorderedElementsAre("Albert_32", "PostAlbert", "Alignment", "Prosody", "NativeSource",
                                           "Decoder_120", "SourceGenerator"));
    const auto& decoder = recorder->inputs.at("Decoder_120");
    EXPECT_EQ(decoder.at("asr")->shape(), (MLShape{1, 4, 120}));
    EXPECT_EQ(decoder.at("F0_curve")->shape(), (MLShape{1, 240}));
    const auto mask = valuesOf(decoder.at("mask"));
    // 3 + 1 + 55 frames are real and the other 61 positions of the 120 bucket are padding. Indexes
    // 58 and 59 are the two sides of that border.
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1.0f), 59);
    EXPECT_EQ(mask[58], 1.0f);
    EXPECT_EQ(mask[59], 0.0f);
    const auto& generator = recorder->inputs.at("SourceGenerator");
    std::vector<std::string> names;
    for (const auto& [name, array] : generator) names.push_back(name);
    EXPECT_THAT(names, ElementsAre("features", "har", "style_timbre"));
    // The 240 decoder positions are cut to 2 * 59, so padding does not reach the generator.
    EXPECT_EQ(generator.at("features")->shape(), (MLShape{1, 8, 118}));
    // The harmonic input has 120 steps per frame and one more, 7081 for 59 frames. It follows the
    // real frame count, not the bucket.
    EXPECT_EQ(generator.at("har")->shape(), (MLShape{1, 22, 120 * 59 + 1}));
    EXPECT_EQ(generator.at("har")->dataType(), kSingle);
    EXPECT_EQ(valuesOf(recorder->inputs.at("PostAlbert").at("speed")), std::vector<float>{2.0f});
    EXPECT_EQ(result.samples.size(), 600u * 59);
}

TEST(KokoroAneV3PipelineTest, DecoderBucketsAndTheFallbackFollowTheFrameCount) {
    struct Case {
        float frames;
        std::vector<std::string> after;  // the stages after Prosody
        bool fast;
    };
    // 120 fills the smaller decoder exactly, 121 needs the larger, and 201 is past both, so the
    // fallback runs. 2000 is the highest frame total accepted.
    for (const auto& c : {Case{120, {"Decoder_120", "SourceGenerator"}, true}, Case{121, {"Decoder_200", "SourceGenerator"}, true},
                          Case{201, {"Noise", "Vocoder", "Tail"}, false}, Case{2000, {"Noise", "Vocoder", "Tail"}, false}}) {
        const auto recorder = std::make_shared<Recorder>();
        Script script;
        // Two tokens share the frames, for example 119 and 1 for 120, so the total is exact and
        // neither value needs raising to one. Capturing by reference works because the script is
        // called while the loop item still exists.
        script.durations = [&](std::size_t) { return std::vector<float>{c.frames - 1, 1}; };
        const auto result = scriptedPipeline(recorder, script)->synthesize(ids(2), kStyle, 1.0f);
        EXPECT_EQ(result.usedFastVocoder, c.fast) << c.frames;
        // The first four entries are Albert_32, PostAlbert, Alignment and Prosody, which run the
        // same way on both paths.
        EXPECT_EQ(std::vector<std::string>(recorder->order.begin() + 4, recorder->order.end()), c.after) << c.frames;
        EXPECT_EQ(result.samples.size(), std::size_t(600 * c.frames));
        if (!c.fast) {
            // Each handover changes type: Prosody's float16 F0 becomes float32 for Noise, the
            // float32 source becomes float16 for Vocoder, and the float16 x_pre becomes float32
            // for Tail.
            EXPECT_EQ(recorder->inputs.at("Noise").at("F0_curve")->dataType(), kSingle);
            EXPECT_EQ(recorder->inputs.at("Vocoder").at("x_source_0")->dataType(), kHalf);
            EXPECT_EQ(recorder->inputs.at("Tail").at("x_pre")->dataType(), kSingle);
        }
    }
}

TEST(KokoroAneV3PipelineTest, TheGeneratorsOtherFormAndOutputsAreHonoured) {
    auto recorder = std::make_shared<Recorder>();
    Script reference;
    reference.referenceGenerator = true;
    reference.generatorOutput = "waveform";
    auto result = scriptedPipeline(recorder, reference)->synthesize(ids(2), kStyle, 1.0f);
    std::vector<std::string> names;
    for (const auto& [name, array] : recorder->inputs.at("SourceGenerator")) names.push_back(name);
    // The recorded inputs are in a std::map, so the names come sorted and can be compared in
    // order. This form gets neither features nor style_timbre.
    EXPECT_THAT(names, ElementsAre("har", "mask", "mask_x10", "mask_x60", "ref_s", "weights_x10", "weights_x60", "x_pre"));
    const auto& given = recorder->inputs.at("SourceGenerator");
    // Two tokens of 2 frames make 4 frames, so 80 is 20 per frame and 481 is 120 per frame plus
    // one, the same length rule as har.
    EXPECT_EQ(given.at("weights_x10")->shape(), (MLShape{1, 1, 80}));
    EXPECT_EQ(given.at("weights_x60")->shape(), (MLShape{1, 1, 481}));
    // This is 1/1024, a power of two that float16 and float32 both hold exactly, so plain equality
    // works.
    EXPECT_EQ(valuesOf(given.at("weights_x60"))[0], 0.0009765625f);
    EXPECT_EQ(given.at("mask_x60")->shape(), (MLShape{1, 1, 481}));
    EXPECT_EQ(valuesOf(given.at("ref_s")), kStyle);
    // The generator's own fill value shows that its "waveform" output was taken as the audio.
    EXPECT_EQ(result.samples.front(), 0.125f);

    recorder = std::make_shared<Recorder>();
    Script preTail;
    preTail.generatorOutput = "x_pre";
    result = scriptedPipeline(recorder, preTail)->synthesize(ids(2), kStyle, 1.0f);
    // Running Tail does not make this the fallback path: the flag stays true because the
    // generator, not Noise and Vocoder, produced x_pre.
    EXPECT_TRUE(result.usedFastVocoder);
    EXPECT_EQ(recorder->order.back(), "Tail");
    EXPECT_EQ(result.samples.size(), 2400u);
}

TEST(KokoroAneV3PipelineTest, InputsDurationsAndOutputsOutsideTheirLimitsAreRefused) {
    const auto recorder = std::make_shared<Recorder>();
    const auto pipeline = scriptedPipeline(recorder);
    const std::string inputMessage = "Expected 2...512 valid tokens, finite 256-value style and positive speed";
    auto nanStyle = kStyle;
    nanStyle[7] = NAN;
    // The cases sit just outside the limits where there is one: 1 and 513 tokens, ids -1 and 178,
    // 255 style values. A speed of 70000 is finite but above 65504, the largest float16 value, and
    // PostAlbert takes speed as float16.
    for (const auto& [tokens, style, speed] : std::vector<std::tuple<std::vector<std::int32_t>, std::vector<float>, float>>{
             {ids(1), kStyle, 1}, {ids(513), kStyle, 1}, {ids(3, 178), kStyle, 1}, {ids(3, -1), kStyle, 1},
             {ids(3), std::vector<float>(255, 0), 1}, {ids(3), nanStyle, 1}, {ids(3), kStyle, 0}, {ids(3), kStyle, -1},
             {ids(3), kStyle, 70000}, {ids(3), kStyle, NAN}})
        EXPECT_EQ(testhub::errorOf([&] { pipeline->synthesize(tokens, style, speed); }), inputMessage);
    // Refusal must come before the first stage. This has to be checked ahead of the accepted calls
    // below, which fill the same recorder.
    EXPECT_TRUE(recorder->order.empty());
    // The upper limits themselves are accepted. 512 tokens at 2 frames each give 1024 frames, so
    // this run also goes through the fallback.
    EXPECT_EQ(testhub::errorOf([&] { pipeline->synthesize(ids(512), kStyle, 65504); }), "no error");
    EXPECT_EQ(testhub::errorOf([&] { pipeline->synthesize(ids(2, 177), kStyle, 1); }), "no error");

    // Runs two tokens through a fresh pipeline with the given raw durations and returns the error
    // text.
    const auto withDurations = [](std::vector<float> durations) {
        Script script;
        script.durations = [durations](std::size_t) { return durations; };
        return testhub::errorOf([&] { scriptedPipeline(std::make_shared<Recorder>(), script)->synthesize(ids(2), kStyle, 1); });
    };
    // Negative values are refused rather than raised to one, unlike the negative zero in the fast
    // path test.
    EXPECT_EQ(withDurations({-0.5f, 3}), "Invalid predicted durations");
    // A single duration above 2000 is invalid by itself, while 2000 + 1 below passes that check
    // and fails on the total. 1999 + 1 lands exactly on the limit.
    EXPECT_EQ(withDurations({2000.5f, 1}), "Invalid predicted durations");
    EXPECT_EQ(withDurations({NAN, 1}), "Invalid predicted durations");
    EXPECT_EQ(withDurations({2000, 1}), "Audio exceeds 2000-frame limit");
    EXPECT_EQ(withDurations({1999, 1}), "no error");
    EXPECT_EQ(withDurations({1, 2, 3}), "Invalid model output: duration");

    Script shortAudio;
    shortAudio.audioShortBy = 1;
    EXPECT_EQ(testhub::errorOf([&] { scriptedPipeline(std::make_shared<Recorder>(), shortAudio)->synthesize(ids(2), kStyle, 1); }),
              "Invalid audio output");
    Script onePitch;
    // Four frames then yield 4 pitch values where 8 are needed.
    onePitch.f0PerFrame = 1;
    EXPECT_EQ(testhub::errorOf([&] { scriptedPipeline(std::make_shared<Recorder>(), onePitch)->synthesize(ids(2), kStyle, 1); }),
              "Invalid model output: F0");

    // Building a pipeline without models succeeds; the error comes when the first stage is looked
    // up and carries the missing key.
    KokoroAneV3Pipeline empty({}, {32}, {120}, source());
    EXPECT_EQ(testhub::errorOf([&] { empty.synthesize(ids(2), kStyle, 1); }), "Albert_32");

    foundation::CancellationToken token;
    token.cancel();
    // The scope lasts to the end of the test, so the cancelled token must come after the calls
    // that are expected to succeed.
    foundation::CancellationScope scope(token);
    EXPECT_THROW(pipeline->synthesize(ids(2), kStyle, 1), foundation::CancellationError);
}

TEST(KokoroAneV3PipelineTest, ResizingCutsOrPadsTheLastAxis) {
    std::vector<float> values(40);
    // Row r holds 10r to 10r + 9, so the second row starts at 10, and all values are small enough
    // to be exact in float16.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i);
    const auto array = tensors::float16Array({1, 4, 10}, values);
    const auto longer = KokoroAneV3Pipeline::resizeLastAxis(*array, 12);
    EXPECT_EQ(longer->shape(), (MLShape{1, 4, 12}));
    const auto padded = valuesOf(longer);
    // The second row now starts at index 12. Padding must follow each row; zeros added only at the
    // end of the whole array would leave 12 and 13 at the front of this slice.
    EXPECT_THAT(std::vector<float>(padded.begin() + 12, padded.begin() + 24),
                ElementsAreArray({10.f, 11.f, 12.f, 13.f, 14.f, 15.f, 16.f, 17.f, 18.f, 19.f, 0.f, 0.f}));
    const auto shorter = valuesOf(KokoroAneV3Pipeline::resizeLastAxis(*array, 8));
    // With 8 kept per row, the second row starts at index 8 and still begins with 10, so 8 and 9
    // were dropped from the first row.
    EXPECT_THAT(std::vector<float>(shorter.begin() + 8, shorter.begin() + 16),
                ElementsAreArray({10.f, 11.f, 12.f, 13.f, 14.f, 15.f, 16.f, 17.f}));
    EXPECT_EQ(valuesOf(KokoroAneV3Pipeline::resizeLastAxis(*tensors::float16Array({1, 3}, std::vector<float>{0, 1, 2}), 2)),
              (std::vector<float>{0, 1}));
    // Each array breaks one rule while holding the same 40 values: float32 instead of float16, a
    // single axis, and a first dimension other than 1.
    for (const auto& bad : {tensors::float32Array({1, 4, 10}, values), tensors::float16Array({40}, values),
                            tensors::float16Array({2, 20}, values)})
        EXPECT_EQ(testhub::errorOf([&] { KokoroAneV3Pipeline::resizeLastAxis(*bad, 4); }), "Invalid resize shape");
    EXPECT_EQ(testhub::errorOf([&] { KokoroAneV3Pipeline::resizeLastAxis(*array, 0); }), "Invalid resize shape");
}

}  // namespace
}  // namespace velomir::v3pipelinetest
