// Stale Kokoro stage bundles (no flexible-shape attribute) replaced from the test hub, put back
// when the download fails, and a backup left by an interrupted run resolved first.
#include "Velomir/TTS/Kokoro/KokoroAneModelCacheMigration.hpp"

#include "Velomir/TTS/Kokoro/KokoroAneResourceDownloader.hpp"
#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using testhub::errorOf;
using Coordinator = KokoroAneModelCacheMigrationCoordinator;

// Each test starts from a generated repository and runs the real migration against the test hub,
// so that outcomes can be read from three places: the files in the cache, the coordinator's log
// and the hub's request list.
class KokoroAneModelCacheMigrationTest : public testing::KokoroAneSetTest {
protected:
    // The cache with every required file, the vocoder and albert as exported before the attribute.
    void cacheWithStaleBundles() {
        // The full download comes first, so that the only thing wrong with the cache is the two
        // bundles swapped in below. It also means the hub has already served every file once,
        // which is why tests compare request counts with a baseline.
        KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::english, models());
        testhub::TemporaryFolder old;
        mlbundle::writeKokoroStageBundles(old.path(), {.legacyStages = {"albert", "vocoder"}});
        for (const char* name : {"KokoroAlbert.mlmodelc", "KokoroVocoder.mlmodelc"}) {
            // The current bundle has to go before the copy: fs::copy without an overwrite option
            // reports an error on files that already exist.
            fs::remove_all(repository() / name);
            fs::copy(old.path() / name, repository() / name, fs::copy_options::recursive);
        }
    }
    // Looks only at the top level of the repository, where backupPath() places the moved bundles.
    // Iteration order is unspecified, so callers may test for emptiness but not for a sequence.
    std::vector<std::string> backups() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(repository()))
            if (entry.path().string().ends_with(".pre-flexible-shape-migration")) names.push_back(entry.path().filename());
        return names;
    }
    // A new coordinator per call carries nothing over from an earlier run, so a second migrate()
    // has to judge the cache by what is on disk.
    void migrate() { Coordinator().migrateIfNeeded(Repo::kokoroAne, models(), repository()); }
};

TEST_F(KokoroAneModelCacheMigrationTest, StaleBundlesAreFetchedAgainAndTheirBackupsRemoved) {
    cacheWithStaleBundles();
    EXPECT_TRUE(Coordinator::lacksFlexibleShapeMetadata("KokoroVocoder.mlmodelc", repository()));
    EXPECT_FALSE(Coordinator::lacksFlexibleShapeMetadata("KokoroTail_v2.mlmodelc", repository()));
    // A bundle that doesn't exist is not reported as stale, so the migration has nothing to move
    // aside for it.
    EXPECT_FALSE(Coordinator::lacksFlexibleShapeMetadata("KokoroMissing.mlmodelc", repository()));
    const auto before = requestsFor("/ANE/KokoroVocoder.mlmodelc/model.mil");
    migrate();
    // ElementsAre fixes the whole log: one line naming both bundles in ascending order and one for
    // completion, with no recovery line, since no backup existed beforehand.
    EXPECT_THAT(log.messages("KokoroAneModelCacheMigration"),
                ElementsAre("Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: "
                            "KokoroAlbert.mlmodelc, KokoroVocoder.mlmodelc",
                            "Kokoro ANE flexible-shape cache migration completed"));
    // One request more than the baseline shows that the vocoder was fetched again exactly once.
    EXPECT_EQ(requestsFor("/ANE/KokoroVocoder.mlmodelc/model.mil"), before + 1);
    EXPECT_FALSE(Coordinator::lacksFlexibleShapeMetadata("KokoroAlbert.mlmodelc", repository()));
    EXPECT_TRUE(backups().empty());
    // Current bundles: nothing logged, nothing fetched.
    const auto requests = hub.requests().size();
    migrate();
    EXPECT_EQ(hub.requests().size(), requests);
    EXPECT_EQ(log.messages("KokoroAneModelCacheMigration").size(), 2u);
}

TEST_F(KokoroAneModelCacheMigrationTest, AFailedDownloadPutsBothBundlesBack) {
    cacheWithStaleBundles();
    // The bytes are taken before the run, because the check for existence alone couldn't tell a
    // restored bundle from a freshly downloaded one.
    const auto oldAlbert = foundation::readFileBytes(repository() / "KokoroAlbert.mlmodelc" / "model.mil");
    // Only a vocoder file is made to fail, yet albert has to come back as well: the two bundles
    // are restored as a unit.
    hub.script("/Tessolin/kokoro-82m-coreml/resolve/main/ANE/KokoroVocoder.mlmodelc/model.mil",
               std::vector<testhub::Fault>(20, testhub::Fault::withStatus(500)));
    EXPECT_NE(errorOf([&] { migrate(); }), "no error");
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(foundation::readFileBytes(repository() / "KokoroAlbert.mlmodelc" / "model.mil"), oldAlbert);
    EXPECT_TRUE(Coordinator::lacksFlexibleShapeMetadata("KokoroVocoder.mlmodelc", repository()));
}

// Covers both states a cut-off run can leave. The copy gives the tail a bundle and a backup, while
// the rename leaves noise with a backup alone.
TEST_F(KokoroAneModelCacheMigrationTest, AnInterruptedRunIsResolvedBeforeAnythingElse) {
    KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::english, models());
    // A finished bundle with its backup still there, and a backup whose bundle is gone.
    fs::copy(repository() / "KokoroTail_v2.mlmodelc", Coordinator::backupPath("KokoroTail_v2.mlmodelc", repository()),
             fs::copy_options::recursive);
    fs::rename(repository() / "KokoroNoise_v2.mlmodelc", Coordinator::backupPath("KokoroNoise_v2.mlmodelc", repository()));
    const auto requests = hub.requests().size();
    migrate();
    EXPECT_TRUE(backups().empty());
    EXPECT_TRUE(fs::exists(repository() / "KokoroNoise_v2.mlmodelc" / "model.mil"));
    // Only noise is logged, because its backup was moved back into place. The tail already had its
    // bundle, so its leftover backup disappears without a message.
    EXPECT_THAT(log.messages("KokoroAneModelCacheMigration"),
                ElementsAre("Recovered interrupted Kokoro ANE cache migration for KokoroNoise_v2.mlmodelc"));
    // Recovery works from the disk alone, and since the resolved bundles are current, no download
    // follows it.
    EXPECT_EQ(hub.requests().size(), requests);
}

}  // namespace
}  // namespace velomir
