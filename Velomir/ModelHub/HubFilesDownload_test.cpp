/*
 * Runs downloadHubFiles against a test hub whose repository is laid out as files on disk, and
 * judges it by what arrives, which paths the hub was asked for and what progress was reported.
 * SetUp writes the repository, and each test goes through download, which fixes the repository,
 * the revision and a reporter weight of 0.5. Comparing the count of file requests shows when
 * nothing was fetched.
 */
#include "Velomir/ModelHub/HubFilesDownload.hpp"

#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include <gmock/gmock.h>

#include <mutex>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A maker's repository as the public hub holds one: a file at the root, a large one in a folder
// (listed with its LFS digest), and a folder nothing asked for.
class HubFilesDownloadTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        // The model files of 5000 and 3000 bytes lie above this threshold and the other two, of 13
        // and 100 bytes, below it.
        hub.setLfsThreshold(1000);
        serveFile("tokenizer.json", R"({"model": {}})");
        serveFile("onnx/model.onnx", std::string(5000, 'm'));
        serveFile("onnx/model_quantized.onnx", std::string(3000, 'q'));
        serveFile("voices/af.bin", std::string(100, 'v'));
    }
    void serveFile(const std::string& path, const std::string& bytes) const {
        // The folders below "hub" spell the repository id that download asks for, so the two must
        // change together.
        foundation::writeFileAtomically(folder.path() / "hub/maker/model" / path, bytes);
    }
    fs::path destination() const { return folder.path() / "fetched"; }
    std::vector<std::string> listingPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : hub.requests())
            if (request.path.starts_with("/api/")) paths.push_back(request.path);
        return paths;
    }
    std::vector<RemoteFile> download(std::vector<std::string> names, DownloadProgressHandler progress = {}) {
        return ModelHub::downloadHubFiles({"maker/model", "main", std::move(names)}, destination(), DownloadConfig{},
                                          ProgressReporter{std::move(progress), 0.5});
    }
};

TEST_F(HubFilesDownloadTest, NamedFilesArriveUnderTheirPathsThroughTheFoldersThatHoldThem) {
    std::mutex mutex;
    std::vector<DownloadProgress> reports;
    const auto entries = download({"onnx/model.onnx", "tokenizer.json"}, [&](const DownloadProgress& progress) {
        // Guards the vector in case reports come from a thread other than the test's own.
        std::lock_guard lock(mutex);
        reports.push_back(progress);
    });
    ASSERT_EQ(entries.size(), 2u);
    // The file in the folder was named first, so finding it first shows that the result keeps the
    // order of the request.
    EXPECT_EQ(entries[0].path, "onnx/model.onnx");
    EXPECT_TRUE(std::holds_alternative<RemoteFile::LfsSHA256>(*entries[0].contentID));
    EXPECT_EQ(fs::file_size(destination() / "onnx/model.onnx"), 5000u);
    EXPECT_EQ(foundation::readFileText(destination() / "tokenizer.json"), R"({"model": {}})");
    EXPECT_FALSE(fs::exists(destination() / "onnx/model_quantized.onnx"));
    // The root, then the one folder that leads to a named file.
    EXPECT_THAT(listingPaths(), ElementsAre("/api/models/maker/model/tree/main", "/api/models/maker/model/tree/main/onnx"));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().phase, DownloadPhase::listing());
    // The weight of 0.5 scales the fraction, so a finished download ends at a half and not at 1.
    EXPECT_EQ(reports.back().fractionCompleted, 0.5);
    EXPECT_EQ(reports.back().completedBytes, 5000 + 13);
    // Equal neighbours pass, since two reports may carry the same fraction; only a step back
    // fails.
    for (std::size_t k = 1; k < reports.size(); ++k)
        EXPECT_LE(reports[k - 1].fractionCompleted, reports[k].fractionCompleted);

    // Files already here with the listed content are not fetched again.
    const auto files = fileRequests();
    // No handler is given this time, so this call also runs the download without progress.
    download({"onnx/model.onnx", "tokenizer.json"});
    EXPECT_EQ(fileRequests(), files);
}

TEST_F(HubFilesDownloadTest, ANameTheRepositoryLacksOrOneOutsideItFetchesNothing) {
    // The first name does exist, so zero file requests show that the missing second one is noticed
    // before the first is fetched.
    EXPECT_THROW(download({"tokenizer.json", "onnx/missing.onnx"}), DownloadError);
    EXPECT_EQ(fileRequests(), 0u);
    // One name climbs out of the repository, one is absolute and one has an empty folder name
    // between its slashes.
    for (const auto* name : {"../tokenizer.json", "/etc/passwd", "onnx//model.onnx"}) {
        EXPECT_THROW(download({name}), DownloadError) << name;
    }
    EXPECT_FALSE(fs::exists(destination() / "tokenizer.json"));
}

}  // namespace
}  // namespace velomir
