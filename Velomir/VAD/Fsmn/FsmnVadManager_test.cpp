/*
 * Checks the detector from both ends: segments() on hand-made score runs, and the window walk on
 * scripted models that make each score traceable to an input sample. The script records the window
 * lengths and frame counts it receives, so cutting, overlap and padding are compared as numbers.
 * The model-loading cases use small real bundles and a recording downloader to tell which files
 * were picked and whether a download was asked for. Environment variables send the cache and
 * temporary files to throwaway folders, so they must be set before the calls that look them up.
 */
#include "Velomir/VAD/Fsmn/FsmnVadManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
namespace fs = std::filesystem;

// Expands run lengths, so {{14, 0.1f}, {6, 0.9f}} becomes 20 scores, or 200 ms of audio.
std::vector<float> repeated(std::initializer_list<std::pair<int, float>> runs) {
    std::vector<float> scores;
    for (auto [count, score] : runs) scores.insert(scores.end(), count, score);
    return scores;
}

TEST(FsmnVadSegments, FromFrameScores) {
    struct Case {
        const char* name;
        std::vector<float> scores;
        std::vector<FsmnVadSegment> segments;
    };
    // Bounds are in milliseconds, 10 per frame. In the look-back case speech stops at 1000 and
    // resumes at 2000: the first segment closes at 1130, 130 ms after the last speech frame, and
    // the second opens at 1790, 210 ms before the resumption. The 130 s run is split into pieces
    // of 60000 ms, each later one starting 340 ms before the previous end, as in 60000 - 59660.
    const Case cases[] = {
        {"no frames", {}, {}},
        {"rises on the fifteenth speech frame, open at the end", repeated({{15, 0.1f}}), {{0, 150}}},
        {"never reaches fifteen", repeated({{14, 0.1f}, {6, 0.9f}}), {}},
        {"a score of exactly 0.2 is speech", repeated({{15, 0.2f}}), {{0, 150}}},
        {"just above 0.2 is not", repeated({{15, 0.2000001f}}), {}},
        {"the window flips while its sum stays 15", repeated({{5, 0.9f}, {15, 0.1f}, {200, 0.9f}}),
         {{0, 330}}},
        {"look-back and back-off", repeated({{100, 0.1f}, {100, 0.9f}, {50, 0.1f}}),
         {{0, 1130}, {1790, 2500}}},
        {"60 s longest segment", repeated({{13000, 0.1f}}),
         {{0, 60000}, {59660, 119660}, {119320, 130000}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FsmnVadManager::segments(c.scores), c.segments) << c.name;
}

// A preprocessor making one 400-value frame per 160 samples (value 0 of frame k is the scaled
// sample at k × 160) and a scorer whose score of frame k is that value, so each frame score
// names the sample it came from.
struct ScriptedFsmn {
    std::vector<std::int64_t> windowLengths;
    int scorerCalls = 0;
    bool withFeatures = true;
    bool withScores = true;
    bool noFrames = false;
    std::vector<std::int64_t> declaredFrames;  // the scorer's enumerated frame counts, when any
    std::vector<std::int64_t> scoredFrames;    // the frame counts it was given

    // The backends capture this, so the script must outlive the models and stay where it is. The
    // flags are read at each prediction, but declaredFrames is read here and has to be filled in
    // beforehand.
    FsmnVadModels models() {
        coreml::MLModelDescription open;  // no shape constraints: windows vary in length
        coreml::MLModelDescription scorer;
        // With nothing declared the scorer has no "feats" description at all, which sends the
        // manager to its default sizes.
        if (!declaredFrames.empty()) {
            std::vector<coreml::MLShape> shapes;
            for (auto frames : declaredFrames) shapes.push_back({1, frames, 400});
            auto feats = coreml::multiArrayFeature("feats", shapes.front(), MLMultiArrayDataType::float32);
            feats.multiArrayConstraint->shapeConstraint = coreml::MLMultiArrayShapeConstraint::enumerated(shapes);
            scorer.inputDescriptionsByName["feats"] = feats;
        }
        auto preprocess = [this](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            auto waveform = input.featureValue("waveform")->multiArrayValue();
            const auto n = static_cast<std::int64_t>(waveform->count());
            windowLengths.push_back(n);
            // Whole frames only: 321 samples make 2 frames and 100 samples make none. The division
            // by 32768 below undoes the manager's input scale, so scores can be compared with the
            // original samples.
            const std::int64_t frames = noFrames ? 0 : n / 160;
            auto features = MLMultiArray::make({1, frames, 400}, MLMultiArrayDataType::float32);
            for (std::int64_t k = 0; k < frames; ++k)
                features->data<float>()[k * 400] = waveform->data<float>()[k * 160] / 32768.0f;
            std::map<std::string, coreml::MLFeatureValue> out;
            if (withFeatures) out["features"] = coreml::MLFeatureValue(features);
            return out;
        };
        auto score = [this](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            ++scorerCalls;
            auto feats = input.featureValue("feats")->multiArrayValue();
            const std::int64_t frames = feats->shape()[1];
            scoredFrames.push_back(frames);
            // Two classes per frame, with the traceable value in class 0, the one the manager
            // reads.
            auto scores = MLMultiArray::make({1, frames, 2}, MLMultiArrayDataType::float32);
            for (std::int64_t k = 0; k < frames; ++k)
                scores->data<float>()[k * 2] = feats->data<float>()[k * 400];
            std::map<std::string, coreml::MLFeatureValue> out;
            if (withScores) out["scores"] = coreml::MLFeatureValue(scores);
            return out;
        };
        return {coreml::MLModel::make(coreml::makeFunctionBackend(open, preprocess)),
                coreml::MLModel::make(coreml::makeFunctionBackend(scorer, score))};
    }
};

// Repeats every 1000 samples. Read at steps of 160, the values come round again after 25 frames
// (4000 samples), so an error of one or two frames at a window seam changes the scores.
std::vector<float> indexSamples(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(i % 1000) / 1000.0f;
    return samples;
}

TEST(FsmnVadManager, WindowsOverlapByTwoFramesAndScoresStayInOrder) {
    struct Case {
        std::size_t samples;
        std::vector<std::int64_t> windows;
        std::size_t frames;
    };
    // 488320 / 160 = 3052 frames fill exactly one window. One sample more forces a second window
    // from 488000 with 321 samples, whose 2 frames are both repeats, so the count stays at 3052. A
    // recording of 100 samples still reaches the preprocessor but yields no frame.
    const Case cases[] = {
        {488320, {488320}, 3052},
        {488321, {488320, 321}, 3052},             // the second window gives only its 2 repeats
        {488320 + 1000, {488320, 1320}, 3058},     // starts at (3052 - 2) × 160
        {100, {100}, 0},
    };
    for (const auto& c : cases) {
        ScriptedFsmn script;
        FsmnVadManager manager(script.models());
        const auto samples = indexSamples(c.samples);
        const auto scores = manager.frameScores(samples);
        EXPECT_EQ(script.windowLengths, c.windows) << c.samples;
        ASSERT_EQ(scores.size(), c.frames) << c.samples;
        for (std::size_t k = 0; k < scores.size(); ++k)
            ASSERT_FLOAT_EQ(scores[k], samples[k * 160]) << "frame " << k;
    }
    ScriptedFsmn script;
    EXPECT_TRUE(FsmnVadManager(script.models()).frameScores({}).empty());
    // Empty input must not reach the preprocessor at all.
    EXPECT_TRUE(script.windowLengths.empty());
}

// Windows are padded to the frame counts the scorer declares, else to 512, 1024, 2048 or 3072.
TEST(FsmnVadManager, ScorerInputsTakeTheFrameCountsTheScorerDeclares) {
    struct Case {
        std::vector<std::int64_t> declared;
        std::size_t samples;
        std::vector<std::int64_t> scored;
    };
    // 1600 samples are 10 frames and 488320 are 3052. The declared sizes are given in falling
    // order on purpose: taking the first fit without sorting would pick 4000 for 10 frames.
    const Case cases[] = {
        {{}, 1600, {512}},
        {{}, 488320, {3072}},
        {{4000, 100}, 1600, {100}},
        {{4000, 100}, 488320, {4000}},
    };
    for (const auto& c : cases) {
        ScriptedFsmn script;
        script.declaredFrames = c.declared;
        FsmnVadManager manager(script.models());
        const auto samples = indexSamples(c.samples);
        EXPECT_EQ(manager.frameScores(samples).size(), c.samples / 160);
        EXPECT_EQ(script.scoredFrames, c.scored) << c.samples;
    }
    ScriptedFsmn tooSmall;
    tooSmall.declaredFrames = {100};
    FsmnVadManager manager(tooSmall.models());
    // 1600 × 11 samples make 110 frames, above the single declared size of 100, so the window is
    // refused instead of being cut short.
    EXPECT_THROW(manager.frameScores(indexSamples(1600 * 11)), ASRError);
}

TEST(FsmnVadManager, ModelOutputsAreChecked) {
    ScriptedFsmn noFrames;
    noFrames.noFrames = true;
    EXPECT_TRUE(FsmnVadManager(noFrames.models()).windowScores(indexSamples(1600)).empty());
    // 1600 samples would normally give 10 frames; with none, the window returns early and the
    // scorer is not called.
    EXPECT_EQ(noFrames.scorerCalls, 0);

    // The scripted models declare no outputs, so the platform does not object to a missing one and
    // the manager's own check has to name it.
    for (auto [features, scores, message] :
         {std::tuple{false, true, "ASR processing failed: FSMN-VAD preprocessor produced no `features`"},
          {true, false, "ASR processing failed: FSMN-VAD scorer produced no `scores`"}}) {
        ScriptedFsmn script;
        script.withFeatures = features;
        script.withScores = scores;
        FsmnVadManager manager(script.models());
        try {
            manager.processSamples(indexSamples(1600));
            FAIL() << message;
        } catch (const ASRError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(FsmnVadModels, FindsCompiledBundlesAndExplainsWhatIsMissing) {
    testhub::TemporaryFolder folder;
    coreml::MLModelConfiguration configuration;
    try {
        FsmnVadModels::loadModel("FsmnVad", folder.path(), configuration);
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: FSMN-VAD model not found: FsmnVad");
    }
    // An empty package folder counts as found, so the failure changes from "not found" to the
    // platform's own io error, which names the package.
    fs::create_directories(folder.path() / "FsmnVad.mlpackage");
    try {
        FsmnVadModels::loadModel("FsmnVad", folder.path(), configuration);
        FAIL();
    } catch (const coreml::MLModelError& error) {
        EXPECT_EQ(error.errorCode(), coreml::MLModelError::Code::io);
        EXPECT_NE(std::string(error.what()).find("FsmnVad.mlpackage"), std::string::npos);
    }
}

// A one-operation program whose input is named `input`.
mlbundle::BundleBuilder scaleProgram(const std::string& input) {
    // The input name is the label the loading checks look for; the multiplication just gives the
    // program something to hold.
    mlbundle::BundleBuilder builder("main", "ios17");
    const auto x = builder.input(input, mlbundle::DataType::float32, {1, 4});
    const auto two = builder.real("two", 2);
    builder.output(builder.op("mul", {{"x", x}, {"y", two}}, {"scaled", mlbundle::DataType::float32, {1, 4}}));
    return builder;
}

TEST(FsmnVadModels, LoadsModelsHeldOnlyAsPackagesAndPrefersCompiledBundles) {
    testhub::TemporaryFolder folder, temporary;
    testhub::ScopedEnvironment environment;
    // Points compilation at a folder that can be inspected, so leftovers would be noticed.
    environment.set("TMPDIR", temporary.path().string());
    for (const char* name : {"FsmnVadPreprocessor", "FsmnVad"})
        mlbundle::writePackage(scaleProgram("packaged"), folder.path() / (std::string(name) + ".mlpackage"));
    const FsmnVadModels fromPackages = FsmnVadModels::load(folder.path());
    EXPECT_TRUE(fromPackages.scorer->modelDescription().inputDescriptionsByName.count("packaged"));
    EXPECT_TRUE(fromPackages.preprocessor->modelDescription().inputDescriptionsByName.count("packaged"));
    // Each package was compiled for its load alone: nothing is left in the temporary folder.
    EXPECT_TRUE(fs::is_empty(temporary.path()));

    // Both forms now lie side by side under the same names. The input name "compiled" proves that
    // the bundle was chosen over the package.
    for (const char* name : {"FsmnVadPreprocessor", "FsmnVad"})
        scaleProgram("compiled").write(folder.path() / (std::string(name) + ".mlmodelc"));
    const FsmnVadModels fromBundles = FsmnVadModels::load(folder.path());
    EXPECT_TRUE(fromBundles.scorer->modelDescription().inputDescriptionsByName.count("compiled"));
    EXPECT_TRUE(fromBundles.preprocessor->modelDescription().inputDescriptionsByName.count("compiled"));
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

TEST(FsmnVadModels, DownloadsOnlyWhatIsMissingUnlessForced) {
    testhub::TemporaryFolder home;
    testhub::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", home.path().string());
    testhub::CapturedLog log;
    const fs::path models = home.path() / "Velomir" / "Models";
    const fs::path folder = models / "fsmn-vad";
    EXPECT_EQ(FsmnVadModels::defaultCacheDirectory(), models);

    std::vector<ModelHub::LoadRequest> downloads;
    // Records the request and writes nothing, so what exists on disk is decided by the lines below
    // alone.
    auto downloader = [&](const ModelHub::LoadRequest& request) { downloads.push_back(request); };
    EXPECT_EQ(FsmnVadModels::download(false, {}, downloader), folder);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].repo, Repo::fsmnVad);
    EXPECT_EQ(downloads[0].directory, models);

    // Empty folders with the right names are enough for modelsExist(); their contents are not
    // examined.
    fs::create_directories(folder / "FsmnVadPreprocessor.mlmodelc");
    fs::create_directories(folder / "FsmnVad.mlmodelc");
    EXPECT_TRUE(FsmnVadModels::modelsExist(folder));
    FsmnVadModels::download(false, {}, downloader);
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(log.messages("FsmnVadModels").back(), "FSMN-VAD models already present at: " + folder.string());

    FsmnVadModels::download(true, {}, downloader);
    EXPECT_EQ(downloads.size(), 2u);
    // Forcing removes the old folder before downloading. As the recorder creates no files, the
    // folder stays gone, which makes the removal visible.
    EXPECT_FALSE(fs::exists(folder));
}

using FsmnVadModelsHubTest = testing::ModelHubTest;

TEST_F(FsmnVadModelsHubTest, DownloadsBothModelsOnceAndLoadsThem) {
    serveBundle(Repo::fsmnVad, "FsmnVadPreprocessor.mlmodelc");
    serveBundle(Repo::fsmnVad, "FsmnVad.mlmodelc");
    const FsmnVadModels models = FsmnVadModels::downloadAndLoad();
    EXPECT_NE(models.preprocessor, nullptr);
    EXPECT_NE(models.scorer, nullptr);
    EXPECT_TRUE(FsmnVadModels::modelsExist(cached(Repo::fsmnVad)));

    const size_t requests = fileRequests();
    // Guards the comparison below: with a count of zero, equal counts would say nothing about the
    // cache.
    ASSERT_GT(requests, 0u);
    EXPECT_NE(FsmnVadModels::downloadAndLoad().scorer, nullptr);
    // The second load is served from the cached bundles, so not one more file is requested.
    EXPECT_EQ(fileRequests(), requests);
}

}  // namespace
}  // namespace velomir
