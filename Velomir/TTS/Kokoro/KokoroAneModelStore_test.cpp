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
using testhub::errorOf;

class KokoroAneModelStoreTest : public testing::KokoroAneSetTest {};

// Either thread may win the race to own the load. The request counts hold in both cases, because
// the loser waits for the winner's outcome or finds the set already loaded.
TEST_F(KokoroAneModelStoreTest, ConcurrentFirstLoadsShareOneSetOfRequests) {
    KokoroAneModelStore store(models());
    // Without a load there is no folder to look in, so the voice pack fails before anything is
    // fetched.
    EXPECT_EQ(errorOf([&] { store.voicePack("af_heart"); }),
              "KokoroAne model 'voice pack (repo not initialized)' not loaded. Call initialize() first.");
    std::thread other([&] { store.loadIfNeeded(); });
    store.loadIfNeeded();
    other.join();
    EXPECT_TRUE(store.isLoaded());
    // A count of one is the actual proof of sharing; isLoaded() would also be true after two
    // separate loads.
    EXPECT_EQ(requestsFor("/ANE/KokoroTail_v2.mlmodelc/model.mil"), 1u);
    EXPECT_EQ(requestsFor("/af_heart.bin"), 1u);
    EXPECT_THAT(log.messages("KokoroAneModelStore"), Contains("Loaded vocab (68 entries)"));
    EXPECT_THAT(log.messages("KokoroAneModelStore"), Contains("Loaded voice pack 'af_heart'"));

    // Loaded: the pack comes from memory even once its file is gone.
    const auto requests = hub.requests().size();
    // With the file deleted, a pack that still arrives without a new request can only have come
    // from voicePacks_.
    fs::remove(repository() / "af_heart.bin");
    EXPECT_EQ(store.voicePack("af_heart").storage().size(), 130560u);
    store.loadIfNeeded();
    EXPECT_EQ(hub.requests().size(), requests);

    store.unload();
    EXPECT_FALSE(store.isLoaded());
    // After unload() the store answers like one that was never loaded, naming the bundle of the
    // requested stage.
    EXPECT_EQ(errorOf([&] { store.model(KokoroAneStage::noise); }),
              "KokoroAne model 'KokoroNoise_v2.mlmodelc' not loaded. Call initialize() first.");
}

// The first store serves only to put a complete repository on disk, from which the tail is then
// removed.
TEST_F(KokoroAneModelStoreTest, ASetWithoutItsTailLoadsSixModelsAndKeepsNone) {
    KokoroAneModelStore store(models());
    store.loadIfNeeded();
    fs::remove_all(repository() / "KokoroTail_v2.mlmodelc");
    // The injected folder function returns the damaged repository as it is. The default one would
    // run ensureModels first, whose job is to make the required files present.
    KokoroAneModelStore broken(models(), KokoroAneComputeUnits::defaultUnits(), KokoroAneVariant::english,
                               KokoroAneVersion::legacy, [&](KokoroAneVariant, const auto&) { return repository(); });
    EXPECT_EQ(errorOf([&] { broken.loadIfNeeded(); }),
              "KokoroAne model 'KokoroTail_v2.mlmodelc' not loaded. Call initialize() first.");
    EXPECT_FALSE(broken.isLoaded());
    // The vocoder's line shows that loading had got under way before the missing tail stopped it.
    EXPECT_THAT(log.messages("KokoroAneModelStore"), Contains(HasSubstr("  loaded KokoroVocoder.mlmodelc in ")));
    // Albert's bundle is on disk, yet it isn't available: stages are published together or not at
    // all.
    EXPECT_EQ(errorOf([&] { broken.model(KokoroAneStage::albert); }),
              "KokoroAne model 'KokoroAlbert.mlmodelc' not loaded. Call initialize() first.");
}

// The boundary lies at major version 27: 26.4.1 still gives the GPU tail, while 27.0.0 gives the
// CPU tail. The default preset follows the same rule.
TEST(KokoroAneComputeUnitsTest, DefaultFollowsTheSystemsMajorVersion) {
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), KokoroAneComputeUnits::aneTailGpu());
    setOperatingSystemVersionReader([] { return std::optional<OperatingSystemVersion>({27, 0, 0}); });
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), KokoroAneComputeUnits::aneTailCpu());
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::defaultPreset), KokoroAneComputeUnits::aneTailCpu());
    setOperatingSystemVersionReader([] { return std::optional<OperatingSystemVersion>({26, 4, 1}); });
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), KokoroAneComputeUnits::aneTailGpu());
    // The reader is shared by the whole process, so it is reset here; otherwise the faked 26.4.1
    // would carry over into later tests.
    setOperatingSystemVersionReader({});
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::cpuOnly).tail, coreml::MLComputeUnits::cpuOnly);
}

}  // namespace
}  // namespace velomir

namespace velomir {
namespace {

// Fixture for stores of version v3. Its tests replace the system version reader, so the clean-up
// belongs here and not at the end of each test.
class KokoroAneV3ModelStoreTest : public testing::KokoroAneV3SetTest {
protected:
    // Runs even when a fatal assertion ends the test body early, so a faked version can't leak
    // into the next test.
    void TearDown() override {
        setOperatingSystemVersionReader({});
        testing::KokoroAneV3SetTest::TearDown();
    }
    // The default for units is evaluated at each call, so it follows whatever version reader is
    // installed at that moment.
    KokoroAneModelStore store(KokoroAneComputeUnits units = KokoroAneComputeUnits::defaultUnits(),
                              KokoroAneVariant variant = KokoroAneVariant::english) {
        // Returned as a temporary and built directly in the caller's variable. The store holds a
        // mutex and can't be moved, so naming it in a local first wouldn't compile.
        return KokoroAneModelStore(models(), units, variant, KokoroAneVersion::v3);
    }
};

// Each store breaks one rule more than the checks before it allow, which exposes their order:
// system, then variant, then compute units.
TEST_F(KokoroAneV3ModelStoreTest, TheSystemTheVariantAndTheRoutingAreCheckedBeforeAnyRequest) {
    auto cpuOnly = store(KokoroAneComputeUnits::cpuOnly());
    EXPECT_EQ(errorOf([&] { cpuOnly.loadIfNeeded(); }),
              "KokoroAne input processing failed: ANE-v3 uses its validated hybrid ANE/GPU routing; use default compute "
              "units");
    auto spanish = store(KokoroAneComputeUnits::defaultUnits(), KokoroAneVariant::spanish);
    EXPECT_EQ(errorOf([&] { spanish.loadIfNeeded(); }),
              "KokoroAne input processing failed: ANE-v3 currently supports English, Japanese and Mandarin");
    // The same Spanish store now reports the system and not the variant, so the system is checked
    // first. That a second call reports a new error also shows that a failed load isn't
    // remembered.
    setOperatingSystemVersionReader([] { return std::optional<OperatingSystemVersion>({14, 6, 0}); });
    EXPECT_EQ(errorOf([&] { spanish.loadIfNeeded(); }),
              "KokoroAne input processing failed: ANE-v3 requires system version 15 or newer");
    // Covers all three refused loads above: none of them reached the hub.
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_FALSE(cpuOnly.isLoaded());

    // A store of the legacy version never gets a v3 pipeline, so synthesizeV3 refuses before
    // looking at the ids or the style.
    KokoroAneModelStore legacy(models());
    EXPECT_EQ(errorOf([&] { legacy.synthesizeV3({0, 1, 0}, std::vector<float>(128), std::vector<float>(128), 1); }),
              "KokoroAne model 'ANE-v3' not loaded. Call initialize() first.");
}

TEST_F(KokoroAneV3ModelStoreTest, AV3StoreLoadsTheVerifiedSetAndSynthesizesThroughThePipeline) {
    // On a system of major version 27 the default routing differs from aneTailGpu; both pass.
    setOperatingSystemVersionReader([] { return std::optional<OperatingSystemVersion>({27, 0, 0}); });
    // Chosen to differ from the default on this faked system, where defaultUnits() is
    // aneTailCpu(); the load must accept it all the same.
    auto loaded = store(KokoroAneComputeUnits::aneTailGpu());
    loaded.loadIfNeeded();
    EXPECT_TRUE(loaded.isLoaded());
    EXPECT_EQ(loaded.repoDirectory(), assets());
    EXPECT_EQ(loaded.vocabulary().map.size(), 68u);
    // Not the voice that the load brings in, so this goes through the fetching branch of
    // voicePack(), with exactly one request.
    const auto pack = loaded.voicePack("am_adam");
    EXPECT_EQ(hub.requests("/Tessolin/kokoro-82m-coreml/resolve/006395f65025af251858b1ab0a7178a6a1e73f9f/voices/am_adam.json")
                  .size(),
              1u);
    const auto style = pack.style(3);
    // Four ids, the zeros at both ends included, give encoderTokens 4. The 7 acoustic frames yield
    // 4200 samples, 600 for each frame, or 0.175 seconds at 24000 Hz.
    const auto result = loaded.synthesizeV3({0, 5, 7, 0}, style.styleS, style.styleTimbre, 1.0f);
    EXPECT_EQ(result.sampleRate, 24000);
    EXPECT_EQ(result.acousticFrames, 7);
    EXPECT_EQ(result.samples.size(), 4200u);
    EXPECT_EQ(result.encoderTokens, 4);
    EXPECT_TRUE(result.usedFastVocoder);
    EXPECT_GT(result.timings.decoder, 0);
    // The result reports time twice: modelTimings keeps the pipeline's own key with its number,
    // while timings.decoder holds the sum for the stage.
    EXPECT_TRUE(result.modelTimings.contains("Decoder_120"));
    loaded.unload();
    EXPECT_FALSE(loaded.isLoaded());
}

// Keys are grouped by the name before the underscore, and a key without a number counts as well:
// Albert 0.1 and Albert_1 0.2 add up to 0.3, Decoder_1 0.25 and Decoder_2 0.05 also to 0.3.
TEST(KokoroAneStageTimingsTest, V3TimingsAddUpByStage) {
    const auto timings = KokoroAneStageTimings::fromV3(
        {{"Albert", 0.1}, {"Albert_1", 0.2}, {"Decoder_1", 0.25}, {"Decoder_2", 0.05}, {"Tail", 0.05}});
    // The literal is the double that 0.1 + 0.2 produces, which is not the one nearest to 0.3.
    EXPECT_DOUBLE_EQ(timings.albert, 0.30000000000000004);
    EXPECT_DOUBLE_EQ(timings.decoder, 0.3);
    EXPECT_DOUBLE_EQ(timings.tail, 0.05);
    // Stages without a key in the input stay at zero, so nothing was booked under a wrong stage.
    EXPECT_EQ(timings.postAlbert + timings.alignment + timings.prosody + timings.noise + timings.vocoder +
                  timings.nativeSource + timings.generator,
              0);
}

}  // namespace
}  // namespace velomir
