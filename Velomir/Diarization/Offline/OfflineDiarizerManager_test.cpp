/*
 * Runs the offline diarizer on scripted models whose outputs follow from the sign of the audio
 * level, so the expected turns can be worked out by hand. Levels of 0.5 and -0.5 pass through
 * segmentation, features, embedding and rho, and the sign survives as a class number and then as
 * the direction of a vector. Tests that label voices install these models with initialize, so the
 * loader is not used. The later tests cover reading psi from disk and loading the set through the
 * hub and its cache.
 */
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Audio/AudioWAV.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/testdata/FunctionModels.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// Scripted models over a two-second window: voice A is a positive level, voice B a negative one.
constexpr int rate = 16000;
// 32000 samples. This must agree with the window set in twoSecondWindows, because the fbank model
// declares it as a fixed input shape.
constexpr std::int64_t window = 2 * rate;
// Twenty frames over two seconds are 100 ms each, so one weight frame covers ten fbank frames.
constexpr int frames = 20;       // segmentation and weight frames per window
constexpr int fbankFrames = 200; // 10 ms frames

using testmodels::anyArray;
using testmodels::floats;
using testmodels::input;
using testmodels::model;

// Per frame: silence -> class 0, a positive level -> class 1 (local speaker 0), negative -> 2.
std::shared_ptr<const coreml::MLModel> segmentationModel() {
    coreml::MLModelDescription d;
    d.inputDescriptionsByName["audio"] = anyArray("audio");
    d.outputDescriptionsByName["segments"] = anyArray("segments");
    return model(d, [](const coreml::MLFeatureProvider& in, coreml::MLState*) {
        const auto audio = input(in, "audio");
        const std::int64_t n = audio->shape()[0];
        auto out = floats({n, frames, 7});
        // 32000 / 20 = 1600 samples, or 0.1 s. The change of voice at 4 s therefore falls exactly
        // on a frame edge and no frame mixes the two levels.
        const std::int64_t perFrame = window / frames;
        for (std::int64_t b = 0; b < n; ++b)
            for (int f = 0; f < frames; ++f) {
                double level = 0;
                for (std::int64_t i = 0; i < perFrame; ++i)
                    level += audio->value(std::vector<std::int64_t>{b, 0, f * perFrame + i});
                level /= perFrame;
                // The recordings use levels of 0.5, -0.5 and zero, so the 0.1 threshold separates
                // voice from silence with a wide margin.
                const int winner = std::fabs(level) < 0.1 ? 0 : (level > 0 ? 1 : 2);
                // Flat index into n x 20 x 7 values: batch 1, frame 2, class 1 lands at (20 + 2) *
                // 7 + 1 = 155.
                out->setValue((b * frames + f) * 7 + winner, 8.0);
            }
        return std::map<std::string, MLFeatureValue>{{"segments", MLFeatureValue(out)}};
    });
}

// Rank-3 features (left as they are): the mean level of each 10 ms frame.
std::shared_ptr<const coreml::MLModel> fbankModel() {
    coreml::MLModelDescription d;
    d.inputDescriptionsByName["audio"] = coreml::multiArrayFeature("audio", {1, 1, window}, MLMultiArrayDataType::float32);
    d.outputDescriptionsByName["fbank_features"] = anyArray("fbank_features");
    return model(d, [](const coreml::MLFeatureProvider& in, coreml::MLState*) {
        const auto audio = input(in, "audio");
        auto out = floats({1, 1, fbankFrames});
        // 200 frames of 160 samples read exactly the 32000 samples of the declared input.
        for (int t = 0; t < fbankFrames; ++t) {
            double level = 0;
            for (int i = 0; i < 160; ++i) level += audio->value(static_cast<std::size_t>(t * 160 + i));
            out->setValue(static_cast<std::size_t>(t), level / 160);
        }
        return std::map<std::string, MLFeatureValue>{{"fbank_features", MLFeatureValue(out)}};
    });
}

// The weighted mean level decides the direction of the 256-value embedding.
std::shared_ptr<const coreml::MLModel> embeddingModel() {
    coreml::MLModelDescription d;
    d.inputDescriptionsByName["fbank_features"] = anyArray("fbank_features");
    d.inputDescriptionsByName["weights"] = coreml::multiArrayFeature("weights", {1, frames}, MLMultiArrayDataType::float32);
    d.outputDescriptionsByName["embedding"] = anyArray("embedding");
    return model(d, [](const coreml::MLFeatureProvider& in, coreml::MLState*) {
        const auto features = input(in, "fbank_features");
        const auto weights = input(in, "weights");
        double sum = 0, total = 0;
        for (int t = 0; t < fbankFrames; ++t) {
            // Integer division spreads the 20 weights over the 200 features: features 50 to 59 all
            // take weight 5. Features outside the speaker's frames thus get that speaker's low
            // weight and hardly move the mean.
            const double w = weights->value(static_cast<std::size_t>(t * frames / fbankFrames));
            sum += w * features->value(static_cast<std::size_t>(t));
            total += w;
        }
        // With all weights at zero the level is 0 instead of a division by zero.
        const double level = total > 0 ? sum / total : 0;
        auto out = floats({1, 256});
        // The small base value keeps the vector from being all zero even at level 0. The first two
        // values are then overwritten: level 0.5 gives (0.5, 0, 0.01, ...) and level -0.5 gives
        // (0, 0.5, 0.01, ...). Their cosine is about 0.09, so the two voices point in clearly
        // different directions.
        for (std::size_t i = 0; i < 256; ++i) out->setValue(i, 0.01);
        out->setValue(0, std::max(level, 0.0));
        out->setValue(1, std::max(-level, 0.0));
        return std::map<std::string, MLFeatureValue>{{"embedding", MLFeatureValue(out)}};
    });
}

// Keeps the first 128 of each row's 256 values, scaled by 60. The two values that tell the voices
// apart sit at indexes 0 and 1, so they survive the cut. Rows start at j * 256 in the input and j
// * 128 in the output.
std::shared_ptr<const coreml::MLModel> pldaModel() {
    coreml::MLModelDescription d;
    d.inputDescriptionsByName["embedding"] = anyArray("embedding");
    d.outputDescriptionsByName["rho"] = anyArray("rho");
    return model(d, [](const coreml::MLFeatureProvider& in, coreml::MLState*) {
        const auto embeddings = input(in, "embedding");
        const std::int64_t n = embeddings->shape()[0];
        auto out = floats({n, 128});
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t i = 0; i < 128; ++i)
                out->setValue(static_cast<std::size_t>(j * 128 + i), 60.0 * embeddings->value(static_cast<std::size_t>(j * 256 + i)));
        return std::map<std::string, MLFeatureValue>{{"rho", MLFeatureValue(out)}};
    });
}

// The 128 psi values match the 128 columns of rho. The last value is the compilation time, which
// the first test looks for in the result's timings.
OfflineDiarizerModels scriptedModels() {
    return {segmentationModel(), fbankModel(), embeddingModel(), pldaModel(), std::vector<double>(128, 2.0), 0.5};
}

// A step ratio of 0.5 moves the two-second window by one second, or 16000 samples, so neighbouring
// windows overlap by half.
OfflineDiarizerConfig twoSecondWindows() {
    auto config = OfflineDiarizerConfig::defaults();
    config.windowDurationSeconds() = 2.0;
    config.stepRatio() = 0.5;
    return config;
}

// Four seconds of voice A, then four of voice B.
std::vector<float> twoVoicesInTurn() {
    std::vector<float> samples(8 * rate, 0.5f);
    std::fill(samples.begin() + 4 * rate, samples.end(), -0.5f);
    return samples;
}

TEST(OfflineDiarizerManager, LabelsTwoVoicesAtTheRightTimes) {
    OfflineDiarizerManager manager(twoSecondWindows());
    // Must come before process, which would otherwise find no models and call prepareModels with
    // the hub's loader.
    manager.initialize(scriptedModels());
    // Filled from the segmentation thread without a lock; process joins that thread before it
    // returns, so the reads below see every report.
    std::vector<std::pair<int, int>> reports;
    const auto result = manager.process(twoVoicesInTurn(), [&](int done, int total) { reports.emplace_back(done, total); });
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_EQ(result.segments[0].speakerId, "S1");
    EXPECT_NEAR(result.segments[0].startTimeSeconds, 0.0, 1e-6);
    EXPECT_NEAR(result.segments[0].endTimeSeconds, 4.0, 1e-6);
    EXPECT_EQ(result.segments[1].speakerId, "S2");
    EXPECT_NEAR(result.segments[1].startTimeSeconds, 4.0, 1e-6);
    EXPECT_NEAR(result.segments[1].endTimeSeconds, 8.0, 1e-6);  // the padded tail is silence
    // Eight seconds are 128000 samples, and 128000 / 16000 gives 8 windows. The last one starts at
    // 7 s, so its second half lies beyond the recording.
    ASSERT_EQ(reports.size(), 8u);
    EXPECT_EQ(reports.front(), (std::pair<int, int>{1, 8}));
    EXPECT_EQ(reports.back(), (std::pair<int, int>{8, 8}));
    ASSERT_TRUE(result.timings);
    // The value given in scriptedModels, carried through unchanged.
    EXPECT_EQ(result.timings->modelCompilationSeconds, 0.5);
}

TEST(OfflineDiarizerManager, FailuresReachTheCaller) {
    OfflineDiarizerManager manager(twoSecondWindows());
    manager.initialize(scriptedModels());
    EXPECT_THROW(manager.process(std::vector<float>{}), OfflineDiarizationError);  // no samples
    // One second of zeros puts every frame in class 0, so no local speaker is active in any
    // window.
    EXPECT_THROW(manager.process(std::vector<float>(rate, 0.0f)), OfflineDiarizationError);  // no speech

    // A failing embedding model stops segmentation too and its error is the one thrown.
    auto models = scriptedModels();
    // Keeps the working model's description, so the inputs still match and the failure comes from
    // the prediction itself.
    coreml::MLModelDescription d = models.embeddingModel->modelDescription();
    models.embeddingModel = model(d, [](const coreml::MLFeatureProvider&, coreml::MLState*) -> std::map<std::string, MLFeatureValue> {
        throw std::runtime_error("embedding exploded");
    });
    // Replaces the set on the same manager, which also shows that the two failed runs above left
    // it usable.
    manager.initialize(models);
    try {
        manager.process(twoVoicesInTurn());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // The exception crosses the thread boundary with its own type and text. A cancellation
        // error from segmentation may follow, but only the first recorded error is rethrown.
        EXPECT_STREQ(error.what(), "embedding exploded");
    }

    auto invalid = twoSecondWindows();
    invalid.batchSize() = 0;
    // This manager is given no models on purpose: if validation came after the model check, the
    // call would go to the hub first.
    OfflineDiarizerManager refusing(invalid);
    EXPECT_THROW(refusing.process(twoVoicesInTurn()), OfflineDiarizationError);  // before any model load
}

TEST(OfflineDiarizerManager, FileFormRemovesItsTemporaryFile) {
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    // Sends temporary files into the test's own folder, so a sample file left behind would be
    // counted below.
    environment.set("TMPDIR", folder.path().string());
    const auto wav = folder.path() / "two-voices.wav";
    const auto samples = twoVoicesInTurn();
    const auto bytes = AudioWAV::pcm16Data(samples, rate, false);
    foundation::writeFileAtomically(wav, bytes);
    OfflineDiarizerManager manager(twoSecondWindows());
    manager.initialize(scriptedModels());
    const auto result = manager.process(wav);
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_EQ(result.segments[1].speakerId, "S2");
    std::size_t left = 0;
    // Adds one for each entry other than the input recording, which lives in the same folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) left += entry.path() != wav;
    EXPECT_EQ(left, 0u);
}

TEST(OfflineDiarizerModels, PsiFromTheParametersFile) {
    testhub::TemporaryFolder folder;
    const auto write = [&](const std::filesystem::path& at, const std::string& text) {
        std::filesystem::create_directories(at.parent_path());
        foundation::writeFileAtomically(at, std::string_view(text));
    };
    // 1.0f and 2.0f little-endian, with a line break inside the text.
    write(folder.path() / "speaker-diarization-offline" / "plda-parameters.json",
          R"({"tensors": {"psi": {"data_base64": "AACAPwAA\nAEA="}}})");
    // Only the nested file exists at this point, so this also checks that the loader looks in that
    // subfolder.
    EXPECT_EQ(OfflineDiarizerModels::loadPldaPsi(folder.path()), (std::vector<double>{1.0, 2.0}));
    struct Row {
        std::string json;
        std::string message;
    };
    // Each row breaks a different step: no psi entry, data that is not text, too few bytes, and a
    // value that is not finite. In the third row four base64 characters carry three bytes, fewer
    // than one four-byte float, so no value comes out.
    const Row rows[] = {
        {R"({"tensors": {}})", "Processing failed: Failed to decode PLDA psi parameters"},
        {R"({"tensors": {"psi": {"data_base64": 5}}})", "Processing failed: Failed to decode PLDA psi parameters"},
        {R"({"tensors": {"psi": {"data_base64": "AACA"}}})", "Processing failed: PLDA psi tensor is empty"},
        {R"({"tensors": {"psi": {"data_base64": "AACAPwAAwH8="}}})",  // 1.0f and a NaN
         "Processing failed: PLDA psi tensor holds a value that is not a finite number"},
    };
    // The valid nested file stays in place throughout, so each error also shows that a broken top
    // file is not passed over in its favour.
    for (const auto& row : rows) {
        write(folder.path() / "plda-parameters.json", row.json);  // the top folder wins
        try {
            OfflineDiarizerModels::loadPldaPsi(folder.path());
            ADD_FAILURE() << row.json;
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.what(), row.message);
        }
    }
    // With neither file present the loader throws instead of returning an empty psi.
    testhub::TemporaryFolder empty;
    EXPECT_THROW(OfflineDiarizerModels::loadPldaPsi(empty.path()), OfflineDiarizationError);
    // The name must be free, because create_symlink fails on an existing entry.
    std::filesystem::remove(folder.path() / "plda-parameters.json");
    // The device never reaches an end of file, so reading it to the end would never finish. The
    // expected error is foundation::Error, not the diarizer's own type used for bad contents.
    std::filesystem::create_symlink("/dev/zero", folder.path() / "plda-parameters.json");
    EXPECT_THROW(OfflineDiarizerModels::loadPldaPsi(folder.path()), foundation::Error);
}

using OfflineDiarizerModelsHubTest = velomir::testing::ModelHubTest;

TEST_F(OfflineDiarizerModelsHubTest, DownloadsTheOfflineSetOnceAndLoadsIt) {
    // These four bundles and the parameters file make up the set that the load below asks for.
    for (const char* bundle : {"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc"})
        serveBundle(Repo::diarizer, bundle);
    serve(Repo::diarizer, "plda-parameters.json", R"({"tensors": {"psi": {"data_base64": "AACAPwAAAEA="}}})");
    const auto models = OfflineDiarizerModels::load(OfflineDiarizerModels::hubLoader());
    EXPECT_NE(models.segmentationModel, nullptr);
    EXPECT_NE(models.fbankModel, nullptr);
    EXPECT_NE(models.embeddingModel, nullptr);
    EXPECT_NE(models.pldaRhoModel, nullptr);
    EXPECT_EQ(models.pldaPsi, (std::vector<double>{1.0, 2.0}));

    // The count must be above zero for the last check to mean anything: it proves that the first
    // load went to the hub, so an unchanged count afterwards shows that the second was served from
    // the cache.
    const size_t requests = fileRequests();
    ASSERT_GT(requests, 0u);
    EXPECT_NE(OfflineDiarizerModels::load(OfflineDiarizerModels::hubLoader()).fbankModel, nullptr);
    EXPECT_EQ(fileRequests(), requests);
}

}  // namespace
}  // namespace velomir
