/*
 * Runs downloadRepo against the fixture's hub and judges it by three traces: the files left in the
 * cache, the requests the hub recorded and the progress reported. Tests of broken replies script
 * the listing of one path and leave the rest of the hub as served. The last two tests need no hub
 * and call the path filters directly.
 */
#include "Velomir/ModelHub/RepoDownload.hpp"

#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/RepoFileFilters.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testhub::Fault;
using ::testing::Contains;

using testing::kVadBundle;

// The voice-activity repository on the hub: its required bundle, a config file at the root and
// a bundle nobody requires.
class RepoDownloadTest : public testing::ModelHubTest {
protected:
    // The required bundle has three files, so with config.json a full download makes 4 file
    // requests, the number the tests below count from.
    void SetUp() override {
        ModelHubTest::SetUp();
        serveBundle(Repo::vad, kVadBundle);
        serve(Repo::vad, "config.json", "{}");
        serveBundle(Repo::vad, "Unused.mlmodelc");
    }
    // Passes no variant and no additional files, so only the repository's own required names
    // apply.
    void download(Repo repo = Repo::vad, DownloadProgressHandler progress = {}) {
        ModelHub::downloadRepo(repo, modelsFolder(), std::nullopt, {}, DownloadConfig::defaults(),
                               std::move(progress));
    }
};

TEST_F(RepoDownloadTest, FetchesTheRequiredSetIntoTheCacheOnceAndThenNoFileAgain) {
    // Guards the set-up: if the bundle were not a required name, the expectations below would test
    // something else.
    ASSERT_THAT(ModelNames::requiredModels(Repo::vad), Contains(kVadBundle));
    std::vector<DownloadProgress> reports;
    download(Repo::vad, [&](const DownloadProgress& p) { reports.push_back(p); });
    fs::path repoFolder = folder.path() / "data/Velomir/Models/silero-vad";
    for (const char* file : {"coremldata.bin", "testmodel.json", "weights/weight.bin"})
        EXPECT_TRUE(fs::is_regular_file(repoFolder / kVadBundle / file)) << file;
    EXPECT_TRUE(fs::is_regular_file(repoFolder / "config.json"));
    EXPECT_FALSE(fs::exists(repoFolder / "Unused.mlmodelc"));
    EXPECT_FALSE(fs::exists(repoFolder / ModelHub::kRevisionMarkerName));  // "main" is not pinned
    // Three bundle files and config.json; listing requests are not part of this count.
    EXPECT_EQ(fileRequests(), 4u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    EXPECT_EQ(reports.back().fractionCompleted, 0.5);
    EXPECT_EQ(reports.back().phase, DownloadPhase::downloading(4, 4));

    // The second run lists the repository again but transfers nothing. The logged number is that
    // of the selected files, whether or not they are on disk.
    download();
    EXPECT_EQ(fileRequests(), 4u);
    EXPECT_THAT(log.messages("DownloadUtils"), Contains("Found 4 files to download"));
}

// Bytes are the listed sizes; what is on disk counts before the first transfer, so the bytes
// that grow afterwards are bytes that arrived (a rate can be read from them).
TEST_F(RepoDownloadTest, ReportedBytesStartFromWhatIsOnDiskAndEndAtTheListedTotal) {
    download();
    const fs::path repoFolder = cached(Repo::vad, "");
    // Measured on disk to be independent of the reported numbers. A repository that follows "main"
    // gets no marker file, so the sum covers downloaded files alone.
    int64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(repoFolder))
        if (item.is_regular_file()) total += int64_t(item.file_size());
    // Losing one file makes the next run start with part of the bytes already present.
    const fs::path lost = repoFolder / kVadBundle / "weights/weight.bin";
    const int64_t lostSize = int64_t(fs::file_size(lost));
    ASSERT_GT(lostSize, 0);
    fs::remove(lost);

    std::vector<DownloadProgress> reports;
    download(Repo::vad, [&](const DownloadProgress& p) {
        // The listing report comes before any size is known, so its byte counts would not fit the
        // checks below.
        if (p.phase.kind() == DownloadPhase::Kind::downloading) reports.push_back(p);
    });
    // At least the report before the transfer and one after it.
    ASSERT_GE(reports.size(), 2u);
    // The first report already counts every file except the lost one.
    EXPECT_EQ(reports.front().completedBytes, total - lostSize);
    EXPECT_EQ(reports.back().completedBytes, total);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].totalBytes, total) << i;
        if (i > 0) {
            EXPECT_GE(reports[i].completedBytes, reports[i - 1].completedBytes) << i;
        }
    }
}

TEST_F(RepoDownloadTest, ABundleThatLostItsCoreMLDataIsFetchedAgain) {
    download();
    // The rest of the bundle stays in place, so finding the bundle's folder on disk must not be
    // enough to skip its files.
    fs::remove(cached(Repo::vad, std::string(kVadBundle) + "/coremldata.bin"));
    download();
    EXPECT_TRUE(fs::is_regular_file(cached(Repo::vad, std::string(kVadBundle) + "/coremldata.bin")));
    // 4 requests from the first run and 1 for the removed file; the other files are not fetched
    // again.
    EXPECT_EQ(fileRequests(), 5u);
}

// Uses the diarizer because it is pinned to a commit, whereas a repository on "main" has no marker
// to compare.
TEST_F(RepoDownloadTest, APinnedRevisionWritesItsMarkerAndEmptiesAnOutdatedFolder) {
    for (const auto& name : ModelNames::requiredModels(Repo::diarizer)) serveBundle(Repo::diarizer, name);
    // Prepares a folder that claims another revision and holds a file the hub does not list.
    foundation::writeFileAtomically(cached(Repo::diarizer, ModelHub::kRevisionMarkerName),
                                    std::string_view("0123abc\n"));
    foundation::writeFileAtomically(cached(Repo::diarizer, "stale.bin"), std::string_view("old"));
    download(Repo::diarizer);
    // The marker is the full commit followed by a newline, so the comparison includes both.
    EXPECT_EQ(foundation::readFileText(cached(Repo::diarizer, ModelHub::kRevisionMarkerName)),
              std::string(kDiarizerRevision) + "\n");
    EXPECT_FALSE(fs::exists(cached(Repo::diarizer, "stale.bin")));
    auto requests = hub.requests();
    // Listings and files alike must name the pinned commit in their path; a request to "main"
    // would mix revisions.
    EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [](const testhub::RecordedRequest& r) {
        return r.path.find(std::string(kDiarizerRevision)) != std::string::npos;
    }));
}

TEST_F(RepoDownloadTest, ListedPathsThatLeaveTheCacheWriteAndDeleteNothing) {
    // This is where "../../outside.txt" leads from the repository folder: two levels up from
    // data/Velomir/Models/silero-vad is data/Velomir.
    fs::path outside = folder.path() / "data/Velomir/outside.txt";
    foundation::writeFileAtomically(outside, std::string_view("keep"));
    // Two entries point out of the cache, one by ".." and one by an absolute path. The third is
    // the real bundle folder, so the download still has something to complete.
    hub.script("/api/models/Tessolin/silero-vad-coreml/tree/main",
               {Fault::listingBody(
                   R"([{"type":"file","path":"../../outside.txt","size":3,"oid":"x"},)"
                   R"({"type":"file","path":"/etc/x","size":3,"oid":"x"},)"
                   R"({"type":"directory","path":")" + std::string(kVadBundle) + R"("}])")});
    download();
    EXPECT_EQ(foundation::readFileText(outside), "keep");
    // The same path resolved from the models folder instead would end up here, one level higher.
    EXPECT_FALSE(fs::exists(folder.path() / "data/outside.txt"));
    // Such an entry must not even be requested, so it is dropped before the transfer.
    for (const auto& request : hub.requests())
        EXPECT_EQ(request.path.find(".."), std::string::npos) << request.path;
    // Shows that bad entries are left out without failing the good ones.
    EXPECT_TRUE(fs::is_regular_file(cached(Repo::vad, std::string(kVadBundle) + "/coremldata.bin")));
}

TEST_F(RepoDownloadTest, AFileUnlikeItsListedDigestIsRetriedAndNeverCached) {
    // Forty hex digits, the length of a SHA-1, so the digest is well formed. The listed size 2
    // fits the served "{}", which leaves the digest as the only mismatch.
    const std::string wrong(40, 'e');
    hub.script("/api/models/Tessolin/silero-vad-coreml/tree/main",
               {Fault::listingBody(R"([{"type":"file","path":"config.json","size":2,"oid":")" + wrong +
                                   R"("}])")});
    try {
        download();
        // ADD_FAILURE records the failure without throwing, so the checks after the try block
        // still run.
        ADD_FAILURE() << "a mismatching file was accepted";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Case::invalidArtifact);
    }
    // One first attempt and three retries under the default configuration.
    EXPECT_EQ(hub.requests("/Tessolin/silero-vad-coreml/resolve/main/config.json").size(), 4u);
    EXPECT_FALSE(fs::exists(cached(Repo::vad, "config.json")));
    // The partial file has to go as well, or bytes that failed the check would stay in the cache.
    EXPECT_FALSE(fs::exists(cached(Repo::vad, "config.json.partial")));
}

TEST_F(RepoDownloadTest, AListingThatStopsEarlyFailsBeforeAnythingIsRemoved) {
    // A local file in a folder without a marker: if the folder were prepared despite the failed
    // listing, the checks below would show it.
    foundation::writeFileAtomically(cached(Repo::diarizer, "keep.bin"), std::string_view("local"));
    for (const auto& name : ModelNames::requiredModels(Repo::diarizer)) serveBundle(Repo::diarizer, name);
    std::string root = "/api/models/Tessolin/speaker-diarization-coreml/tree/" +
                       std::string(kDiarizerRevision);
    // The page names itself as its next page, so following the links never reaches an end and the
    // listing cannot be completed.
    hub.script(root, {Fault::link("<" + hub.baseURL() + root + ">; rel=\"next\"")});
    EXPECT_THROW(download(Repo::diarizer), DownloadError);
    // The untouched file, the absent marker and zero file requests together show that the failure
    // came before the folder was changed and before any transfer.
    EXPECT_EQ(foundation::readFileText(cached(Repo::diarizer, "keep.bin")), "local");
    EXPECT_FALSE(fs::exists(cached(Repo::diarizer, ModelHub::kRevisionMarkerName)));
    EXPECT_EQ(fileRequests(), 0u);
}

TEST_F(RepoDownloadTest, OfflineModeFailsAtOnceAndARequiredNameTheHubLacksFailsAtTheEnd) {
    // The switch outlives this call, so it is turned off again below before the second half, which
    // needs the hub.
    ModelHub::setOfflineMode(true);
    try {
        download();
        ADD_FAILURE() << "downloaded while offline";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(), "Velomir offline mode: download(silero-vad) blocked");
    }
    EXPECT_TRUE(hub.requests().empty());
    ModelHub::setOfflineMode(false);
    try {
        // Neither name exists on the hub. The listing and transfers succeed, and only the closing
        // check notices.
        ModelHub::downloadRepo(Repo::vad, modelsFolder(), std::nullopt, {"b.json", "a.json"},
                               DownloadConfig::defaults());
        ADD_FAILURE() << "missing names went unnoticed";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Case::modelNotFound);
        // "a.json" is named although "b.json" was passed first, so the order of the arguments does
        // not decide which name is reported.
        EXPECT_EQ(error.subject(), "a.json");
    }
}

TEST(RequiredFileFilterTest, SelectsTheRequiredNamesAndTheirFolders) {
    struct Row {
        std::optional<std::string> subPath;
        std::set<std::string> required;
        std::string path;
        bool isDirectory, taken;
    };
    // `none` stays empty and stands for a repository used as a whole; only `s` is given a value.
    const std::optional<std::string> none, s = "s";
    const std::set<std::string> bundleAndVocab{"A.mlmodelc", "vocab.json"}, bundle{"A.mlmodelc"};
    // Without a sub-path, required bundles pass with their contents, and so do .json and .txt
    // files at the root that nobody requires. With sub-path "s", loose .json, .bin and .model
    // files inside it pass but .txt does not. A bundle that is not required is refused together
    // with its contents, and so is anything outside "s".
    for (const Row& row : {
             Row{none, bundleAndVocab, "A.mlmodelc", true, true},
             Row{none, bundleAndVocab, "B.mlmodelc", true, false},
             Row{none, bundleAndVocab, "A.mlmodelc/weights/weight.bin", false, true},
             Row{none, bundleAndVocab, "vocab.json", false, true},
             Row{none, bundleAndVocab, "config.json", false, true},
             Row{none, bundleAndVocab, "readme.txt", false, true},
             Row{none, bundleAndVocab, "weights.safetensors", false, false},
             Row{s, bundle, "s", true, true},
             Row{s, bundle, "s/x.json", false, true},
             Row{s, bundle, "s/y.bin", false, true},
             Row{s, bundle, "s/z.model", false, true},
             Row{s, bundle, "s/notes.txt", false, false},
             Row{s, bundle, "other/x.json", false, false},
             Row{s, bundle, "s/B.mlmodelc", true, false},
             Row{s, bundle, "s/A.mlmodelc/weights", true, true},
             Row{s, bundle, "s/A.mlmodelc/weights/weight.bin", false, true},
             Row{s, bundle, "s/B.mlmodelc/weights/weight.bin", false, false},
         }) {
        // The prefixes are derived from the row's names and sub-path as downloadRepo does it, so
        // both functions are tested together.
        EXPECT_EQ(requiredFileFilter(row.path, row.isDirectory, row.subPath,
                                     requiredPrefixes(row.required, row.subPath)),
                  row.taken)
            << row.path << " with sub-path " << row.subPath.value_or("(none)");
    }
}

TEST(RequiredFileFilterTest, FoldersFetchedApartAreThoseOfTheirRepositoryAlone) {
    // Only two of the variants sharing this hub repository fetch "assets" separately; the plain
    // one has no such folder.
    EXPECT_EQ(ModelNames::foldersFetchedApart(Repo::kokoroAneZh), ModelNames::NameSet{"assets"});
    EXPECT_EQ(ModelNames::foldersFetchedApart(Repo::kokoroAneJa), ModelNames::NameSet{"assets"});
    EXPECT_TRUE(ModelNames::foldersFetchedApart(Repo::kokoroAne).empty());
    const std::set<std::string> assets{"assets"};
    const std::optional<std::string> zh = "ANE-zh";
    // The folder itself counts as inside, so it is turned down along with its files.
    EXPECT_TRUE(insideFolderFetchedApart("ANE-zh/assets", zh, assets));
    EXPECT_TRUE(insideFolderFetchedApart("ANE-zh/assets/pinyin_single.bin", zh, assets));
    // "ANE-zh/assets" is a text prefix of "ANE-zh/assets2", so a match has to end at a folder
    // boundary.
    EXPECT_FALSE(insideFolderFetchedApart("ANE-zh/assets2/x.bin", zh, assets));
    EXPECT_FALSE(insideFolderFetchedApart("ANE-zh/voices/zf_001.bin", zh, assets));
    // The folder name is the same but belongs to another variant's sub-path.
    EXPECT_FALSE(insideFolderFetchedApart("ANE-ja/assets/char.bin", zh, assets));
    // Without a sub-path the names are taken from the repository root.
    EXPECT_TRUE(insideFolderFetchedApart("assets/x.bin", std::nullopt, assets));
    // With no folders named, nothing is held back.
    EXPECT_FALSE(insideFolderFetchedApart("ANE-zh/assets/x.bin", zh, {}));
}

}  // namespace
}  // namespace velomir
