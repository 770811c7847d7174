// The Kokoro store over the generated repository: one load shared by concurrent callers, a set
// without its tail, and voice packs before and after a load.
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"

#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"

#include <gmock/gmock.h>

#include <thread>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::kokoroFailure;

class KokoroAneModelStoreTest : public testing::KokoroAneSetTest {};

TEST_F(KokoroAneModelStoreTest, ConcurrentFirstLoadsShareOneSetOfRequests) {
    KokoroAneModelStore store(models());
    EXPECT_EQ(kokoroFailure([&] { store.voicePack("af_heart"); }),
              "KokoroAne model 'voice pack (repo not initialized)' not loaded. Call initialize() first.");
    std::thread other([&] { store.loadIfNeeded(); });
    store.loadIfNeeded();
    other.join();
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(requestsFor("/ANE/KokoroTail_v2.mlmodelc/model.mil"), 1u);
    EXPECT_EQ(requestsFor("/af_heart.bin"), 1u);
    EXPECT_THAT(log.messages("KokoroAneModelStore"), Contains("Loaded vocab (68 entries)"));
    EXPECT_THAT(log.messages("KokoroAneModelStore"), Contains("Loaded voice pack 'af_heart'"));

    // Loaded: the pack comes from memory even once its file is gone.
    const auto requests = hub.requests().size();
    fs::remove(repository() / "af_heart.bin");
    EXPECT_EQ(store.voicePack("af_heart").storage().size(), 130560u);
    store.loadIfNeeded();
    EXPECT_EQ(hub.requests().size(), requests);

    store.unload();
    EXPECT_FALSE(store.isLoaded());
    EXPECT_EQ(kokoroFailure([&] { store.model(KokoroAneStage::noise); }),
              "KokoroAne model 'KokoroNoise_v2.mlmodelc' not loaded. Call initialize() first.");
}

TEST_F(KokoroAneModelStoreTest, ASetWithoutItsTailLoadsSixModelsAndKeepsNone) {
    KokoroAneModelStore store(models());
    store.loadIfNeeded();
    fs::remove_all(repository() / "KokoroTail_v2.mlmodelc");
    KokoroAneModelStore broken(models(), KokoroAneComputeUnits::defaultUnits(), KokoroAneVariant::english,
                               [&](KokoroAneVariant, const auto&) { return repository(); });
    EXPECT_EQ(kokoroFailure([&] { broken.loadIfNeeded(); }),
              "KokoroAne model 'KokoroTail_v2.mlmodelc' not loaded. Call initialize() first.");
    EXPECT_FALSE(broken.isLoaded());
    EXPECT_THAT(log.messages("KokoroAneModelStore"), Contains(HasSubstr("  loaded KokoroVocoder.mlmodelc in ")));
    EXPECT_EQ(kokoroFailure([&] { broken.model(KokoroAneStage::albert); }),
              "KokoroAne model 'KokoroAlbert.mlmodelc' not loaded. Call initialize() first.");
}

TEST(KokoroAneComputeUnitsTest, DefaultFollowsTheSystemsMajorVersion) {
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), KokoroAneComputeUnits::aneTailGpu());
    setOperatingSystemVersionReader([] { return std::optional<OperatingSystemVersion>({27, 0, 0}); });
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), KokoroAneComputeUnits::aneTailCpu());
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::defaultPreset), KokoroAneComputeUnits::aneTailCpu());
    setOperatingSystemVersionReader([] { return std::optional<OperatingSystemVersion>({26, 4, 1}); });
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), KokoroAneComputeUnits::aneTailGpu());
    setOperatingSystemVersionReader({});
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::cpuOnly).tail, coreml::MLComputeUnits::cpuOnly);
}

}  // namespace
}  // namespace velomir
