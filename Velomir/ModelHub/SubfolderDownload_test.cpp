/*
 * Runs folder and single-bundle downloads against the fixture's scripted hub and reads the outcome
 * from three places: the files on disk, the hub's own counts of requests and overlapping replies,
 * and the log. Each fixture's SetUp first fills the hub, then a test calls the fixture's download
 * helper, which writes into a temporary folder. Faults are scripted per path, before the download
 * that should meet them. Offline mode is set through a static call, so the tests that turn it on
 * turn it off again before going on. The last test needs no hub: it builds a folder by hand and
 * asks whether it counts as cached.
 */
#include "Velomir/ModelHub/SubfolderDownload.hpp"

#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include <gmock/gmock.h>

#include <mutex>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testhub::Fault;
using ::testing::Contains;
using ::testing::Not;

// The synthesis repository with a "voices" folder of ten files, each sent slowly enough that
// parallel transfers overlap.
class SubfolderDownloadTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        for (int i = 0; i < 10; ++i) {
            std::string path = "voices/v" + std::to_string(i) + ".bin";
            // File i is 2000 + i bytes of one letter, so v3.bin is 2003 bytes of 'd'. The
            // differing lengths let a plain size check notice two files swapped or one cut short.
            serve(Repo::kokoro, path, std::string(2000 + i, static_cast<char>('a' + i)));
            hub.script("/Tessolin/" + name(Repo::kokoro) + "/resolve/main/" + path,
                       {Fault::trickle(500, 0.01)});
        }
        // Two files that must stay away for different reasons: this one lies in the folder but is
        // turned down by the filter, the next lies outside the folder.
        serve(Repo::kokoro, "voices/skip.mlpackage/data.bin", "never fetched");
        serve(Repo::kokoro, "other.json", "{}");
    }
    fs::path directory() const { return folder.path() / "mirror"; }
    // The last argument picks the paths to leave out. It looks for ".mlpackage" anywhere in the
    // path, so the files inside such a bundle are left out too, not just the bundle's own name.
    void download(int maxConcurrentFiles, DownloadProgressHandler progress = {}) {
        DownloadConfig config;
        config.maxConcurrentFiles = maxConcurrentFiles;
        ModelHub::downloadSubfolder(Repo::kokoro, "voices", directory(), config, std::move(progress),
                                    [](const std::string& path) {
                                        return path.find(".mlpackage") != std::string::npos;
                                    });
    }
};

TEST_F(SubfolderDownloadTest, TenFilesArriveAtMostThreeAtATimeWithOneGrowingProgress) {
    std::mutex mutex;
    std::vector<double> fractions;
    // The lock keeps push_back whole should the handler run on several transfer threads, and the
    // vector's order is then the order of the reports, which the sorted check below relies on.
    download(3, [&](const DownloadProgress& p) {
        std::lock_guard lock(mutex);
        fractions.push_back(p.fractionCompleted);
    });
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fs::file_size(directory() / ("voices/v" + std::to_string(i) + ".bin")),
                  static_cast<uintmax_t>(2000 + i));
    EXPECT_FALSE(fs::exists(directory() / "voices/skip.mlpackage"));
    EXPECT_FALSE(fs::exists(directory() / "other.json"));
    // Three is a hard ceiling, but reaching it depends on timing, so the lower bound asks just for
    // two replies at once, enough to show that transfers overlapped.
    EXPECT_LE(hub.maxConcurrentFileReplies(), 3u);
    EXPECT_GE(hub.maxConcurrentFileReplies(), 2u);
    // An ASSERT, since back() on an empty vector is undefined. Equal neighbours still count as
    // sorted, so a repeated fraction passes but a falling one does not.
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);
    auto lines = log.messages("DownloadUtils");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Downloaded 5/10 voices files"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Downloaded 10/10 voices files"), 1);
    EXPECT_THAT(lines, Contains("Found 10 files in voices"));
    EXPECT_THAT(lines, Contains("Downloaded voices from kokoro"));
}

TEST_F(SubfolderDownloadTest, ParallelFetchesUseTheCallersOwnBase) {
    ModelRegistry::setBaseURL("http://127.0.0.1:1");  // nothing listens there
    // The scoped base covers the dead one for the rest of the test. A fetch that read the general
    // setting instead would try the dead port and fail.
    ModelRegistry::ScopedBaseURL base(hub.baseURL());
    download(3);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(fs::exists(directory() / ("voices/v" + std::to_string(i) + ".bin")));
    // Without overlap the files could all have come over the calling thread, and the test would
    // say nothing about the base reaching the parallel fetches.
    EXPECT_GE(hub.maxConcurrentFileReplies(), 2u);
}

TEST_F(SubfolderDownloadTest, NoLimitMeansOneAtATimeAndPresentFilesAreNotFetched) {
    // Four bytes where the hub has 2000: being present is enough to be kept, with no comparison of
    // sizes.
    foundation::writeFileAtomically(directory() / "voices/v0.bin", std::string_view("kept"));
    download(0);
    EXPECT_EQ(hub.maxConcurrentFileReplies(), 1u);
    // Ten files in the folder less the one already there.
    EXPECT_EQ(fileRequests(), 9u);
    EXPECT_EQ(foundation::readFileText(directory() / "voices/v0.bin"), "kept");
}

TEST_F(SubfolderDownloadTest, FailuresEndTheDownload) {
    ModelHub::setOfflineMode(true);
    try {
        download(4);
        ADD_FAILURE() << "downloaded while offline";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.subject(), "download(kokoro/voices)");
    }
    // Left on, it would make the next two downloads throw DownloadError as well, and their checks
    // would pass for the wrong reason.
    ModelHub::setOfflineMode(false);

    std::string listing = "/api/models/Tessolin/" + name(Repo::kokoro) + "/tree/main/voices";
    // The reply names the listing itself as its next page, so following the links leads back to
    // the start.
    hub.script(listing, {Fault::link("<" + hub.baseURL() + listing + ">; rel=\"next\"")});
    EXPECT_THROW(download(4), DownloadError);  // a cut listing is no success

    hub.script("/Tessolin/" + name(Repo::kokoro) + "/resolve/main/voices/v3.bin",
               {Fault::withStatus(404)});
    EXPECT_THROW(download(4), DownloadError);
    EXPECT_FALSE(fs::exists(directory() / "voices/v3.bin"));
}

// One bundle of the synthesis repository, and one below the sub-path of its ANE case.
class ModelDownloadTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        // Each file's text holds its own path in the bundle, so a file written to the wrong place
        // shows in its content.
        for (const char* file : {"coremldata.bin", "model.mil", "weights/weight.bin", "analytics/coremldata.bin"})
            serve(Repo::kokoro, std::string("Model.mlmodelc/") + file, std::string("model ") + file);
        serve(Repo::kokoro, "Other.mlmodelc/coremldata.bin", "other");
        // Shares the bundle's whole name as a prefix: matching on "Model.mlmodelc" without the
        // following slash would fetch it too.
        serve(Repo::kokoro, "Model.mlmodelc.json", "{}");
        serve(Repo::kokoroAne, "ANE/Stage.mlmodelc/coremldata.bin", "stage");
    }
    fs::path destination() const { return folder.path() / "models" / "kokoro"; }
    void download(Repo repo, const std::string& name) {
        ModelHub::downloadModel(repo, name, destination(), DownloadConfig{});
    }
};

TEST_F(ModelDownloadTest, OneBundleLandsUnderItsNameAndPresentFilesStay) {
    foundation::writeFileAtomically(destination() / "Model.mlmodelc/model.mil", std::string_view("kept"));
    download(Repo::kokoro, "Model.mlmodelc");
    EXPECT_EQ(foundation::readFileText(destination() / "Model.mlmodelc/weights/weight.bin"), "model weights/weight.bin");
    EXPECT_EQ(foundation::readFileText(destination() / "Model.mlmodelc/analytics/coremldata.bin"),
              "model analytics/coremldata.bin");
    EXPECT_EQ(foundation::readFileText(destination() / "Model.mlmodelc/model.mil"), "kept");
    // The bundle has four files and model.mil was already there, which leaves three.
    EXPECT_EQ(fileRequests(), 3u);
    EXPECT_FALSE(fs::exists(destination() / "Other.mlmodelc"));
    EXPECT_FALSE(fs::exists(destination() / "Model.mlmodelc.json"));

    // A case with a sub-path: its folder in the repository, the same place on disk.
    download(Repo::kokoroAne, "Stage.mlmodelc");
    EXPECT_EQ(foundation::readFileText(destination() / "Stage.mlmodelc/coremldata.bin"), "stage");
    EXPECT_FALSE(fs::exists(destination() / "ANE"));
    EXPECT_THAT(log.messages("DownloadUtils"), Contains("Downloaded Stage.mlmodelc from kokoro-82m-coreml/ANE"));
}

TEST_F(ModelDownloadTest, OfflineModeAMissingModelAndAPathOutsideFail) {
    ModelHub::setOfflineMode(true);
    try {
        download(Repo::kokoro, "Model.mlmodelc");
        ADD_FAILURE() << "downloaded while offline";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.subject(), "download(kokoro/Model.mlmodelc)");
    }
    ModelHub::setOfflineMode(false);
    EXPECT_THROW(download(Repo::kokoro, "../Model.mlmodelc"), DownloadError);
    // Checked before the 404 case below, which does reach the hub: both the offline call and the
    // path with ".." were refused without a single request.
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_FALSE(fs::exists(destination()));

    hub.script("/Tessolin/" + name(Repo::kokoro) + "/resolve/main/Model.mlmodelc/model.mil", {Fault::withStatus(404)});
    EXPECT_THROW(download(Repo::kokoro, "Model.mlmodelc"), DownloadError);
    EXPECT_FALSE(fs::exists(destination() / "Model.mlmodelc/model.mil"));
}

TEST_F(SubfolderDownloadTest, OnlyEveryRequiredNameWholeCountsAsCached) {
    // Hides the fixture's member of the same name; from here on it is the mirror path, not the
    // temporary folder.
    const auto folder = directory();
    const ModelNames::NameSet required{"v/metadata.json", "v/m.mlmodelc"};
    fs::create_directories(folder / "v/m.mlmodelc/weights");
    foundation::writeFileAtomically(folder / "v/metadata.json", std::string_view("{}"));
    EXPECT_FALSE(ModelHub::subfolderIsCached(folder, required));  // a bundle folder without its data
    foundation::writeFileAtomically(folder / "v/m.mlmodelc/coremldata.bin", std::string_view("x"));
    EXPECT_TRUE(ModelHub::subfolderIsCached(folder, required));
    // Lies two levels down in an otherwise accepted bundle, so the check has to look through the
    // bundle's subfolders.
    foundation::writeFileAtomically(folder / "v/m.mlmodelc/weights/w.bin.partial", std::string_view("x"));
    EXPECT_FALSE(ModelHub::subfolderIsCached(folder, required));  // a transfer cut short
    // Taken away before the metadata file, so that the last refusal can come just from the missing
    // name.
    fs::remove(folder / "v/m.mlmodelc/weights/w.bin.partial");
    fs::remove(folder / "v/metadata.json");
    EXPECT_FALSE(ModelHub::subfolderIsCached(folder, required));
}

}  // namespace
}  // namespace velomir
