/*
 * Runs the store against a generated model set and judges it by what it returns, what it throws
 * and what it logs. SetUp writes the set before each test, loaded() builds a store over it and
 * loads it, and counts of the "Loaded" lines tell how often a model was really read. Stores made
 * in one test share the folder and the log, so a count covers them all. Tests that damage or
 * delete files do so before the store that has to notice is loaded.
 */
#include "Velomir/TTS/Supertonic/Supertonic3ModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "tools/mlbundle/SupertonicBundles.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include <gmock/gmock.h>

#include <algorithm>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;
using ::testing::Contains;
using ::testing::HasSubstr;
using VE = Supertonic3VectorEstimator;
using Q = Supertonic3Quantization;

// The generated set already in the models folder: no store here asks the (empty) test hub.
class Supertonic3ModelStoreTest : public velomir::testing::ModelHubTest {
protected:
    void SetUp() override {
        // The repository path lies under the base fixture's folder, so the base is set up before
        // the models are written.
        ModelHubTest::SetUp();
        mlbundle::writeSupertonicBundles(repository());
    }
    fs::path models() const { return folder.path() / "models"; }
    fs::path repository() const { return models() / "supertonic-3"; }
    std::vector<std::string> lines() const { return log.messages("Supertonic3ModelStore"); }
    // Matches by prefix over the whole test's log: "Loaded " counts every model, a full name just
    // that one.
    std::size_t linesStartingWith(const std::string& start) const {
        // lines() returns a new vector per call; the local keeps begin and end on the same one.
        const auto all = lines();
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const std::string& line) { return line.starts_with(start); }));
    }
    // The store holds a mutex and can be neither copied nor moved, so it is handed back by
    // pointer. Errors of loadIfNeeded() pass through, which the damaged vocoder test relies on.
    std::unique_ptr<Supertonic3ModelStore> loaded(VE option, MLComputeUnits units = MLComputeUnits::all) {
        auto store = std::make_unique<Supertonic3ModelStore>(models(), units, option);
        store->loadIfNeeded();
        return store;
    }
};

TEST_F(Supertonic3ModelStoreTest, PicksTheSmallestBucketAndLoadsEachOnce) {
    const auto owned = loaded(VE::defaultOption());
    auto& store = *owned;
    // The lengths sit on both sides of each limit: 128 still fits its bucket, 129 moves up to 256,
    // and 0 gets the smallest one.
    const struct {
        std::int64_t length, bucket;
    } rows[] = {{0, 128}, {1, 128}, {128, 128}, {129, 256}, {256, 256}, {257, 512}, {512, 512}};
    for (const auto& row : rows) EXPECT_EQ(store.vectorEstimator(row.length).latentLength, row.bucket) << row.length;
    // Three of the seven lookups above (0, 1 and 128) used this bucket, so a single line shows
    // that it was kept after its first load.
    EXPECT_EQ(linesStartingWith("Loaded VectorEstimatorVariants/VectorEstimator_L128_int4.mlmodelc"), 1u);
    EXPECT_EQ(store.vectorEstimator(100).model, store.vectorEstimator(120).model);
    EXPECT_EQ(linesStartingWith("Loaded "), 6u);  // three models, three buckets
    // The store was made with all units; the bucketed option narrows that to CPU and Neural Engine
    // for its estimator.
    EXPECT_EQ(store.vectorEstimator(128).model->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    try {
        // 513 is the first length that no bucket holds. The call has to throw rather than hand out
        // the 512 model, which is too short for it.
        store.vectorEstimator(513);
        ADD_FAILURE() << "no error past 512";
    } catch (const Supertonic3Error& error) {
        EXPECT_STREQ(error.what(), "Supertonic3 vector_estimator inference failed: latent length 513 exceeds largest ANE "
                                   "bucket 512; use a dynamic VectorEstimator");
    }
    EXPECT_EQ(store.config(), Supertonic3Config::defaultConfig());
    EXPECT_THAT(lines(), Contains(HasSubstr("Supertonic-3 models loaded in ")));
}

TEST_F(Supertonic3ModelStoreTest, TheDynamicOptionsLoadTheirOneModelWithItsUnits) {
    const auto dynamicStore = loaded(VE::dynamic(Q::int8));
    auto& dynamic = *dynamicStore;
    // 2000 is far past the largest bucket, yet a dynamic model takes it: the length comes back as
    // asked, not rounded up.
    EXPECT_EQ(dynamic.vectorEstimator(2000).latentLength, 2000);
    EXPECT_EQ(dynamic.vectorEstimator(10).model->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(linesStartingWith("Loaded VectorEstimatorVariants/VectorEstimator_int8.mlmodelc"), 1u);

    // fp16 loads the root model: the variants folder is not needed.
    fs::remove_all(repository() / "VectorEstimatorVariants");
    const auto fullStore = loaded(VE::fp16Dynamic(), MLComputeUnits::cpuOnly);
    auto& full = *fullStore;
    EXPECT_EQ(full.vectorEstimator(7).latentLength, 7);
    // This option runs on the store's own units, so cpuOnly here is the constructor's argument,
    // passed on to the estimator and the text encoder alike.
    EXPECT_EQ(full.vectorEstimator(7).model->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(full.textEncoder()->configuration().computeUnits, MLComputeUnits::cpuOnly);
}

TEST_F(Supertonic3ModelStoreTest, ABrokenConfigurationKeepsAllFourDefaults) {
    // latent_dim is the one value left out. Decoding is all or nothing: the 24000 that the file
    // does give is not merged into the defaults.
    foundation::writeFileAtomically(repository() / "tts.json",
                                    R"({"ae": {"sample_rate": 24000, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6}})");
    EXPECT_EQ(loaded(VE::defaultOption())->config(), Supertonic3Config::defaultConfig());
    // Matched in two halves, because the decoder's own text stands between the parentheses.
    EXPECT_THAT(lines(), Contains(::testing::AllOf(HasSubstr("Failed to decode tts.json ("),
                                                   HasSubstr("); using compile-time defaults"))));

    // The log runs on across stores, so the warnings so far are the baseline; an equal count
    // afterwards means the complete file added none.
    const auto warnings = linesStartingWith("Failed to decode");
    foundation::writeFileAtomically(repository() / "tts.json", R"({"ae": {"sample_rate": 24000, "base_chunk_size": 512},
        "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})");
    EXPECT_EQ(loaded(VE::defaultOption())->config().ae.sampleRate, 24000);
    EXPECT_EQ(linesStartingWith("Failed to decode"), warnings);
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(Supertonic3ModelStoreTest, AccessorsBeforeLoadingAndAfterUnloading) {
    // Built directly and not through loaded(), so that the accessors can be called before anything
    // is loaded.
    Supertonic3ModelStore store(models(), MLComputeUnits::all, VE::defaultOption());
    EXPECT_THROW(store.textEncoder(), Supertonic3Error);
    EXPECT_THROW(store.unicodeIndexerURL(), Supertonic3Error);
    EXPECT_THROW(store.vectorEstimator(10), Supertonic3Error);
    store.loadIfNeeded();
    // The second call must find the models present and return; a reload would raise the count
    // below to 2.
    store.loadIfNeeded();
    EXPECT_EQ(linesStartingWith("Loaded TextEncoder.mlmodelc"), 1u);
    // Fills the bucket cache before unload(), so that the last check can tell a dropped bucket
    // from one never loaded.
    store.vectorEstimator(10);
    store.unload();
    // Each accessor gets its own try block through this list; in a shared one the first throw
    // would skip the others.
    for (const auto& accessor : std::vector<std::function<void()>>{[&] { store.textEncoder(); },
                                                                   [&] { store.durationPredictor(); },
                                                                   [&] { store.vocoder(); }}) {
        try {
            accessor();
            ADD_FAILURE() << "a model after unload";
        } catch (const Supertonic3Error& error) {
            EXPECT_EQ(error.errorCase(), Supertonic3Error::Case::notInitialized);
        }
    }
    // The same call threw before loading. It works now because unload() keeps the repository
    // folder.
    EXPECT_EQ(store.unicodeIndexerURL(), repository() / "unicode_indexer.json");
    // The bucket cache went with the models: the next use loads the bucket again.
    store.vectorEstimator(10);
    // One load came before unload() and one after it. No loadIfNeeded() is needed in between,
    // since the folder is still known.
    EXPECT_EQ(linesStartingWith("Loaded VectorEstimatorVariants/VectorEstimator_L128_int4.mlmodelc"), 2u);
}

TEST_F(Supertonic3ModelStoreTest, MissingAndDamagedModelsAreNamed) {
    Supertonic3ModelStore store(models(), MLComputeUnits::all, VE::defaultOption());
    try {
        // loadModel() takes its folder and configuration as arguments, so it can be tried on a
        // store that was never loaded. The error names the model without the folder.
        store.loadModel(repository(), "Nothing.mlmodelc", {});
        ADD_FAILURE() << "loaded nothing";
    } catch (const Supertonic3Error& error) {
        EXPECT_STREQ(error.what(), "Supertonic3 model file not found: Nothing.mlmodelc");
    }
    // The program's brace is never closed. The model folder itself exists, so the failure must be
    // corruptedModel and not modelFileNotFound, and it must come from loadIfNeeded().
    foundation::writeFileAtomically(repository() / "Vocoder.mlmodelc/model.mil", "program(1.0) {");
    try {
        loaded(VE::defaultOption());
        ADD_FAILURE() << "loaded a damaged vocoder";
    } catch (const Supertonic3Error& error) {
        EXPECT_EQ(error.errorCase(), Supertonic3Error::Case::corruptedModel);
        EXPECT_THAT(error.what(), HasSubstr("Supertonic3 model appears corrupted: Vocoder.mlmodelc ("));
    }
}

}  // namespace
}  // namespace velomir
