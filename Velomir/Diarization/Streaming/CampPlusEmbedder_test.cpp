/*
 * Exercises the embedder in two ways: with scripted models, whose inputs and outputs each test
 * controls, and with a generated model pair written to a temporary folder. The scripted tests pin
 * down scaling, normalising, strided reading and the refusals. The model-set tests cover loading,
 * the error for a bundle that is absent, and when a download is requested, using a downloader that
 * only records its requests.
 */
#include "Velomir/Diarization/Streaming/CampPlusEmbedder.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "tools/mlbundle/CampPlusBundles.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
namespace fs = std::filesystem;

// Euclidean length, summed in double so that rounding stays well below the tolerance of the
// unit-length check.
float norm(const std::vector<float>& values) {
    double squares = 0;
    for (const float value : values) squares += double(value) * value;
    return static_cast<float>(std::sqrt(squares));
}

// Gives the message of the std::exception the call throws. The fixed text for a call that throws
// nothing makes a comparison with an expected message fail readably.
template <typename Call>
std::string failure(Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

TEST(CampPlusEmbedder, CosineSimilarityRunsOverTheShorterArray) {
    const std::vector<float> three{1, 2, 3}, five{4, 5, 6, 100, -100}, none;
    // 1×4 + 2×5 + 3×6 = 32; the 100 and -100 lie past the shorter array and would change the sum
    // if they were read.
    EXPECT_FLOAT_EQ(CampPlusEmbedder::cosineSimilarity(three, five), 32);
    EXPECT_FLOAT_EQ(CampPlusEmbedder::cosineSimilarity(five, three), 32);
    EXPECT_EQ(CampPlusEmbedder::cosineSimilarity(none, five), 0);
    EXPECT_EQ(CampPlusEmbedder::cosineSimilarity(three, none), 0);
}

// A preprocessor that hands on the scaled waveform as "features" and an embedder that answers
// with `embedding`, each leaving out its output when told to.
struct ScriptedCampPlus {
    // Read anew at each prediction, so a test can replace it after the embedder has been built.
    std::shared_ptr<MLMultiArray> embedding;
    bool withFeatures = true;
    bool withEmbedding = true;
    std::vector<float> heard;  // the preprocessor's waveform
    // Counts the runs of both models together.
    int calls = 0;

    // Both functions capture this object by pointer, so the script must stay in place and outlive
    // every model made from it.
    CampPlusModels models() {
        auto preprocess = [this](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            ++calls;
            auto waveform = input.featureValue("waveform")->multiArrayValue();
            // Copies straight from the data pointer, which relies on the contiguous float32
            // waveform that embed builds.
            heard.assign(waveform->data<float>(), waveform->data<float>() + waveform->count());
            std::map<std::string, coreml::MLFeatureValue> out;
            if (withFeatures) out["features"] = coreml::MLFeatureValue(waveform);
            return out;
        };
        auto embed = [this](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            ++calls;
            // Checks that the preprocessor's "features" arrive at the second model under its own
            // input name, "feats".
            EXPECT_TRUE(input.featureValue("feats") && input.featureValue("feats")->multiArrayValue());
            std::map<std::string, coreml::MLFeatureValue> out;
            if (withEmbedding) out["embedding"] = coreml::MLFeatureValue(embedding);
            return out;
        };
        // The preprocessor comes first, matching the field order of CampPlusModels; both fields
        // have the same type, so a swap would still compile.
        return {coreml::MLModel::make(coreml::makeFunctionBackend({}, preprocess)),
                coreml::MLModel::make(coreml::makeFunctionBackend({}, embed))};
    }
};

// Builds a [1, n] array; the single memcpy relies on a newly made array being contiguous.
std::shared_ptr<MLMultiArray> embeddingArray(const std::vector<float>& values) {
    auto array = MLMultiArray::make({1, static_cast<std::int64_t>(values.size())}, MLMultiArrayDataType::float32);
    std::memcpy(array->data<float>(), values.data(), values.size() * sizeof(float));
    return array;
}

TEST(CampPlusEmbedder, ScalesTheSamplesAndReturnsAUnitEmbedding) {
    ScriptedCampPlus script;
    // The length of (3, 0, -4) is 5, which gives the 0.6, 0 and -0.8 expected below.
    script.embedding = embeddingArray({3, 0, -4});
    CampPlusEmbedder embedder(script.models());
    const std::vector<float> samples{0.5f, -1.0f, 0.25f};
    EXPECT_EQ(embedder.embed(samples), (std::vector<float>{0.6f, 0.0f, -0.8f}));
    // The scale is a power of two, so these products are exact and can be compared for equality.
    EXPECT_EQ(script.heard, (std::vector<float>{16384, -32768, 8192}));

    // The same embedder now gets an output of length 0, and of another size, which shows that the
    // result follows the model's output.
    script.embedding = embeddingArray({0, 0, 0, 0});
    const auto zeros = embedder.embed(samples);
    EXPECT_EQ(zeros, (std::vector<float>(4, 0.0f)));  // never NaN
}

TEST(CampPlusEmbedder, ReadsHalfPrecisionEmbeddingsThroughTheirStrides) {
    // [1, 3] half embeddingArray, each element two slots apart: 3, _, 4, _, 12, _.
    auto storage = std::make_shared<std::vector<_Float16>>(std::vector<_Float16>{3, 99, 4, 99, 12, 99});
    ScriptedCampPlus script;
    // Strides {6, 2} put element i at slot 2i, so reading the slots in sequence would pick up the
    // 99s. The release function captures the storage, which keeps it alive for as long as the
    // array holds that function.
    script.embedding = MLMultiArray::wrap(storage->data(), {1, 3}, MLMultiArrayDataType::float16, {6, 2},
                                          [storage](void*) {});
    CampPlusEmbedder embedder(script.models());
    const auto embedding = embedder.embed(std::vector<float>{0.1f});
    ASSERT_EQ(embedding.size(), 3u);
    // The length is the root of 9 + 16 + 144 = 169, which is 13.
    EXPECT_FLOAT_EQ(embedding[0], 3.0f / 13);
    EXPECT_FLOAT_EQ(embedding[1], 4.0f / 13);
    EXPECT_FLOAT_EQ(embedding[2], 12.0f / 13);
}

TEST(CampPlusEmbedder, RefusesNoSamplesAndMissingOutputs) {
    ScriptedCampPlus empty;
    empty.embedding = embeddingArray({1});
    CampPlusEmbedder embedder(empty.models());
    EXPECT_EQ(failure([&] { embedder.embed({}); }), "ASR processing failed: CAM++ needs at least one sample to embed");
    // No calls at all shows that the refusal comes before the preprocessor runs.
    EXPECT_EQ(empty.calls, 0);

    // Each row withholds one model's output, and the message must name that model and that output.
    for (auto [features, embedding, message] :
         {std::tuple{false, true, "ASR processing failed: CAM++ preprocessor produced no `features`"},
          {true, false, "ASR processing failed: CAM++ produced no `embedding`"}}) {
        ScriptedCampPlus script;
        script.embedding = embeddingArray({1});
        script.withFeatures = features;
        script.withEmbedding = embedding;
        CampPlusEmbedder scripted(script.models());
        EXPECT_EQ(failure([&] { scripted.embed(std::vector<float>{0.5f}); }), message);
    }
}

TEST(CampPlusModels, LoadsTheGeneratedPairWithItsComputeUnits) {
    testhub::TemporaryFolder folder;
    mlbundle::writeCampPlusBundles(folder.path());
    EXPECT_TRUE(CampPlusModels::modelsExist(folder.path()));
    const auto models = CampPlusModels::load(folder.path());
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, coreml::MLComputeUnits::cpuOnly);
    EXPECT_EQ(models.model->configuration().computeUnits, coreml::MLComputeUnits::cpuAndGPU);

    // Voice A at two lengths and phases embeds alike, voice B apart from it.
    const mlbundle::DiarizerBundles voices;
    // Copies the pair, but the copies share the same two loaded models.
    CampPlusEmbedder embedder(models);
    const auto a1 = embedder.embed(mlbundle::twoVoiceRecording(voices, {{0, 2.0}}));
    const auto a2 = embedder.embed(mlbundle::twoVoiceRecording(voices, {{-1, 0.013}, {0, 3.1}}));
    const auto b1 = embedder.embed(mlbundle::twoVoiceRecording(voices, {{1, 2.0}}));
    // An assertion, so that a wrong size stops the test before the values are compared.
    ASSERT_EQ(a1.size(), 192u);
    EXPECT_NEAR(norm(a1), 1.0f, 1e-5f);
    EXPECT_GT(CampPlusEmbedder::cosineSimilarity(a1, a2), 0.99f);
    // The absolute value asks for nearly perpendicular embeddings; a strongly negative cosine
    // would fail too.
    EXPECT_LT(std::fabs(CampPlusEmbedder::cosineSimilarity(a1, b1)), 0.05f);
}

TEST(CampPlusModels, NamesTheModelItCannotFindAndKeepsNothing) {
    testhub::TemporaryFolder folder;
    mlbundle::writeCampPlusBundles(folder.path());
    // The preprocessor's bundle stays, so this also shows that one of the two is not enough for
    // modelsExist.
    fs::remove_all(folder.path() / "CamPlusPlus.mlmodelc");
    EXPECT_FALSE(CampPlusModels::modelsExist(folder.path()));
    EXPECT_EQ(failure([&] { CampPlusModels::load(folder.path()); }),
              "ASR processing failed: CAM++ model not found: CamPlusPlus");

    // A package the compiler refuses: its error, naming the package.
    fs::create_directories(folder.path() / "CamPlusPlus.mlpackage");
    // Catches only the platform's error type: an ASRError here would escape and fail the test,
    // which shows that the compile error is not rewrapped.
    try {
        CampPlusModels::load(folder.path());
        FAIL();
    } catch (const coreml::MLModelError& error) {
        EXPECT_NE(std::string(error.what()).find("CamPlusPlus.mlpackage"), std::string::npos) << error.what();
    }
}

TEST(CampPlusModels, DownloadsOnlyWhatIsMissingUnlessForced) {
    testhub::TemporaryFolder home;
    testhub::ScopedEnvironment environment;
    // Moves the models root into the temporary folder, so the test neither sees nor changes models
    // installed for the user.
    environment.set("XDG_DATA_HOME", home.path().string());
    testhub::CapturedLog log;
    const fs::path models = home.path() / "Velomir" / "Models";
    const fs::path folder = models / "campplus";

    std::vector<ModelHub::LoadRequest> downloads;
    // Records the request and writes nothing, so the bundles present are just those the test
    // creates itself.
    auto downloader = [&](const ModelHub::LoadRequest& request) { downloads.push_back(request); };
    // Force with no folder yet still downloads.
    EXPECT_EQ(CampPlusModels::download(true, {}, downloader), folder);
    // Asserted because the next lines index the first request.
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].repo, Repo::campPlus);
    EXPECT_EQ(downloads[0].directory, models);
    EXPECT_EQ(log.messages("CampPlusModels").back(), "Downloading CAM++ models from HuggingFace...");

    fs::create_directories(folder / "CamPlusPreprocessor.mlmodelc");
    CampPlusModels::download(false, {}, downloader);
    EXPECT_EQ(downloads.size(), 2u);  // one of the two is not enough
    fs::create_directories(folder / "CamPlusPlus.mlmodelc");
    EXPECT_EQ(CampPlusModels::download(false, {}, downloader), folder);
    EXPECT_EQ(downloads.size(), 2u);
    EXPECT_EQ(log.messages("CampPlusModels").back(), "CAM++ models already present at: " + folder.string());

    CampPlusModels::download(true, {}, downloader);
    EXPECT_EQ(downloads.size(), 3u);
    // The forced call removed the folder that was there, and the recording downloader put nothing
    // in its place.
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace velomir
