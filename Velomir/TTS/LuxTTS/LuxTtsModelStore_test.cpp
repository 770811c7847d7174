// The LuxTTS store over the generated repository: downloaded once and found in the cache after,
// the variants' compute units, the lazy vocoders, and a failed load that keeps nothing.
#include "Velomir/TTS/LuxTTS/LuxTtsModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/TTS/LuxTTS/testdata/LuxTtsTestSet.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::luxTtsFailure;

// The fixture supplies the served repository, the local one, the request count and the captured
// log used below.
class LuxTtsModelStoreTest : public testing::LuxTtsSetTest {};

TEST_F(LuxTtsModelStoreTest, DownloadsOnceThenLoadsFromTheCache) {
    mlbundle::writeLuxTtsBundles(served(Repo::luxtts));
    const fs::path root = folder.path() / "root";
    LuxTtsModelStore store(root, "gpu");
    // Before a load both the tokenizer and the vocoders must refuse, although they test different
    // members: the vocabulary and the folder.
    EXPECT_EQ(luxTtsFailure([&] { store.tokenizer(); }), "LuxTTS is not initialized. Call initialize() first.");
    EXPECT_EQ(luxTtsFailure([&] { store.vocoder(282); }), "LuxTTS is not initialized. Call initialize() first.");
    store.loadIfNeeded();
    EXPECT_THAT(log.messages("LuxTtsResourceDownloader"), Contains("Downloading LuxTTS CoreML assets (gpu/) from HuggingFace…"));
    EXPECT_TRUE(fs::exists(root / "luxtts" / "config.json"));
    EXPECT_FALSE(fs::exists(root / "luxtts" / "ane"));  // only the variant's models are fetched
    EXPECT_EQ(store.tokenizer().padId(), 0);
    EXPECT_THAT(log.messages("LuxTtsModelStore"), Contains("Loaded gpu/FmDecoder.mlmodelc"));

    // Loaded: nothing more is read or logged.
    const auto requests = fileRequests();
    // Both counts are taken after the first load. An unchanged request count shows no network use,
    // and an unchanged line count shows that no model was loaded again.
    const auto lines = log.messages("LuxTtsModelStore").size();
    store.loadIfNeeded();
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_EQ(log.messages("LuxTtsModelStore").size(), lines);

    // A new store finds every file and downloads nothing.
    LuxTtsModelStore again(root, "gpu");
    // This store has no models in memory, so it does load them, but from the files the first store
    // left on disk.
    again.loadIfNeeded();
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_THAT(log.messages("LuxTtsResourceDownloader"),
                Contains("LuxTTS assets found in cache at " + (root / "luxtts").string()));

    // Vocoders on first use: any bucket but 282 is the 555 model, kept under its own number.
    const auto large = again.vocoder(300);
    // The last dimension of the "mel" input tells which file was opened for bucket 300.
    EXPECT_EQ(large->modelDescription().inputDescriptionsByName.at("mel").multiArrayConstraint->shape,
              (coreml::MLShape{1, 100, 555}));
    // The same pointer means the second call came from the cache.
    EXPECT_EQ(again.vocoder(300), large);
    EXPECT_THAT(log.messages("LuxTtsModelStore"), Contains("Loaded vocoder/Vocoder555.mlmodelc"));

    again.unload();
    EXPECT_FALSE(again.isLoaded());
    EXPECT_EQ(luxTtsFailure([&] { again.tokenizer(); }), "LuxTTS is not initialized. Call initialize() first.");
    // `large` still holds the old model, so its address cannot be reused and a different pointer
    // proves a fresh load. The call works without loadIfNeeded because unload keeps the folder.
    EXPECT_NE(again.vocoder(300), large);  // loaded again from the kept folder
}

TEST_F(LuxTtsModelStoreTest, AFailedDownloadNamesItsCause) {
    LuxTtsModelStore store(folder.path() / "empty", "gpu");
    EXPECT_THAT(luxTtsFailure([&] { store.loadIfNeeded(); }), HasSubstr("LuxTTS model download failed: "));
    EXPECT_FALSE(store.isLoaded());
}

TEST_F(LuxTtsModelStoreTest, VariantsChooseTheirComputeUnits) {
    using coreml::MLComputeUnits;
    struct Case { std::string variant; std::optional<MLComputeUnits> override; MLComputeUnits models; };
    // The upper-case "ANE" row pins the exact comparison of the variant name, and the last row
    // shows that an override wins over the variant.
    for (const auto& c : std::vector<Case>{{"gpu", {}, MLComputeUnits::cpuAndGPU},
                                           {"ane", {}, MLComputeUnits::cpuAndNeuralEngine},
                                           {"ANE", {}, MLComputeUnits::cpuAndGPU},
                                           {"ane", MLComputeUnits::cpuOnly, MLComputeUnits::cpuOnly}}) {
        LuxTtsModelStore store(models(), c.variant, c.override);
        EXPECT_EQ(store.variantComputeUnits(), c.models) << c.variant;
    }
    LuxTtsModelStore ane(models(), "ane");
    ane.loadIfNeeded();
    EXPECT_EQ(ane.textEncoder()->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    // The vocoder ignores the variant: even with "ane" it runs on CPU and GPU.
    EXPECT_EQ(ane.vocoder(282)->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    EXPECT_THAT(log.messages("LuxTtsModelStore"), Contains("Loaded ane/TextEncoder.mlmodelc"));
    LuxTtsModelStore overridden(models(), "ane", MLComputeUnits::cpuOnly);
    overridden.loadIfNeeded();
    // The override is the one setting that reaches the vocoders as well.
    EXPECT_EQ(overridden.vocoder(282)->configuration().computeUnits, MLComputeUnits::cpuOnly);
}

TEST_F(LuxTtsModelStoreTest, AFailedLoadKeepsNothingAndTheNextTriesEverything) {
    const fs::path decoder = repository() / "gpu" / "FmDecoder.mlmodelc";
    // Just the decoder's program is broken. The file still exists, so the asset check passes, the
    // encoder loads, and the failure comes halfway through the load.
    foundation::writeFileAtomically(decoder / "model.mil", std::string_view("not a program"));
    LuxTtsModelStore store(models(), "gpu");
    EXPECT_THAT(luxTtsFailure([&] { store.loadIfNeeded(); }),
                HasSubstr("LuxTTS model gpu/FmDecoder.mlmodelc failed to load: "));
    EXPECT_FALSE(store.isLoaded());
    EXPECT_EQ(luxTtsFailure([&] { store.textEncoder(); }), "LuxTTS is not initialized. Call initialize() first.");

    mlbundle::writeLuxTtsBundles(repository());
    store.loadIfNeeded();
    const auto loads = log.messages("LuxTtsModelStore");
    // One line comes from the failed load and one from the retry: the encoder that had loaded the
    // first time was not kept.
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "Loaded gpu/TextEncoder.mlmodelc"), 2);
    EXPECT_TRUE(store.isLoaded());

    fs::remove_all(repository() / "vocoder" / "Vocoder282.mlmodelc");
    // Vocoders load on demand, so a file removed after the load is noticed when its bucket is
    // first requested.
    EXPECT_EQ(luxTtsFailure([&] { store.vocoder(282); }), "LuxTTS model file not found: vocoder/Vocoder282.mlmodelc");
    // The removed vocoder has to be back, or the asset check would start a download instead of
    // reaching the tokenizer.
    mlbundle::writeLuxTtsBundles(repository());
    foundation::writeFileAtomically(repository() / "tokens.txt", std::string_view("a\t1\n"));
    // Without this the store would still count as loaded, and loadIfNeeded would return before
    // reading tokens.txt.
    store.unload();
    EXPECT_EQ(luxTtsFailure([&] { store.loadIfNeeded(); }), "LuxTTS tokenizer failure: tokens.txt has no pad token '_'");
    // Both models had loaded before the vocabulary failed, yet none of them is published.
    EXPECT_FALSE(store.isLoaded());
}

}  // namespace
}  // namespace velomir
