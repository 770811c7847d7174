/*
 * Covers the model wrapper from loading to prediction: converting arrays to flat floats, packing
 * inputs for the split graph, checking weight files, falling back when output backings are
 * refused, and caching downloads. Most tests write generated bundles and weight files into a
 * scratch folder, load them through `Nemotron3Models::load` and compare the outputs with values
 * worked out by hand. The backing tests skip the disk and build the wrapper around an in-memory
 * backend that fails on its first call. The hub tests add a served repository and count file
 * requests to tell a cached load from a new download.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Models.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/mlbundle/Nemotron3Bundles.hpp"
#include "tools/mlbundle/PackageWriter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <fstream>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// The process id keeps parallel test processes apart and the counter keeps folders within one
// process apart, so a test may hold two at once. The path is initialised before the constructor
// body runs, which is why the body can create it. The destructor removes the whole tree, even when
// an ASSERT leaves the test early.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("nemotron3-models-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(counter()++));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() { fs::remove_all(path); }
    // A function-local static needs no definition outside the struct, and the atomic gives each
    // folder its own number even if folders are made on several threads.
    static std::atomic<int>& counter() {
        static std::atomic<int> value{0};
        return value;
    }
};

// Opening in append mode creates a missing file without emptying an existing one, because
// `resize_file` needs the file to exist. Growing keeps the old bytes and adds zeros; shrinking
// cuts the tail.
void resize(const fs::path& file, std::uintmax_t bytes) {
    std::ofstream(file, std::ios::app).close();
    fs::resize_file(file, bytes);
}

TEST(Nemotron3Models, FloatArrayCompactsPaddedRowsAndWidensHalfFloats) {
    // [1, 340, 8] whose rows are padded to 16 values.
    std::vector<float> storage(340 * 16, -1.0f);
    // Only the first 8 of each 16 values are written, the rest stay -1. Row 1 starts at
    // storage[16] but must arrive at dense[8], so a copy that ignored the stride would put -1
    // there.
    for (std::size_t r = 0; r < 340; ++r)
        for (std::size_t c = 0; c < 8; ++c) storage[r * 16 + c] = float(r * 8 + c);
    // Strides count values, not bytes: 5440 for the whole block, 16 from row to row, 1 within a
    // row.
    const auto padded = MLMultiArray::wrap(storage.data(), {1, 340, 8}, MLMultiArrayDataType::float32, {340 * 16, 16, 1});
    const auto dense = Nemotron3Models::floatArray(*padded);
    // An ASSERT, since the loop below indexes up to this size: 340 rows of 8 values without
    // padding.
    ASSERT_EQ(dense.size(), 2720u);
    for (std::size_t i = 0; i < dense.size(); ++i) ASSERT_EQ(dense[i], float(i));

    const auto half = MLMultiArray::make({2, 3, 4}, MLMultiArrayDataType::float16);
    // Quarters from 0 to 5.75 are exact in half precision, so the widened values can be compared
    // with plain equality.
    for (std::size_t i = 0; i < 24; ++i) half->setValue(i, double(i) / 4);
    const auto widened = Nemotron3Models::floatArray(*half);
    ASSERT_EQ(widened.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(widened[i], float(i) / 4);

    // A transposed layout is read element by element.
    std::vector<float> columns{0, 3, 1, 4, 2, 5};
    // With strides {1, 2} element [r][c] lies at r + 2c. Row 0 reads positions 0, 2, 4 and gives
    // 0, 1, 2; row 1 reads positions 1, 3, 5 and gives 3, 4, 5.
    const auto transposed = MLMultiArray::wrap(columns.data(), {2, 3}, MLMultiArrayDataType::float32, {1, 2});
    EXPECT_EQ(Nemotron3Models::floatArray(*transposed), (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

// Runs a short chunk through the split graph, then looks at the input arrays the wrapper filled as
// well as at the outputs. The second half checks that the same call is refused for a monolithic
// configuration.
TEST(Nemotron3Models, SplitInputsPackTheValidRowsAndMaskTheRest) {
    ScratchFolder folder;
    const auto config = *Nemotron3Config::fromVariant("fast32-split");
    mlbundle::writeNemotron3SplitBundle(folder.path / config.modelFileName);
    mlbundle::writeNemotron3WeightFiles(folder.path);
    auto models = Nemotron3Models::load(folder.path, config);
    ASSERT_TRUE(models.preEncodeProjection());

    // 9 valid encoder frames (72 mel frames); mel frame f holds f + 1 in the voice A bands.
    std::vector<float> features(std::size_t(config.chunkMelFrames()) * 128, 0.0f);
    for (std::size_t f = 0; f < 72; ++f)
        for (std::size_t band = 0; band < 128; ++band) features[f * 128 + band] = float(f + 1);
    // With no cache or FIFO rows in front, packed row n is chunk row n, which lets the loop below
    // compare the two directly.
    const Nemotron3StreamingState empty(config);
    const auto output = models.runSplit(features, 72, empty, config);
    EXPECT_EQ(output.chunkLength, 9);
    // The outputs keep their full fixed size for a short chunk: 36 embedding rows although 9 are
    // valid, and 340 prediction rows. `chunkLength` tells how many chunk rows count.
    EXPECT_EQ(output.chunkEmbeddings.size(), 36u * 512);
    EXPECT_EQ(output.predictions.size(), 340u * 8);
    EXPECT_EQ(output.highResPredictions.size(), 340u * 64);

    // These are the wrapper's own input arrays, read after the call, so they show what the latest
    // `runSplit` wrote. Another run on `models` must not come before the checks.
    const float* packed = models.packedArray()->data<float>();
    const float* bias = models.attnBiasArray()->data<float>();
    const float* mask = models.outputMaskArray()->data<float>();
    for (std::size_t row = 0; row < 340; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(bias[row], row < 9 ? 0.0f : -30000.0f);
        EXPECT_EQ(mask[row], row < 9 ? 1.0f : 0.0f);
        // A step of 97 samples six of the 512 dimensions in each row (0, 97, 194, 291, 388, 485),
        // enough to notice a shifted or stale row without comparing all values.
        for (std::size_t d = 0; d < 512; d += 97)
            EXPECT_EQ(packed[row * 512 + d], row < 9 ? output.chunkEmbeddings[row * 512 + d] : 0.0f);
    }
    // The projection averages a frame's 8 mel frames: frame 0 holds 1 … 8.
    EXPECT_NEAR(output.chunkEmbeddings[0], 4.5f, 1e-4f);
    // Index 512 is dimension 0 of row 1, whose mel frames hold 9 … 16 with a mean of 12.5.
    EXPECT_NEAR(output.chunkEmbeddings[512], 12.5f, 1e-4f);
    EXPECT_GT(output.predictions[0], 0.5f);  // slot 0 hears voice A's bands
    // Row 9 is the first one past the valid rows. Its value must be exactly zero, not just below
    // the speech threshold.
    EXPECT_EQ(output.predictions[9 * 8], 0.0f);  // masked rows

    // A monolithic bundle has no split inputs.
    ScratchFolder other;
    const auto low = Nemotron3Config::low();
    mlbundle::writeNemotron3MonolithicBundle(other.path / low.modelFileName);
    mlbundle::writeNemotron3WeightFiles(other.path);
    auto monolithic = Nemotron3Models::load(other.path, low);
    try {
        monolithic.runSplit(features, 72, Nemotron3StreamingState(low), low);
        // Reached only if nothing was thrown. FAIL records the failure and returns instead of
        // throwing, so the handler below can't hide it.
        FAIL() << "a monolithic bundle ran the split graph";
    } catch (const Nemotron3Error& error) {
        EXPECT_EQ(error.errorCase(), Nemotron3Error::Case::invalidState);
        EXPECT_STREQ(error.what(), "Invalid Nemotron 3 diarization state: runSplit called on a non-split configuration");
    }
}

// Writes the same monolithic model once per opset, feeds both the same features and state, and
// asks for identical outputs. The first output is then checked against the expected order of the
// rows.
TEST(Nemotron3Models, BothProgramDialectsGiveTheSameChunk) {
    const auto low = Nemotron3Config::low();
    std::vector<float> features(std::size_t(low.chunkMelFrames()) * 128, -16.0f);
    // At 8 mel frames per encoder frame, 40 mel frames make the 5 active encoder frames; the
    // remaining frames keep the -16 background.
    for (std::size_t f = 0; f < 40; ++f)  // voice A's bands (9 … 11) in encoder frames 0 … 4
        for (std::size_t band = 9; band <= 11; ++band) features[f * 128 + band] = 6.0f;
    Nemotron3StreamingState state(low);
    // Three FIFO rows count as valid but only row 1 gets a signal, so rows 0 and 2 show whether
    // the rows keep their order and stay separate.
    state.fifoLength = 3;
    std::fill_n(state.fifo.begin() + 512, 512, 25.0f);  // FIFO row 1 carries voice A
    std::vector<Nemotron3Models::Output> outputs;
    // A new folder in each pass keeps the second bundle from being written over, or loaded in
    // place of, the first.
    for (const char* opset : {"ios17", "ios18"}) {
        ScratchFolder folder;
        mlbundle::writeNemotron3MonolithicBundle(folder.path / low.modelFileName, {.opset = opset});
        mlbundle::writeNemotron3WeightFiles(folder.path);
        // 104 mel frames give 104 / 8 = 13 encoder frames, fewer than a full chunk may hold.
        outputs.push_back(Nemotron3Models::load(folder.path, low).run(features, 104, state, low));
    }
    EXPECT_EQ(outputs[0].predictions, outputs[1].predictions);
    EXPECT_EQ(outputs[0].highResPredictions, outputs[1].highResPredictions);
    EXPECT_EQ(outputs[0].chunkEmbeddings, outputs[1].chunkEmbeddings);
    const auto& out = outputs[0];
    EXPECT_EQ(out.chunkLength, 13);
    ASSERT_EQ(out.predictions.size(), std::size_t(low.totalFrames()) * 8);
    // Rows follow the packed sequence: FIFO rows 0 … 2, then the chunk's.
    EXPECT_LT(out.predictions[0 * 8], 0.5f);
    // The index is row * 8 + slot, so these lines read slot 0 of each FIFO row.
    EXPECT_GT(out.predictions[1 * 8], 0.5f);
    EXPECT_LT(out.predictions[2 * 8], 0.5f);
    // The chunk occupies rows 3 … 15. Rows 3 … 7 are the five frames with voice A and must exceed
    // 0.5, rows 8 … 15 must not.
    for (std::size_t row = 3; row < 3 + 13; ++row) EXPECT_EQ(out.predictions[row * 8] > 0.5f, row < 3 + 5) << row;
    // Each 10 ms row repeats its encoder frame.
    for (std::size_t i = 0; i < out.highResPredictions.size(); i += 37)
        ASSERT_EQ(out.highResPredictions[i], out.predictions[i / 64 * 8 + i % 8]) << i;
}

// Both bundles stay in one folder while the weight files are resized or removed, so a change in
// the outcome comes from the weights. The steps build on each other: every resize starts from the
// file the previous step left behind.
TEST(Nemotron3Models, WeightFilesAreCheckedBeforeTheBundleIsMade) {
    ScratchFolder folder;
    const auto split = *Nemotron3Config::fromVariant("fast32-split");
    const auto low = Nemotron3Config::low();
    mlbundle::writeNemotron3SplitBundle(folder.path / split.modelFileName);
    mlbundle::writeNemotron3MonolithicBundle(folder.path / low.modelFileName);
    mlbundle::writeNemotron3WeightFiles(folder.path);
    const auto silence = folder.path / "learnable_sil_emb.bin";
    const auto projection = folder.path / "pre_encode_proj_t.bin";
    // Reduces a load to one comparable string, the error text or "loaded". An error with another
    // case is reported here, and an exception of another type escapes and fails the test.
    const auto message = [&](const Nemotron3Config& config) -> std::string {
        try {
            Nemotron3Models::load(folder.path, config);
            return "loaded";
        } catch (const Nemotron3Error& error) {
            EXPECT_EQ(error.errorCase(), Nemotron3Error::Case::modelLoadFailed);
            return error.what();
        }
    };
    // 512 floats take 2048 bytes. At 2050 the size is no multiple of 4, so the message gives bytes
    // instead of a float count.
    resize(silence, 2050);  // two bytes past the 512 floats: refused, not cut
    EXPECT_EQ(message(low),
              "Failed to load Nemotron 3 diarization model: learnable_sil_emb.bin has 2050 bytes, not whole floats, "
              "expected 512");
    // 4096 bytes are 1024 whole floats: a valid file of the wrong length, which gets the other
    // message. Extra values are refused just as missing ones are.
    resize(silence, 4096);
    EXPECT_EQ(message(low), "Failed to load Nemotron 3 diarization model: learnable_sil_emb.bin has 1024 floats, expected 512");
    // Back at exactly 512 floats the load succeeds, which shows that the refusals above came from
    // the size alone.
    resize(silence, 2048);
    EXPECT_EQ(message(low), "loaded");
    // 2044 / 4 = 511, one float short.
    resize(silence, 2044);
    EXPECT_EQ(message(low), "Failed to load Nemotron 3 diarization model: learnable_sil_emb.bin has 511 floats, expected 512");
    fs::remove(silence);
    EXPECT_EQ(message(low), "Failed to load Nemotron 3 diarization model: Missing learnable_sil_emb.bin in " + folder.path.string());
    // Restores the silence file removed above, so the failures that follow can only come from the
    // projection.
    mlbundle::writeNemotron3WeightFiles(folder.path);
    const std::string needsProjection = "Failed to load Nemotron 3 diarization model: Split-graph mode requires "
                                        "pre_encode_proj_t.bin ([1024,512] fp32) in " + folder.path.string();
    // The full matrix takes 1024 * 512 * 4 = 2097152 bytes. This is one float short, the next size
    // is two bytes too long, and then the file is gone; all three give the same message.
    resize(projection, 2097148);
    EXPECT_EQ(message(split), needsProjection);
    resize(projection, 2097154);
    EXPECT_EQ(message(split), needsProjection);
    fs::remove(projection);
    EXPECT_EQ(message(split), needsProjection);
    EXPECT_EQ(message(low), "loaded");  // a monolithic variant never reads the projection
    // No bundle of this variant was written to the folder, while the silence file is intact, so
    // the search for the model itself is what fails.
    EXPECT_EQ(message(Nemotron3Config::fast()), "Failed to load Nemotron 3 diarization model: Neither "
                                                "Nemotron3Diarizer_fast.mlmodelc nor its .mlpackage found at " +
                                                    folder.path.string());
}

// Leaves only a package in the folder, so a successful load must have gone through it and not
// through a compiled bundle.
TEST(Nemotron3Models, APackageBesideTheWeightsIsCompiledAndLoaded) {
    ScratchFolder folder;
    const auto low = Nemotron3Config::low();
    const auto compiled = folder.path / low.modelFileName;
    mlbundle::writeNemotron3MonolithicBundle(compiled);
    // The package is made from the compiled bundle, so the bundle has to exist until this call is
    // done and be removed only afterwards.
    mlbundle::writePackageOfBundle(compiled, folder.path / "Nemotron3Diarizer_low.mlpackage");
    fs::remove_all(compiled);
    mlbundle::writeNemotron3WeightFiles(folder.path);
    auto models = Nemotron3Models::load(folder.path, low);
    EXPECT_TRUE(models.model().modelDescription().outputDescriptionsByName.contains("chunk_pre_encode_embs"));
    // The projection file does lie in this folder, yet a monolithic variant must not hold one.
    EXPECT_FALSE(models.preEncodeProjection());
}

// A model that fails its first prediction, as one refusing its output backings does.
// Fails its first call with `failure`, then predicts zeros.
std::shared_ptr<coreml::MLModel> failingOnceModel(const Nemotron3Config& config, std::shared_ptr<int> calls,
                                                  std::function<void()> failure) {
    // Declares the split graph's three inputs and two outputs at the configuration's full row
    // count. Descriptions are keyed by feature name, so these names must match the ones the
    // backend returns below.
    coreml::MLModelDescription description;
    const std::int64_t total = config.totalFrames();
    for (const auto& feature : {coreml::multiArrayFeature("packed", {1, total, 512}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("attn_bias", {1, 1, 1, total}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("output_mask", {1, total, 1}, MLMultiArrayDataType::float32)})
        description.inputDescriptionsByName[feature.name] = feature;
    // The 10 ms output has 8 rows for each encoder frame, hence total * 8.
    for (const auto& feature : {coreml::multiArrayFeature("speaker_preds", {1, total, 8}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("speaker_preds_10ms", {1, total * 8, 8}, MLMultiArrayDataType::float32)})
        description.outputDescriptionsByName[feature.name] = feature;
    auto backend = coreml::makeFunctionBackend(description, [calls, total, failure](const coreml::MLFeatureProvider&,
                                                                                     coreml::MLState*) {
        // The count goes up before `failure` runs, so the failed call is included in the numbers
        // the tests compare. The counter is shared with the test, which reads it after the model
        // has been handed over.
        if (++*calls == 1) failure();
        return std::map<std::string, coreml::MLFeatureValue>{
            {"speaker_preds", coreml::MLFeatureValue(MLMultiArray::make({1, total, 8}, MLMultiArrayDataType::float32))},
            {"speaker_preds_10ms", coreml::MLFeatureValue(MLMultiArray::make({1, total * 8, 8}, MLMultiArrayDataType::float32))}};
    });
    return coreml::MLModel::make(backend);
}

// The first prediction is refused with a feature type error. The wrapper must drop its backings,
// repeat that chunk and carry on without them.
TEST(Nemotron3Models, RejectedBackingsAreDroppedOnceWithAWarning) {
    const auto config = *Nemotron3Config::fromVariant("fast32-split");
    auto calls = std::make_shared<int>(0);
    // The weights are passed in directly as zeros of the expected sizes, 512 for the silence
    // embedding and 1024 * 512 for the projection, so no folder is needed.
    Nemotron3Models models(config, failingOnceModel(config, calls, [] {
                               throw coreml::MLModelError(coreml::MLModelError::Code::featureType,
                                                          "backing of the wrong layout");
                           }),
                           std::vector<float>(512, 0.0f), std::vector<float>(1024 * 512, 0.0f), 0);
    // One backing per model output. Checked beforehand so that the empty map at the end proves
    // they were dropped.
    EXPECT_EQ(models.predictionOptions().outputBackings.size(), 2u);
    testing::LogCapture log("Nemotron3Models");
    const std::vector<float> features(std::size_t(config.chunkMelFrames()) * 128, 0.0f);
    const Nemotron3StreamingState state(config);
    for (int chunk = 0; chunk < 3; ++chunk) models.runSplit(features, 100, state, config);
    // The first chunk takes two calls, the refused one and its retry; the other two chunks take
    // one each, 2 + 1 + 1 = 4. Backings offered again on every chunk would not change this count,
    // but the check below would find them.
    EXPECT_EQ(*calls, 4);
    EXPECT_TRUE(models.predictionOptions().outputBackings.empty());
    // One message for three chunks: the warning belongs to the moment of dropping, not to each
    // later run.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Output backings rejected (backing of the wrong layout); retrying without them"}));
}

// The counterpart of the test above: a foreign exception and a model error with a different code
// must both reach the caller, without a retry and without giving up the backings.
TEST(Nemotron3Models, OtherPredictionFailuresPassUpAndKeepTheBackings) {
    const auto config = *Nemotron3Config::fromVariant("fast32-split");
    const std::vector<std::function<void()>> failures{
        [] { throw std::runtime_error("out of memory"); },
        [] { throw coreml::MLModelError(coreml::MLModelError::Code::predictionCancelled, "cancelled"); },
    };
    for (const auto& failure : failures) {
        // Model and counter are new for each failure, because the backend fails only on its first
        // call.
        auto calls = std::make_shared<int>(0);
        Nemotron3Models models(config, failingOnceModel(config, calls, failure), std::vector<float>(512, 0.0f),
                               std::vector<float>(1024 * 512, 0.0f), 0);
        const std::vector<float> features(std::size_t(config.chunkMelFrames()) * 128, 0.0f);
        const Nemotron3StreamingState state(config);
        EXPECT_ANY_THROW(models.runSplit(features, 100, state, config));
        // A single call proves there was no silent retry.
        EXPECT_EQ(*calls, 1);
        EXPECT_EQ(models.predictionOptions().outputBackings.size(), 2u);
        // The same wrapper stays usable after the error, and its next chunk runs with both
        // backings still in place.
        models.runSplit(features, 100, state, config);
        EXPECT_EQ(*calls, 2);
        EXPECT_EQ(models.predictionOptions().outputBackings.size(), 2u);
    }
}

// The hub repository with the low-latency monolithic variant and the weight files.
class Nemotron3ModelsHubTest : public testing::ModelHubTest {
protected:
    // The base fixture is set up first, then the files are written where its repository serves
    // them. Only the low variant is served, so a file of another variant in the cache must come
    // from the test itself.
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::writeNemotron3MonolithicBundle(served(Repo::nemotron3Diarization, "monolithic/v2/" + low.modelFileName));
        mlbundle::writeNemotron3WeightFiles(served(Repo::nemotron3Diarization));
    }
    // The marker sits at the root of the cached repository and so covers the weights and all
    // variants below it.
    fs::path marker() const { return cached(Repo::nemotron3Diarization, ".velomir-nemotron3-weights"); }
    fs::path otherVariant() const {
        return cached(Repo::nemotron3Diarization, "monolithic/v2/Nemotron3Diarizer_fast.mlmodelc/coremldata.bin");
    }
    const Nemotron3Config low = Nemotron3Config::low();
};

// Walks one cache folder through four states in order: first download, lost marker, damaged weight
// file, and a marker from another release. Each step relies on the folder the previous one left.
TEST_F(Nemotron3ModelsHubTest, OnlyAnotherReleasesMarkerReplacesTheVariantAndOthersStay) {
    Nemotron3Models::downloadAndLoad(low);
    EXPECT_EQ(foundation::readFileText(marker()), "ga-2026-09-23\n");
    // Stands in for a second downloaded variant; its text lets the last step tell an untouched
    // file from a replaced one.
    foundation::writeFileAtomically(otherVariant(), std::string_view("kept"));

    // No marker on a complete folder: nothing is fetched, the marker is written.
    fs::remove(marker());
    auto requests = fileRequests();
    Nemotron3Models::downloadAndLoad(low);
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_EQ(foundation::readFileText(marker()), "ga-2026-09-23\n");

    // A failed load keeps the folder and its marker; only the mis-sized weight file goes and
    // is fetched again.
    const auto silence = cached(Repo::nemotron3Diarization, "learnable_sil_emb.bin");
    // 16 bytes are 4 floats instead of 512, which makes the load fail although every file is
    // present.
    resize(silence, 16);
    EXPECT_THROW(Nemotron3Models::downloadAndLoad(low), Nemotron3Error);
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_TRUE(fs::exists(otherVariant()));
    EXPECT_TRUE(fs::exists(cached(Repo::nemotron3Diarization, "monolithic/v2/" + low.modelFileName)));
    // Removing the bad file is what allows recovery: the next call finds it missing and fetches
    // it.
    EXPECT_FALSE(fs::exists(silence));
    requests = fileRequests();
    Nemotron3Models::downloadAndLoad(low);
    // Exactly one more request, so the bundle and the other weights came from the cache.
    EXPECT_EQ(fileRequests(), requests + 1);

    // Another release: this variant and the weights are fetched again, the other variant stays.
    foundation::writeFileAtomically(marker(), std::string_view("ga-2025-01-01\n"));
    requests = fileRequests();
    Nemotron3Models::downloadAndLoad(low);
    // Asks only for more requests, not for a number, as that depends on how many files the bundle
    // consists of.
    EXPECT_GT(fileRequests(), requests);
    EXPECT_EQ(foundation::readFileText(otherVariant()), "kept");
    EXPECT_EQ(foundation::readFileText(marker()), "ga-2026-09-23\n");
}

}  // namespace
}  // namespace velomir
