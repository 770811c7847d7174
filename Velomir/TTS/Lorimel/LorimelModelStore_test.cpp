// The Lorimel store over the generated set: downloaded once per variant and found in the cache
// after, GPU placement refused before any folder or request, and failed loads that keep the
// cache and download nothing again.
#include "Velomir/TTS/Lorimel/LorimelModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/Lorimel/testdata/LorimelTestSet.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;
using ::testing::Contains;
using ::testing::HasSubstr;
using testhub::errorOf;


class LorimelModelStoreTest : public testing::LorimelSetTest {};

TEST_F(LorimelModelStoreTest, DownloadsEachVariantOnceThenLoadsFromTheCache) {
    LorimelModelStore store(LorimelVariant::int8, models(), MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(errorOf([&] { store.models(); }), testing::kLorimelNotInitialized);
    EXPECT_EQ(errorOf([&] { store.vocabulary(); }), testing::kLorimelNotInitialized);
    store.loadIfNeeded();
    const auto lines = log.messages("LorimelModelStore");
    EXPECT_THAT(lines, Contains("Downloading Lorimel int8 CoreML models from HuggingFace…"));
    EXPECT_THAT(lines, Contains("Lorimel int8 loaded from " + repository().string() + " (cpuAndNeuralEngine)"));
    EXPECT_FALSE(fs::exists(repository(Repo::lorimelFp32)));
    EXPECT_EQ(store.models().text->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(store.vocabulary().map.at("a"), 16);

    const auto requests = allRequests();
    store.loadIfNeeded();
    EXPECT_EQ(log.messages("LorimelModelStore").size(), lines.size());
    LorimelModelStore again(LorimelVariant::int8, models(), MLComputeUnits::cpuOnly);
    again.loadIfNeeded();
    again.cleanup();
    EXPECT_FALSE(again.isLoaded());
    EXPECT_EQ(errorOf([&] { again.models(); }), testing::kLorimelNotInitialized);
    again.loadIfNeeded();
    EXPECT_TRUE(again.isLoaded());
    EXPECT_EQ(allRequests(), requests);
    EXPECT_THAT(log.messages("LorimelModelStore"), Contains("Lorimel int8 loaded from " + repository().string() + " (cpuOnly)"));

    // Without a folder: the synthesis cache, and the other variant fetched on its own.
    LorimelModelStore cached(LorimelVariant::fp32, std::nullopt, MLComputeUnits::cpuOnly);
    cached.loadIfNeeded();
    EXPECT_TRUE(fs::exists(folder.path() / "home/.cache/velomir/Models/lorimel-8m-coreml/fp32/LorimelAcoustic.mlmodelc"));
    EXPECT_THAT(log.messages("LorimelModelStore"), Contains("Downloading Lorimel fp32 CoreML models from HuggingFace…"));
}

TEST_F(LorimelModelStoreTest, GpuPlacementIsRefusedBeforeAnyFolderOrRequest) {
    for (const auto units : {MLComputeUnits::cpuAndGPU, MLComputeUnits::all}) {
        for (const auto& directory : {std::optional<fs::path>(models()), std::optional<fs::path>()}) {
            LorimelModelStore store(LorimelVariant::int8, directory, units);
            EXPECT_EQ(errorOf([&] { store.loadIfNeeded(); }),
                      "Lorimel does not support compute units " + coreml::computeUnitsName(units) +
                          ": the LSTMs abort on the GPU. Use .cpuOnly or .cpuAndNeuralEngine.");
        }
    }
    EXPECT_FALSE(fs::exists(models()));
    EXPECT_FALSE(fs::exists(folder.path() / "home/.cache"));
    EXPECT_EQ(allRequests(), 0u);
}

TEST_F(LorimelModelStoreTest, FailedLoadsKeepTheCacheAndDownloadNothingAgain) {
    // Nothing served: the hub's error, named.
    fs::remove_all(servedVariant(Repo::lorimelInt8));
    LorimelModelStore store(LorimelVariant::int8, models(), MLComputeUnits::cpuOnly);
    EXPECT_THAT(errorOf([&] { store.loadIfNeeded(); }), HasSubstr("Lorimel model download failed: "));

    // An unreadable vocab.json passes the presence check and is reported; the models stay loaded.
    mlbundle::writeLorimelBundles(servedVariant(Repo::lorimelInt8));
    store.loadIfNeeded();
    store.cleanup();
    foundation::writeFileAtomically(repository() / "vocab.json", std::string_view("[]"));
    auto requests = allRequests();
    EXPECT_EQ(errorOf([&] { store.loadIfNeeded(); }),
              "Lorimel model file not found: vocab.json: KokoroAne vocab.json at " +
                  (repository() / "vocab.json").string() + " is malformed: expected top-level JSON object");
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(errorOf([&] { store.vocabulary(); }), testing::kLorimelNotInitialized);
    EXPECT_EQ(allRequests(), requests);
    // A missing one is fetched again with the repository.
    fs::remove(repository() / "vocab.json");
    store.loadIfNeeded();
    EXPECT_EQ(store.vocabulary().map.at("a"), 16);
    EXPECT_GT(allRequests(), requests);

    // A text model that is no bundle passes the presence check and fails to load; the cache
    // stays as it is and nothing is fetched.
    mlbundle::writeKokoroVocabulary(repository() / "vocab.json");
    const fs::path text = repository() / "LorimelText.mlmodelc";
    fs::remove_all(text);
    fs::create_directories(text);
    requests = allRequests();
    LorimelModelStore broken(LorimelVariant::int8, models(), MLComputeUnits::cpuOnly);
    EXPECT_THAT(errorOf([&] { broken.loadIfNeeded(); }),
                HasSubstr("Lorimel model LorimelText.mlmodelc failed to load: "));
    EXPECT_FALSE(broken.isLoaded());
    EXPECT_TRUE(fs::exists(text));
    EXPECT_EQ(allRequests(), requests);
}

}  // namespace
}  // namespace velomir
