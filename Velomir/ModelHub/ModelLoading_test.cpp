/*
 * Exercises loading with recovery against a repository that the fixture serves and whose file
 * requests it counts. A first load fills the cache; a test then damages, removes or keeps files,
 * or makes the load step throw, and loads again. The outcome is read from the result or exception,
 * the request count, the files left in the cache and the "DownloadUtils" log lines. Request counts
 * are compared with a snapshot taken after the first load, because that load has already made
 * requests of its own.
 */
#include "Velomir/ModelHub/ModelLoading.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Velomir/ModelHub/DamagedModel.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kBundle = testing::kVadBundle;

class ModelLoadingTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        serveBundle(Repo::vad, kBundle);
    }
    // The handler captures `this`, so a request must not be used after the fixture is gone.
    ModelHub::LoadRequest request() const {
        ModelHub::LoadRequest r;
        r.repo = Repo::vad;
        r.directory = modelsFolder();
        r.progressHandler = [this](const DownloadProgress& p) { progress.push_back(p); };
        return r;
    }
    // With an empty cache this downloads; with a full one it only loads. The tests use it both to
    // fill the cache and as the step under test.
    ModelHub::LoadedModels loadModels() {
        return ModelHub::loadModelsWithRecovery(request(), {kBundle}, coreml::MLComputeUnits::cpuOnly);
    }
    fs::path manifest() const { return cached(Repo::vad, std::string(kBundle) + "/testmodel.json"); }
    void damageCachedBundle() {
        loadModels();
        // The file stays present but is no longer valid JSON, so the check for missing files
        // passes and the failure arises in the load itself.
        foundation::writeFileAtomically(manifest(), std::string_view("{ damaged"));
        // Taken after the filling download, so a higher count later can only come from a second
        // download.
        requestsBefore = fileRequests();
    }
    // Mutable because request() is const, yet its handler appends here.
    mutable std::vector<DownloadProgress> progress;
    size_t requestsBefore = 0;
};

TEST_F(ModelLoadingTest, ACachedRepositoryLoadsWithoutDownloadAndReportsEachModel) {
    loadModels();
    // Drops the events of the filling download, so that only the cached load is compared below.
    progress.clear();
    auto models = loadModels();
    ASSERT_EQ(models.count(kBundle), 1u);
    EXPECT_NE(models.at(kBundle), nullptr);
    // The download half is reported as done at 0.5 with no files to fetch; the single model is
    // then announced at 0.5, and 1.0 with an empty name ends the run.
    EXPECT_THAT(progress, ElementsAre(DownloadProgress{0.5, DownloadPhase::downloading(0, 0)},
                                      DownloadProgress{0.5, DownloadPhase::compiling(kBundle)},
                                      DownloadProgress{1.0, DownloadPhase::compiling("")}));
    EXPECT_THAT(log.messages("DownloadUtils"), Contains("Found silero-vad locally, no download needed"));
}

// One call covers the whole recovery: the first load throws, the folder is deleted and fetched
// again, and the second load supplies the result.
TEST_F(ModelLoadingTest, ADamagedBundleIsDeletedDownloadedAgainAndLoads) {
    damageCachedBundle();
    auto models = loadModels();
    EXPECT_EQ(models.count(kBundle), 1u);
    EXPECT_GT(fileRequests(), requestsBefore);
    auto lines = log.messages("DownloadUtils");
    EXPECT_THAT(lines, Contains(::testing::StartsWith("First load failed: ")));
    EXPECT_THAT(lines, Contains("Deleting cache and re-downloading\u2026"));
    EXPECT_THAT(lines, Contains(HasSubstr("Successfully deleted corrupted cache at ")));
}

TEST_F(ModelLoadingTest, OfflineModeNeverDownloadsAgain) {
    damageCachedBundle();
    // Switched on only after the cache was filled, since offline the files could not have been
    // fetched.
    ModelHub::setOfflineMode(true);
    try {
        loadModels();
        ADD_FAILURE() << "loaded a damaged bundle";
    } catch (const DamagedModelError& error) {
        EXPECT_EQ(error.folder(), modelsFolder() / folderName(Repo::vad));
        // Offline the files could not be replaced, so the damaged copy stays on disk and the
        // message leaves its deletion to the user.
        EXPECT_FALSE(error.removed());
        EXPECT_THAT(error.what(), HasSubstr("; delete that folder so that it is downloaded again"));
        // The error carries the original load failure as an exception pointer; rethrowing it is
        // the way to check its type.
        EXPECT_THROW(std::rethrow_exception(error.loadFailure()), coreml::MLModelError);
    }
    EXPECT_EQ(fileRequests(), requestsBefore);
    EXPECT_TRUE(fs::exists(manifest()));
    EXPECT_THAT(log.messages("DownloadUtils"),
                Contains(::testing::StartsWith("Offline mode: load failed and re-download blocked. ")));

    // With the folder gone, the cache check fails before any load runs, so the error is now a
    // DownloadError naming the bundle and not a DamagedModelError.
    fs::remove_all(cached(Repo::vad));
    try {
        loadModels();
        ADD_FAILURE() << "loaded a missing repository offline";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Case::modelMissing);
        EXPECT_THAT(error.missing(), ElementsAre(kBundle));
    }
    EXPECT_EQ(fileRequests(), requestsBefore);
}

// A load step failing with `error` once must keep the cache and pass the error up.
TEST_F(ModelLoadingTest, FailuresThatAreNotDamageKeepTheCache) {
    loadModels();
    const size_t before = fileRequests();
    struct Row {
        const char* name;
        std::exception_ptr error;
        const char* line;
    };
    auto urlError = [](long code) {
        return std::make_exception_ptr(foundation::Error(foundation::kURLErrorDomain, code, "url"));
    };
    // Each row pairs an error with the start of the log line it must produce. Both forms of
    // cancellation, the foundation type and the URL error code, share one line.
    for (const Row& row : {
             Row{"cancelled", std::make_exception_ptr(foundation::CancellationError()),
                 "Load cancelled; preserving model cache. "},
             Row{"cancelled request", urlError(foundation::URLErrorCode::cancelled),
                 "Load cancelled; preserving model cache. "},
             Row{"timed out", urlError(foundation::URLErrorCode::timedOut),
                 "Load failed with transient network error; preserving model cache for resume. "},
             Row{"cannot run here",
                 std::make_exception_ptr(coreml::MLModelError(coreml::MLModelError::Code::unsupported, "op")),
                 "Load failed because this machine cannot run the model; preserving model cache. "},
         }) {
        int calls = 0;
        try {
            // The explicit int is needed: a lambda that only throws would deduce void, and
            // loadWithRecovery cannot hold an optional of void.
            ModelHub::loadWithRecovery(request(), {kBundle}, [&]() -> int {
                ++calls;
                std::rethrow_exception(row.error);
            });
            ADD_FAILURE() << row.name << " was swallowed";
        } catch (...) {
        }
        // A second call would mean that the error had been treated as damage.
        EXPECT_EQ(calls, 1) << row.name;
        EXPECT_TRUE(fs::exists(manifest())) << row.name;
        EXPECT_THAT(log.messages("DownloadUtils"), Contains(::testing::StartsWith(row.line))) << row.name;
    }
    EXPECT_EQ(fileRequests(), before);
    EXPECT_THAT(log.messages("DownloadUtils"), Not(Contains(::testing::StartsWith("First load failed"))));
}

// A bundle folder that exists but lacks coremldata.bin counts as missing, so the download comes
// before the load and no recovery is involved.
TEST_F(ModelLoadingTest, ABundleWithoutCoreMLDataIsMissingBeforeTheFirstLoad) {
    loadModels();
    fs::remove(cached(Repo::vad, std::string(kBundle) + "/coremldata.bin"));
    int result = ModelHub::loadWithRecovery(request(), {kBundle}, [&] {
        // Gives 7 only if the file is already back when the load step runs; 0 would show that the
        // load came before the download.
        return fs::exists(cached(Repo::vad, std::string(kBundle) + "/coremldata.bin")) ? 7 : 0;
    });
    EXPECT_EQ(result, 7);
    EXPECT_THAT(log.messages("DownloadUtils"),
                Contains("Models missing or incomplete in cache at " +
                         (modelsFolder() / folderName(Repo::vad)).string() +
                         ": [\"" + kBundle + "\"]"));
}

TEST_F(ModelLoadingTest, ASecondFailureOfIntactFilesIsDiagnosedOnce) {
    loadModels();
    int calls = 0;
    EXPECT_THROW(ModelHub::loadWithRecovery(request(), {kBundle},
                                            [&]() -> int {
                                                ++calls;
                                                throw std::runtime_error("broken model");
                                            }),
                 std::runtime_error);
    // The first failure leads to deletion and a new download, the second is passed up; there is no
    // third try.
    EXPECT_EQ(calls, 2);
    // Only one name was required, yet the line speaks of 3, so files are counted here and not
    // bundle names.
    EXPECT_THAT(log.messages("DownloadUtils"),
                Contains(::testing::StartsWith("Load still failing but all 3 required silero-vad files")));
}

}  // namespace
}  // namespace velomir
