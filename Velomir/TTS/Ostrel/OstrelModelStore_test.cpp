// The Ostrel store: downloaded once from the test hub into the base folder and found in the
// cache after, the buckets chosen and loaded on first use, missing and unloadable bundles, and
// unloading.
#include "Velomir/TTS/Ostrel/OstrelModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/TTS/Ostrel/testdata/OstrelTestSet.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using coreml::MLComputeUnits;
using testing::ostrelFailure;

// Adds a counter of exact log lines to the shared Ostrel fixture, so the tests below can prove
// that a load or a download happened once, where Contains only proves that it happened at all.
class OstrelModelStoreTest : public testing::OstrelSetTest {
protected:
    std::size_t count(const std::string& category, const std::string& line) const {
        // Only a line equal to the whole text counts, so the callers spell out the full message,
        // folder path included.
        const auto lines = log.messages(category);
        return std::size_t(std::count(lines.begin(), lines.end(), line));
    }
};

// Needs no store and no files, as bucketFrames is static and works on the number alone.
TEST(OstrelModelStoreBucketsTest, TheSmallestBucketThatHoldsTheFrames) {
    // Both sides of a boundary are tried: 256 still fits its own bucket while 257 moves up to 384,
    // and 1025 goes straight to 2048 because no bucket lies between 1024 and 2048.
    for (const auto& [frames, bucket] : std::vector<std::pair<long long, int>>{
             {1, 256}, {256, 256}, {257, 384}, {300, 384}, {640, 640}, {1024, 1024}, {1025, 2048}, {2048, 2048}})
        EXPECT_EQ(OstrelModelStore::bucketFrames(frames), bucket) << frames;
    EXPECT_EQ(ostrelFailure([] { OstrelModelStore::bucketFrames(2049); }),
              "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk.");
}

// Follows one folder through download, bucket loads, a second store and an unload. The steps build
// on each other: the second store finds its files only because the first one fetched them.
TEST_F(OstrelModelStoreTest, DownloadsTheRepositoryOnceIntoTheBaseFolder) {
    const fs::path base = folder.path() / "base";
    const fs::path repository = base / "ostrel-v2-coreml" / "nano";
    OstrelModelStore store(OstrelVariant::nano, base, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(ostrelFailure([&] { store.encoder(); }), "Ostrel backend is not initialized; call initialize() first.");
    // 100 frames would fit a bucket, so the error can only come from the folder not being recorded
    // yet.
    EXPECT_EQ(ostrelFailure([&] { store.bucketModel(100); }), "Ostrel backend is not initialized; call initialize() first.");
    store.loadIfNeeded();
    EXPECT_THAT(log.messages("OstrelResourceDownloader"), Contains("Downloading Ostrel nano CoreML models from HuggingFace\u2026"));
    EXPECT_THAT(log.messages("OstrelModelStore"), Contains("Ostrel nano encoder loaded from " + repository.string()));
    EXPECT_EQ(store.encoder()->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    for (const auto& name : ModelNames::Ostrel::requiredModels()) EXPECT_TRUE(fs::exists(repository / name)) << name;
    // Only the store's own variant is fetched; the other variant's folder does not appear.
    EXPECT_FALSE(fs::exists(base / "ostrel-v2-coreml" / "micro"));

    // Buckets on first use, each loaded once.
    const auto bucket = store.bucketModel(300);
    EXPECT_EQ(bucket.frames, 384);
    // 257 and 300 both round up to 384, so the second call must return the very same model object,
    // and the log line below must stand there once.
    EXPECT_EQ(store.bucketModel(257).model, bucket.model);
    EXPECT_EQ(count("OstrelModelStore", "Ostrel nano synthesizer bucket f384 loaded"), 1u);
    EXPECT_EQ(store.bucketModel(1025).frames, 2048);
    // A loaded store refuses an oversized total with the same text as the static bucketFrames.
    EXPECT_EQ(ostrelFailure([&] { store.bucketModel(2049); }),
              "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk.");

    // Loaded: nothing more is checked; a new store finds every file and downloads nothing.
    const auto requests = fileRequests();
    // The encoder is already loaded, so this call ends early and writes no "found in cache" line;
    // the count of 1 below therefore belongs to the second store alone.
    store.loadIfNeeded();
    OstrelModelStore again(OstrelVariant::nano, base, MLComputeUnits::all);
    again.loadIfNeeded();
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_EQ(count("OstrelResourceDownloader", "Ostrel nano models found in cache at " + repository.string()), 1u);

    // Unloaded: the folder is kept, so buckets load again while the encoder waits for a load.
    again.unload();
    // Unloading makes encoder() fail again, although the files are still on disk and the folder is
    // still known.
    EXPECT_EQ(ostrelFailure([&] { again.encoder(); }), "Ostrel backend is not initialized; call initialize() first.");
    EXPECT_EQ(again.bucketModel(10).frames, 256);
    // With the encoder dropped, loadIfNeeded runs the presence check again, which raises the cache
    // line's count from 1 to 2 while the request count stays put.
    again.loadIfNeeded();
    EXPECT_EQ(count("OstrelResourceDownloader", "Ostrel nano models found in cache at " + repository.string()), 2u);
    EXPECT_EQ(fileRequests(), requests);
}

// Covers what the presence check does not see: bundles that exist but cannot load, and a bundle
// that disappears after the check.
TEST_F(OstrelModelStoreTest, PresentNamesAreTrustedAndUnloadableBundlesReported) {
    // Nine empty folders count as the repository: no download, and the encoder fails to load.
    const fs::path base = folder.path() / "empty";
    const fs::path repository = base / "ostrel-v2-coreml" / "micro";
    for (const auto& name : ModelNames::Ostrel::requiredModels()) fs::create_directories(repository / name);
    OstrelModelStore store(OstrelVariant::micro, base, MLComputeUnits::all);
    EXPECT_THAT(ostrelFailure([&] { store.loadIfNeeded(); }), ::testing::StartsWith("Ostrel model encoder.mlmodelc failed to load: "));
    EXPECT_THAT(log.messages("OstrelResourceDownloader"), Contains("Ostrel micro models found in cache at " + repository.string()));
    // The failed load must not start a download either, since every required name was present.
    EXPECT_EQ(fileRequests(), 0u);
    EXPECT_TRUE(fs::exists(repository / "encoder.mlmodelc"));  // nothing deleted
    // A failed load leaves no encoder behind, so the store still counts as not initialized here.
    EXPECT_EQ(ostrelFailure([&] { store.encoder(); }), "Ostrel backend is not initialized; call initialize() first.");
    // The folder stays recorded: a bucket loads (and fails) from it.
    EXPECT_THAT(ostrelFailure([&] { store.bucketModel(300); }),
                ::testing::StartsWith("Ostrel model synthesizer_f384.mlmodelc failed to load: "));

    // A bucket removed after the presence check.
    const fs::path models = localModels();
    OstrelModelStore local(OstrelVariant::micro, models, MLComputeUnits::all);
    // Must come before the removal: with the bundle already gone, the presence check would start a
    // download instead of recording the folder.
    local.loadIfNeeded();
    fs::remove_all(models / "ostrel-v2-coreml" / "micro" / "synthesizer_f384.mlmodelc");
    // bucketModel reports the missing bundle and does not go back to the downloader; 300 frames
    // need f384, the one removed.
    EXPECT_EQ(ostrelFailure([&] { local.bucketModel(300); }), "Ostrel model file not found: synthesizer_f384.mlmodelc");
    // One lost bucket does not affect the others.
    EXPECT_EQ(local.bucketModel(256).frames, 256);
}

// First repairs an incomplete folder from the test hub, then takes the hub's copy away to see the
// download error.
TEST_F(OstrelModelStoreTest, OneMissingNameFetchesTheWholeRepositoryAndAFailedFetchSaysWhy) {
    const fs::path models = localModels();
    const fs::path repository = models / "ostrel-v2-coreml" / "micro";
    // One absent bundle out of nine is enough to make the check fail, even though the encoder is
    // there.
    fs::remove_all(repository / "synthesizer_f896.mlmodelc");
    OstrelModelStore store(OstrelVariant::micro, models, MLComputeUnits::all);
    store.loadIfNeeded();
    EXPECT_EQ(count("OstrelResourceDownloader", "Downloading Ostrel micro CoreML models from HuggingFace\u2026"), 1u);
    EXPECT_TRUE(fs::exists(repository / "synthesizer_f896.mlmodelc"));

    // Removed only now, because the download above needed it.
    fs::remove_all(folder.path() / "hub" / "Tessolin" / "ostrel-v2-coreml");
    // A fresh base folder holds no bundles, so this store has to ask the hub and cannot be served
    // from disk.
    OstrelModelStore unreachable(OstrelVariant::nano, folder.path() / "elsewhere", MLComputeUnits::all);
    EXPECT_THAT(ostrelFailure([&] { unreachable.loadIfNeeded(); }), HasSubstr("Ostrel model download failed: "));
}

}  // namespace
}  // namespace velomir
