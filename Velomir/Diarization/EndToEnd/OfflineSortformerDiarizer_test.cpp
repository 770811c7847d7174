/*
 * Checks the offline diarizer and its model wrapper from configuration to finished timeline. Most
 * tests replace the network with ScriptedOfflineModel, whose answers depend only on the window
 * number and which records the inputs it receives; the diarizer around it computes real features
 * from generated noise. Expected window lengths and frame counts therefore follow from arithmetic
 * on the sample count, the stride and the overlap. Bundles written to a temporary folder cover
 * loading and one run on two generated voices.
 */
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Diarization/EndToEnd/OfflineSortformerDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerFeatures.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/SortformerBundle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ModelNames::Sortformer::ModelPrecision;

// A window's 384 output frames stand for 8 mel frames each, which gives the 3072.
constexpr std::int64_t kWindowFrames = 384, kWindowMel = 3072, kBands = 128, kSlots = 4;

// Samples that make exactly `melFrames` centre-padded 10 ms frames.
std::size_t samplesFor(std::int64_t melFrames) { return std::size_t((melFrames - 1) * 160 - 112); }

// A linear congruential generator with a fixed seed, so equal counts give equal samples on every
// run. The unsigned state wraps by definition; its upper 24 bits, divided by 2^24 and shifted,
// give values from -0.5 up to but not including 0.5.
std::vector<float> noise(std::size_t count) {
    std::vector<float> samples(count);
    std::uint32_t state = 12345;
    for (auto& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = float(state >> 8) / float(1u << 24) - 0.5f;
    }
    return samples;
}

// The offline model as a function: each window answers `answer(window)` (384 x 4 values) and
// keeps the "mel_length" (and, when asked, the "mel") it was given.
struct ScriptedOfflineModel {
    std::function<std::vector<float>(int window)> answer = [](int) { return std::vector<float>(kWindowFrames * kSlots, 0.0f); };
    coreml::MLMultiArrayDataType outputType = coreml::MLMultiArrayDataType::float32;
    std::string outputName = "speaker_preds";
    std::int64_t outputFrames = kWindowFrames;
    // Read at each call, while the description's name, type and frame count are fixed when model()
    // runs. Setting it therefore makes the model return an array unlike the one it declares.
    std::optional<coreml::MLShape> outputShape;  // [1, outputFrames, 4] unless set
    bool keepMel = false;
    std::vector<std::int32_t> lengths;
    std::vector<std::vector<float>> mels;
    // Calls inside the function at this moment, and how many calls found another one already
    // there.
    std::atomic<int> running{0}, overlapping{0};

    // The returned model captures `this`, so this object has to outlive it. Changes to the
    // output's name, type or frame count must be made before the call, because the description is
    // copied into the backend.
    std::shared_ptr<const coreml::MLModel> model() {
        coreml::MLModelDescription description;
        description.inputDescriptionsByName["mel"] =
            coreml::multiArrayFeature("mel", {1, kBands, kWindowMel}, coreml::MLMultiArrayDataType::float32);
        description.inputDescriptionsByName["mel_length"] =
            coreml::multiArrayFeature("mel_length", {1}, coreml::MLMultiArrayDataType::int32);
        description.outputDescriptionsByName[outputName] =
            coreml::multiArrayFeature(outputName, {1, outputFrames, kSlots}, outputType);
        return coreml::MLModel::make(coreml::makeFunctionBackend(
            description, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
                // The count before the increment is above 0 only if another call is still running.
                // Yielding right after it gives a second thread the chance to get in, so missing
                // serialization is more likely to show.
                if (running.fetch_add(1) > 0) ++overlapping;
                std::this_thread::yield();
                const auto mel = in.featureValue("mel")->multiArrayValue();
                lengths.push_back(in.featureValue("mel_length")->multiArrayValue()->data<std::int32_t>()[0]);
                if (keepMel) {
                    std::vector<float> values(mel->count());
                    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(mel->value(i));
                    mels.push_back(std::move(values));
                }
                // The window number is the count of recorded lengths less one, so clearing
                // `lengths` starts the numbering at 0 again.
                const auto values = answer(int(lengths.size()) - 1);
                auto out = coreml::MLMultiArray::make(outputShape.value_or(coreml::MLShape{1, outputFrames, kSlots}),
                                                      outputType);
                // Bounded by both sizes, so an answer of 384 x 4 values also fits an output made
                // with fewer frames or another shape.
                for (std::size_t i = 0; i < out->count() && i < values.size(); ++i) out->setValue(i, values[i]);
                running.fetch_sub(1);
                return std::map<std::string, coreml::MLFeatureValue>{{outputName, coreml::MLFeatureValue(out)}};
            }));
    }
    OfflineSortformerModels models(const OfflineSortformerConfig& config = {}) { return {config, model(), 0.5}; }
};

// A diarizer around the scripted model.
std::unique_ptr<OfflineSortformerDiarizer> scripted(ScriptedOfflineModel& model, OfflineSortformerConfig config = {}) {
    auto diarizer = std::make_unique<OfflineSortformerDiarizer>(config);
    diarizer->initialize(model.models(config));
    return diarizer;
}

TEST(OfflineSortformerConfig, DefaultsAndTheTwoSettingsThatChange) {
    const auto d = OfflineSortformerConfig::defaults();
    EXPECT_EQ(d.precision, ModelPrecision::fp16);
    EXPECT_THAT((std::vector<int>{d.windowOutputFrames, d.subsamplingFactor, d.numSpeakers, d.melFeatures, d.sampleRate,
                                  d.melWindow, d.melStride, d.overlapOutputFrames}),
                ElementsAre(384, 8, 4, 128, 16000, 400, 160, 100));
    // 8 mel frames of 160 samples are 1280 samples, which last 0.08 s at 16000 Hz.
    EXPECT_FLOAT_EQ(d.frameDurationSeconds(), 0.08f);
    EXPECT_EQ(d.windowMelFrames(), 3072);
    EXPECT_EQ(OfflineSortformerConfig(), d);
    auto changed = OfflineSortformerConfig(ModelPrecision::palettized, 50);
    EXPECT_NE(changed, d);
    changed.precision = ModelPrecision::fp16;
    changed.overlapOutputFrames = 100;
    // With the precision and the overlap put back by hand the two are equal again, so the
    // constructor's arguments touch no other compared setting.
    EXPECT_EQ(changed, d);
    EXPECT_EQ(OfflineSortformerConfig(ModelPrecision::palettized).modelFile(), "v3/palettized/SortformerOffline_v2.1.mlmodelc");
}

TEST(OfflineSortformerDiarizer, RefusesConfigurationsItCannotRun) {
    // The default configuration has 4 speakers, so a timeline with 3 slots can't take its matrix.
    auto timeline = DiarizerTimelineConfig::withSpeakers(3, 0.08f);
    EXPECT_THROW(OfflineSortformerDiarizer({}, timeline), std::invalid_argument);
    OfflineSortformerConfig bands;
    bands.melFeatures = 80;
    EXPECT_THROW(OfflineSortformerDiarizer{bands}, std::invalid_argument);
    OfflineSortformerConfig crowd;  // every order of 9 speakers is 362880 per window
    crowd.numSpeakers = 9;
    // The timeline has 9 slots as well, so the speaker count itself is what gets refused and not a
    // mismatch between the two.
    EXPECT_THROW(OfflineSortformerDiarizer(crowd, DiarizerTimelineConfig::withSpeakers(9, 0.08f)), std::invalid_argument);
    // 8 is the largest count accepted: 8! = 40320 orders per window.
    crowd.numSpeakers = 8;
    EXPECT_NO_THROW(OfflineSortformerDiarizer(crowd, DiarizerTimelineConfig::withSpeakers(8, 0.08f)));
    OfflineSortformerConfig window;
    window.windowOutputFrames = 0;
    EXPECT_THROW(OfflineSortformerDiarizer{window}, std::invalid_argument);
    const OfflineSortformerDiarizer derived;
    EXPECT_EQ(derived.timelineConfig(), DiarizerTimelineConfig::withSpeakers(4, 0.08f));
    EXPECT_FALSE(derived.isAvailable());
}

TEST(OfflineSortformerDiarizer, BestSpeakerPermutation) {
    struct Case {
        const char* what;
        std::vector<float> previous, current;
        std::int64_t frames;
        int speakers;
        std::vector<int> expected;
    };
    // Previous columns 0 and 1 score 0.81 + 0.64 = 1.45 and 0.01 + 0.04 = 0.05 against rotated
    // columns 1 and 2. That total of 1.5 beats the identity's 0.25, so rotated column 0 goes to 2,
    // column 1 to 0 and column 2 to 1.
    const std::vector<float> rows{0.9f, 0.1f, 0.0f, 0.8f, 0.2f, 0.0f};  // 2 frames x 3 speakers
    const std::vector<float> rotated{0.0f, 0.9f, 0.1f, 0.0f, 0.8f, 0.2f};  // column c moved to c + 1
    for (const Case& c : std::vector<Case>{
             {"columns moved", rows, rotated, 2, 3, {2, 0, 1}},
             {"the same columns", rows, rows, 2, 3, {0, 1, 2}},
             {"silent previous rows", std::vector<float>(6, 0.0f), rotated, 2, 3, {0, 1, 2}},
             {"no frames", rows, rotated, 0, 3, {0, 1, 2}},
             {"too few values", rows, std::vector<float>(rotated.begin(), rotated.begin() + 5), 2, 3, {0, 1, 2}},
             {"equal scores", {1, 1, 1, 1}, {1, 1, 1, 1}, 2, 2, {0, 1}},
             {"swapped pair", {1, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0}, 2, 4, {1, 0, 2, 3}},
             {"no speakers", {}, {}, 2, 0, {}},
         }) {
        // Ties fall to the order visited first. In the swapped pair, columns 2 and 3 are silent
        // and could go either way, yet they stay in place.
        EXPECT_EQ(OfflineSortformerDiarizer::bestSpeakerPermutation(c.previous, c.current, c.frames, c.speakers), c.expected)
            << c.what;
    }
}

TEST(OfflineSortformerModels, FillsTheWindowAndChecksTheOutput) {
    ScriptedOfflineModel scripted;
    scripted.keepMel = true;
    const auto models = scripted.models();
    std::vector<float> mel(std::size_t(5000 * kBands));
    // Values run from 1 to 1000 and are never 0, so a zero in a recorded window can only be
    // padding.
    for (std::size_t i = 0; i < mel.size(); ++i) mel[i] = float(i % 1000) + 1.0f;
    EXPECT_EQ(models.predict(mel, 0).size(), std::size_t(kWindowFrames * kSlots));
    models.predict(mel, 5000);
    models.predict(mel, 10);
    models.predict(mel, -5);
    // Lengths are clamped to the window: 5000 becomes 3072 and -5 becomes 0. The order matters
    // too, as the full window comes before the one with 10 frames.
    EXPECT_THAT(scripted.lengths, ElementsAre(0, kWindowMel, 10, 0));
    ASSERT_EQ(scripted.mels.size(), 4u);
    EXPECT_TRUE(std::all_of(scripted.mels[0].begin(), scripted.mels[0].end(), [](float v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(scripted.mels[3].begin(), scripted.mels[3].end(), [](float v) { return v == 0; }));
    // Band-major: band j of frame i at j x 3072 + i, from the frame-major mel[i x 128 + j].
    for (const auto& [frame, band] : {std::pair{0, 0}, {1, 0}, {0, 1}, {3071, 127}, {1234, 77}})
        EXPECT_EQ(scripted.mels[1][std::size_t(band * kWindowMel + frame)], mel[std::size_t(frame * kBands + band)]);
    // After a full window, a short one leaves nothing of it behind the valid frames.
    EXPECT_EQ(scripted.mels[2][std::size_t(5 * kWindowMel + 9)], mel[std::size_t(9 * kBands + 5)]);
    // The full window before had mel[10 * 128 + 5] = 286 in this place, so a buffer that was
    // reused without clearing would show here.
    EXPECT_EQ(scripted.mels[2][std::size_t(5 * kWindowMel + 10)], 0.0f);
    // 10 frames need 1280 values and get 1279; the call must throw before the model reads
    // anything.
    EXPECT_THROW(models.predict(std::span<const float>(mel).first(10 * kBands - 1), 10), std::invalid_argument);

    struct Broken {
        const char* what;
        std::function<void(ScriptedOfflineModel&)> change;
    };
    for (const Broken& broken : std::vector<Broken>{
             {"float16", [](auto& m) { m.outputType = coreml::MLMultiArrayDataType::float16; }},
             {"another name", [](auto& m) { m.outputName = "speaker_probabilities"; }},
             {"too few frames", [](auto& m) { m.outputFrames = 12; }},
             // As many values as the window needs, in the wrong form.
             {"rank 2", [](auto& m) { m.outputShape = coreml::MLShape{1, kWindowFrames * kSlots}; }},
             {"eight speakers", [](auto& m) { m.outputShape = coreml::MLShape{1, kWindowFrames / 2, 2 * kSlots}; }},
         }) {
        ScriptedOfflineModel odd;
        // The change comes before models(), because the description is built there.
        broken.change(odd);
        const auto oddModels = odd.models();
        try {
            // (100 + 7) / 8 = 13 output frames are needed, one more than the 12 that the short
            // output holds.
            oddModels.predict(mel, 100);  // 13 valid frames
            ADD_FAILURE() << broken.what;
        } catch (const SortformerError& error) {
            EXPECT_EQ(error.errorCase(), SortformerError::Case::inferenceFailed) << broken.what;
            EXPECT_STREQ(error.what(), "Inference failed: Missing speaker_preds") << broken.what;
        }
        if (broken.what == std::string("too few frames")) {
            // (96 + 7) / 8 = 12, so the same short output is now enough: the check asks for the
            // valid frames and not for a full window.
            EXPECT_NO_THROW(oddModels.predict(mel, 96));  // 12 frames
        }
    }
}

TEST(OfflineSortformerModels, LoadsFromPathsAndTheHub) {
    // mkdtemp writes the folder's final name over the X characters, so the pattern has to be a
    // writable array.
    char pattern[] = "/tmp/offline-sortformer-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const auto bundle = folder / "SortformerOffline_v2.1.mlmodelc";
    mlbundle::writeOfflineSortformerBundle(bundle);
    {
        testing::LogCapture log("OfflineSortformerModels");
        const auto models = OfflineSortformerModels::load({}, bundle, coreml::MLComputeUnits::cpuAndNeuralEngine);
        EXPECT_EQ(models.mainModel().configuration().computeUnits, coreml::MLComputeUnits::cpuAndNeuralEngine);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_THAT(log.messages()[0], ::testing::MatchesRegex("Loaded offline Sortformer model in [0-9]+\\.[0-9][0-9]s "
                                                               "\\(computeUnits=3\\)"));
    }
    try {
        OfflineSortformerModels::load({}, folder / "Absent.mlpackage", coreml::MLComputeUnits::all);
        ADD_FAILURE();
    } catch (const std::exception& error) {
        // The error must name the path that couldn't be loaded.
        EXPECT_THAT(error.what(), HasSubstr("Absent.mlpackage"));
    }

    ModelHub::LoadRequest seen;
    std::vector<std::string> names;
    // Takes the hub's place: it records what was asked for and returns no models, so the request
    // can be checked without a download and the missing model has to be reported.
    const ModelSetLoader empty = [&](const ModelHub::LoadRequest& request, const std::vector<std::string>& requested,
                                     coreml::MLComputeUnits) {
        seen = request;
        names = requested;
        return ModelHub::LoadedModels{};
    };
    try {
        OfflineSortformerModels::downloadAndLoad(OfflineSortformerConfig(ModelPrecision::palettized), folder,
                                                 coreml::MLComputeUnits::all, {}, empty);
        ADD_FAILURE();
    } catch (const SortformerError& error) {
        EXPECT_STREQ(error.what(), "Failed to load Sortformer model: Failed to load offline Sortformer model from HuggingFace");
    }
    EXPECT_EQ(seen.repo, Repo::sortformer);
    EXPECT_EQ(seen.directory, folder);
    EXPECT_EQ(seen.variant, "v3/palettized/SortformerOffline_v2.1.mlmodelc");
    EXPECT_THAT(names, ElementsAre("v3/palettized/SortformerOffline_v2.1.mlmodelc"));
    // Answers under the name that was requested with the bundle written above, which lets
    // downloadAndLoad go all the way through without the hub.
    const ModelSetLoader answering = [&](const ModelHub::LoadRequest&, const std::vector<std::string>& requested,
                                         coreml::MLComputeUnits units) {
        coreml::MLModelConfiguration configuration;
        configuration.computeUnits = units;
        return ModelHub::LoadedModels{{requested[0], coreml::MLModel::load(bundle, configuration)}};
    };
    EXPECT_GE(OfflineSortformerModels::downloadAndLoad({}, folder, coreml::MLComputeUnits::all, {}, answering)
                  .compilationDuration(),
              0.0);
    std::filesystem::remove_all(folder);
}

TEST(OfflineSortformerDiarizer, CutsWindowsAndLogsThem) {
    OfflineSortformerDiarizer bare;
    try {
        // Ordinary samples, so the missing model is the only reason to throw.
        bare.process(noise(16000));
        ADD_FAILURE();
    } catch (const SortformerError& error) {
        EXPECT_STREQ(error.what(), "Sortformer diarizer not initialized. Call initialize() first.");
    }

    testing::LogCapture log("OfflineSortformerDiarizer");
    ScriptedOfflineModel model;
    model.keepMel = true;
    auto diarizer = scripted(model);
    EXPECT_TRUE(diarizer->isAvailable());
    const auto empty = diarizer->process(std::vector<float>{});
    EXPECT_EQ(empty->numFrames(), 0);
    EXPECT_TRUE(model.lengths.empty());
    // A given source rate sends the samples through the converter first; an empty recording must
    // come out of it empty and still not reach the model.
    EXPECT_EQ(diarizer->process(std::vector<float>{}, 48000.0)->numFrames(), 0);
    EXPECT_TRUE(model.lengths.empty());

    EXPECT_EQ(diarizer->process(noise(16000))->numFinalizedFrames(), 13);
    // The one entry also shows that the empty recordings before it caused no call.
    EXPECT_THAT(model.lengths, ElementsAre(101));
    EXPECT_EQ(log.messages().back(), "Offline diarization: 1 window(s), 13 frames");

    // Exactly one window of mel frames: a second window starts at mel frame 2272 with 800.
    model.lengths.clear();
    // Cleared together with the lengths, so that mels[1] below is the second window of the next
    // run.
    model.mels.clear();
    const auto samples = noise(samplesFor(kWindowMel));
    ASSERT_EQ(samples.size(), 491248u);
    const auto timeline = diarizer->process(samples);
    // After the stride of 2272, 3072 - 2272 = 800 mel frames remain. They are output frames 284 to
    // 383, which window 0 covered as well, so the total stays at 384.
    EXPECT_THAT(model.lengths, ElementsAre(kWindowMel, 800));
    EXPECT_EQ(timeline->numFinalizedFrames(), 384);
    EXPECT_EQ(timeline->numTentativeFrames(), 0);
    EXPECT_EQ(log.messages().back(), "Offline diarization: 2 window(s), 384 frames");
    // Computes the same features apart from the diarizer, so the second window can be compared
    // with the recording's rows from 2272 on. Frame 799 is its last valid one.
    AudioMelSpectrogram mel(sortformerMelConfiguration(SortformerConfig{}));
    const auto features = mel.computeFlat(samples);
    ASSERT_EQ(features.frameCount, kWindowMel);
    for (const auto& [frame, band] : {std::pair{0, 0}, {799, 127}, {321, 45}})
        EXPECT_EQ(model.mels[1][std::size_t(band * kWindowMel + frame)],
                  features.values[std::size_t((2272 + frame) * kBands + band)]);
    // Frame 800 is the first behind the valid ones and must be padding.
    EXPECT_EQ(model.mels[1][std::size_t(3 * kWindowMel + 800)], 0.0f);
}

TEST(OfflineSortformerDiarizer, StrideFollowsTheOverlap) {
    struct Case {
        int overlap;
        std::int64_t melFrames;
        std::vector<std::int32_t> lengths;
    };
    // Overlap 100 starts windows at 0, 2272 and 4544, leaving 6001, 3729 and 1457 mel frames.
    // Overlaps of 384 and 1000 are both cut to 383, a stride of 8, so 3080 frames leave 3080, 3072
    // and 3064 and only the last is short. Overlap -3 counts as 0, and the second window gets 6001
    // - 3072 = 2929.
    for (const Case& c : std::vector<Case>{
             {0, 6001, {3072, 2929}},
             {384, 3080, {3072, 3072, 3064}},
             {1000, 3080, {3072, 3072, 3064}},
             {-3, 6001, {3072, 2929}},
             {100, 6001, {3072, 3072, 1457}},
         }) {
        ScriptedOfflineModel model;
        auto diarizer = scripted(model, OfflineSortformerConfig(ModelPrecision::fp16, c.overlap));
        const auto timeline = diarizer->process(noise(samplesFor(c.melFrames)));
        EXPECT_EQ(model.lengths, c.lengths) << c.overlap;
        // Averaging shared frames adds none: whatever the overlap, 6001 mel frames make 751 output
        // frames and 3080 make 385.
        EXPECT_EQ(timeline->numFinalizedFrames(), (c.melFrames + 7) / 8) << c.overlap;
    }
}

TEST(OfflineSortformerDiarizer, AlignsSpeakersAndAveragesSharedFrames) {
    // Window 0 hears speaker X in column 0 and Y in column 1; window 1 the same voices in the
    // other columns. Each keeps its column.
    ScriptedOfflineModel model;
    model.answer = [](int window) {
        std::vector<float> values(kWindowFrames * kSlots, 0.0f);
        for (std::int64_t f = 0; f < kWindowFrames; ++f) {
            // Window 1 starts at output frame 384 - 100 = 284. Counting from the start of the
            // recording keeps the voices in step across both windows, so only their columns
            // differ.
            const std::int64_t absolute = f + (window == 0 ? 0 : 284);
            const bool x = absolute % 20 < 10;
            values[std::size_t(f * kSlots + (window == 0 ? 0 : 1))] = x ? 0.9f : 0.1f;
            values[std::size_t(f * kSlots + (window == 0 ? 1 : 0))] = x ? 0.1f : 0.8f;
        }
        return values;
    };
    auto diarizer = scripted(model);
    const auto predictions = diarizer->process(noise(samplesFor(kWindowMel)))->finalizedPredictions();
    ASSERT_EQ(predictions.size(), std::size_t(384 * kSlots));
    for (std::size_t f = 0; f < 384; ++f) {
        const bool x = f % 20 < 10;
        // Both windows say the same about a shared frame once aligned, so the mean changes
        // nothing. Without alignment, column 0 would get (0.9 + 0.1) / 2 = 0.5 on the shared
        // frames where X speaks.
        ASSERT_FLOAT_EQ(predictions[f * kSlots + 0], x ? 0.9f : 0.1f) << f;
        ASSERT_FLOAT_EQ(predictions[f * kSlots + 1], x ? 0.1f : 0.8f) << f;
    }

    // Overlap 300 (a stride of 84 frames): frame 200 lies in windows 0, 1 and 2 only.
    ScriptedOfflineModel levels;
    const float level[] = {0.2f, 0.6f, 0.9f, 0.3f};
    // One level in every column makes all pairings score the same, so the columns stay in place
    // and only the averaging is tested.
    levels.answer = [&](int window) { return std::vector<float>(kWindowFrames * kSlots, level[window]); };
    auto overlapping = scripted(levels, OfflineSortformerConfig(ModelPrecision::fp16, 300));
    // Windows start at output frames 0, 84, 168 and 252. The third has exactly 3072 of the 4416
    // mel frames left, a full window, so a fourth one follows.
    const auto averaged = overlapping->process(noise(samplesFor(3072 + 2 * 672)))->finalizedPredictions();
    EXPECT_EQ(levels.lengths.size(), 4u);
    // The result is 0.567; averaging each new window half and half with the old value would give
    // 0.65.
    EXPECT_FLOAT_EQ(averaged[200 * kSlots], (0.2f + 0.6f + 0.9f) / 3);  // each window weighs the same
    EXPECT_FLOAT_EQ(averaged[10 * kSlots + 3], 0.2f);
    EXPECT_FLOAT_EQ(averaged[100 * kSlots + 2], (0.2f + 0.6f) / 2);
}

TEST(OfflineSortformerDiarizer, RunsOnOneDiarizerFollowEachOther) {
    ScriptedOfflineModel model;
    auto diarizer = scripted(model);
    const auto samples = noise(samplesFor(6001));
    std::thread other([&] { diarizer->process(samples); });
    diarizer->process(samples);
    other.join();
    // Each run of 6001 mel frames takes 3 windows, so 6 lengths show that neither run lost one.
    // The recording vectors have no lock of their own and rely on the diarizer's.
    EXPECT_EQ(model.lengths.size(), 6u);
    EXPECT_EQ(model.overlapping.load(), 0);
}

TEST(OfflineSortformerDiarizer, TheGeneratedModelTellsTheVoicesApart) {
    char pattern[] = "/tmp/offline-sortformer-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const auto bundle = folder / "SortformerOffline_v2.1.mlmodelc";
    mlbundle::writeOfflineSortformerBundle(bundle, {.palettized = true});
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(bundle, coreml::MLComputeUnits::cpuOnly);
    // The folder goes before the run, so processing must work from the loaded model alone.
    std::filesystem::remove_all(folder);
    const auto audio = mlbundle::twoVoiceRecording({}, {{0, 4}, {1, 4}});
    const auto timeline = diarizer.process(audio);
    // Speaker index with start and end in seconds, gathered from the finalized segments only, as
    // an offline run may leave no tentative ones.
    std::vector<std::pair<std::int64_t, std::pair<float, float>>> found;
    for (const auto& [index, speaker] : timeline->speakers()) {
        EXPECT_TRUE(speaker->tentativeSegments().empty());
        for (const auto& segment : speaker->finalizedSegments()) found.push_back({index, {segment.startTime(), segment.endTime()}});
    }
    ASSERT_EQ(found.size(), 2u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0].first, 0);
    // The tolerance is one output frame of 0.08 s, the finest step a boundary can have in the
    // model's output.
    EXPECT_NEAR(found[0].second.first, 0, 0.08);
    EXPECT_NEAR(found[0].second.second, 4, 0.08);
    EXPECT_EQ(found[1].first, 1);
    EXPECT_NEAR(found[1].second.first, 4, 0.08);
    EXPECT_NEAR(found[1].second.second, 8, 0.08);
}

}  // namespace
}  // namespace velomir
