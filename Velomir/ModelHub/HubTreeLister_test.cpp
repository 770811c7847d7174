#include "Velomir/ModelHub/HubTreeLister.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestHubFiles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using testhub::Fault;
using ::testing::ElementsAre;

constexpr const char* kRoot = "/api/models/owner/model/tree/main";

std::vector<std::string> paths(const std::vector<RemoteFile>& files) {
    std::vector<std::string> out;
    for (const auto& file : files) out.push_back(file.path);
    return out;
}

TreeFilter everything() {
    return [](const std::string&, bool) { return true; };
}

// A repository with files at the root and in nested folders.
class HubTreeListerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b/c.bin", "b/d/e.bin", "f.json", "g.txt"})
            foundation::writeFileAtomically(folder.path() / "owner/model" / name,
                                            std::string("content of ") + name);
        ModelRegistry::setBaseURL(hub.baseURL());
    }
    void TearDown() override {
        ModelRegistry::clearBaseURL();
        ModelHub::setOfflineMode(false);
    }
    std::vector<RemoteFile> list(const std::string& folderName = "",
                                 const TreeFilter& filter = everything()) {
        return listTree("owner/model", "main", folderName, filter, hubSession());
    }
    testhub::TemporaryFolder folder;
    testhub::CapturedLog log;
    testhub::TestHub hub{folder.path()};
};

TEST_F(HubTreeListerTest, FollowsPagesAndNestedFoldersInReplyOrder) {
    hub.setPageSize(2);
    hub.setLfsThreshold(18);
    auto files = list();
    EXPECT_THAT(paths(files), ElementsAre("a.txt", "b/c.bin", "b/d/e.bin", "f.json", "g.txt"));
    EXPECT_EQ(hub.requests(kRoot).size(), 2u);
    std::string lfsFile = "content of b/d/e.bin";
    EXPECT_EQ(files[2], (RemoteFile{"b/d/e.bin", static_cast<int64_t>(lfsFile.size()),
                                    RemoteFile::LfsSHA256{testhub::sha256Hex(lfsFile)}}));
    std::string small = "content of a.txt";
    EXPECT_EQ(files[0].contentID, RemoteFile::ContentID(RemoteFile::GitBlobSHA1{
                                      testhub::gitBlobSHA1Hex(small)}));
}

TEST_F(HubTreeListerTest, TheFilterDecidesTheDepth) {
    auto files = list("", [](const std::string& path, bool isFolder) {
        return !isFolder && path.ends_with(".txt");
    });
    EXPECT_THAT(paths(files), ElementsAre("a.txt", "g.txt"));
    EXPECT_TRUE(hub.requests(std::string(kRoot) + "/b").empty());
    EXPECT_THAT(paths(list("b/d")), ElementsAre("b/d/e.bin"));
}

TEST_F(HubTreeListerTest, ARepeatingPageAddressStopsWithAWarning) {
    hub.script(kRoot, {Fault::link("<" + hub.baseURL() + kRoot + ">; rel=\"next\"")});
    EXPECT_EQ(list().size(), 5u);
    EXPECT_EQ(hub.requests(kRoot).size(), 1u);
    EXPECT_THAT(log.messages("HFTreeLister"),
                ElementsAre("Pagination cursor for repo root repeats " + hub.baseURL() + kRoot +
                            "; stopping after 1 page(s)."));
    // The cut is reported, so nobody takes the pages seen as the whole repository.
    auto request = [](const network::URL& address) { return requestTreePage(address, hubSession()); };
    EXPECT_TRUE(listTreeWithStatus("owner/model", "main", "", everything(), request).complete);
    hub.script(kRoot, {Fault::link("<" + hub.baseURL() + kRoot + ">; rel=\"next\"")});
    EXPECT_FALSE(listTreeWithStatus("owner/model", "main", "", everything(), request).complete);
}

TEST_F(HubTreeListerTest, FailuresEndTheWholeListing) {
    struct Row {
        std::string folder;
        Fault fault;
        std::string message;
    };
    const Row rows[] = {
        {"", Fault::withStatus(429),
         "Hugging Face rate limit encountered: Rate limited while listing files (HTTP 429)"},
        {"b", Fault::withStatus(503, "5"),
         "Hugging Face rate limit encountered: Rate limited while listing files in b (HTTP 503)"},
        {"", Fault::of(Fault::Kind::htmlBody),
         "HuggingFace returned HTML instead of JSON for  (rate limit or server issue): "
         "<!DOCTYPE html><html><body>Too many requests</body></html>"},
        {"", Fault::withStatus(404), "Received an invalid response from Hugging Face."},
    };
    for (const auto& row : rows) {
        hub.script(kRoot + (row.folder.empty() ? "" : "/" + row.folder), {row.fault});
        try {
            list();
            ADD_FAILURE() << row.message;
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.what(), row.message);
        }
    }
    hub.script(kRoot, {Fault::of(Fault::Kind::emptyBody)});
    EXPECT_THROW(list(), std::exception);
}

TEST_F(HubTreeListerTest, EntriesAreReadDefensively) {
    std::string page = R"([
        {"path": "x.bin", "type": "file", "oid": "blob", "size": 5,
         "lfs": {"oid": "sha", "size": 9}},
        {"path": "nulllfs.bin", "type": "file", "oid": "blob", "lfs": null},
        {"path": "nosize.bin", "type": "file", "oid": "blob"},
        {"path": "../escape.bin", "type": "file", "oid": "blob"},
        {"path": "/etc/passwd", "type": "file"},
        {"path": "a//b", "type": "file"},
        {"path": "a\\b", "type": "file"},
        {"path": "link", "type": "symlink"},
        {"type": "file"},
        {}
    ])";
    std::vector<std::string> asked;
    auto files = listTree("owner/model", "main", "", everything(), [&](const network::URL& url) {
        asked.push_back(url.absoluteString());
        network::HTTPResponse response;
        response.statusCode = 500;  // only 429 and 503 are refused
        return std::make_pair(std::vector<uint8_t>(page.begin(), page.end()), response);
    });
    EXPECT_THAT(asked, ElementsAre(hub.baseURL() + kRoot));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], (RemoteFile{"x.bin", 5, RemoteFile::LfsSHA256{"sha"}}));
    EXPECT_EQ(files[1], (RemoteFile{"nulllfs.bin", -1, std::nullopt}));
    EXPECT_EQ(files[2], (RemoteFile{"nosize.bin", -1, RemoteFile::GitBlobSHA1{"blob"}}));
    EXPECT_EQ(log.messages("HFTreeLister").size(), 4u);  // one warning per unsafe path
}

TEST_F(HubTreeListerTest, OfflineModeSendsNothing) {
    ModelHub::setOfflineMode(true);
    try {
        list("b");
        FAIL();
    } catch (const DownloadError& error) {
        EXPECT_STREQ(error.what(), "Velomir offline mode: listTree(/api/models/owner/model/tree/main/b) blocked");
    }
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
}  // namespace velomir
