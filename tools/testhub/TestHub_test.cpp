// The test hub's listings and reply reports, read through the speech package's own hub client
// (its listing request and its next-page link reading), as the downloader reads the public hub.
#include "tools/testhub/TestHub.hpp"

#include "Platform/Network/HTTPSession.hpp"
#include "Platform/Network/URL.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/HubTreeLister.hpp"
#include "tools/mlbundle/GeneratedSets.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

namespace testhub {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

struct Listing {
    std::vector<std::string> files, folders;
    std::vector<RecordedRequest> pages;
};

// The nested pocket set, served with small pages so that a listing spans several of them.
class TestHubListingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<TemporaryFolder>();
        mlbundle::findGeneratedSet("pocket")->write(scratch_->path() / "hub");
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    static fs::path repository() { return scratch_->path() / "hub" / velomir::remotePath(velomir::Repo::pocketTts); }
    std::string treePath(const std::string& folder) const {
        return "/api/models/" + velomir::remotePath(velomir::Repo::pocketTts) + "/tree/main" +
               (folder.empty() ? "" : "/" + folder);
    }

    // Every page of a listing, following the hub's next-page links as the package does.
    Listing list(const std::string& folder, const std::string& query) {
        Listing listing;
        auto address = network::URL::parse(hub.baseURL() + treePath(folder) + query);
        for (int page = 0; address && page < 1000; ++page) {
            const auto [body, response] = velomir::requestTreePage(*address, velomir::hubSession());
            EXPECT_EQ(response.statusCode, 200) << address->absoluteString();
            for (const auto& entry : nlohmann::json::parse(body.begin(), body.end()))
                (entry.at("type") == "directory" ? listing.folders : listing.files).push_back(entry.at("path"));
            const auto next = velomir::nextPageLink(response, *address);
            EXPECT_TRUE(!next || next->address) << "a next link that is no address: " << next->target;
            address = next ? next->address : std::nullopt;
        }
        listing.pages = hub.requests(treePath(folder));
        return listing;
    }

    // The repository's files and folders from `folder` down, as the hub would name them.
    static std::set<std::string> onDisk(const std::string& folder, bool wantFolders) {
        std::set<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(repository() / folder))
            if (item.is_directory() == wantFolders) found.insert(item.path().lexically_relative(repository()).string());
        return found;
    }

    TestHub hub{scratch_->path() / "hub"};

private:
    static inline std::unique_ptr<TemporaryFolder> scratch_;
};

TEST_F(TestHubListingTest, ARecursiveListingHoldsTheWholeSubTreeOverEveryPage) {
    hub.setPageSize(5);
    for (const std::string folder : {"", "v2.1/english"}) {
        SCOPED_TRACE("folder '" + folder + "'");
        const auto listing = list(folder, "?recursive=true&limit=1000");
        const auto files = onDisk(folder, false), folders = onDisk(folder, true);
        ASSERT_GT(files.size(), 10u);
        EXPECT_EQ(std::set<std::string>(listing.files.begin(), listing.files.end()), files);
        EXPECT_EQ(listing.files.size(), files.size());  // each once
        EXPECT_EQ(std::set<std::string>(listing.folders.begin(), listing.folders.end()), folders);
        ASSERT_GT(listing.pages.size(), 2u);
        for (const auto& page : listing.pages) EXPECT_THAT(page.query, ::testing::HasSubstr("recursive=true"));
        EXPECT_TRUE(std::is_sorted(listing.files.begin(), listing.files.end()));
    }
}

TEST_F(TestHubListingTest, AOneLevelListingHoldsOnlyTheFolderItself) {
    for (const auto& [folder, query] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"v2.1/english", "?recursive=false"}}) {
        SCOPED_TRACE("folder '" + folder + "'");
        std::set<std::string> files, folders;
        for (const auto& item : fs::directory_iterator(repository() / folder))
            (item.is_directory() ? folders : files).insert(item.path().lexically_relative(repository()).string());
        ASSERT_FALSE(folders.empty());
        const auto listing = list(folder, query);
        EXPECT_EQ(std::set<std::string>(listing.files.begin(), listing.files.end()), files);
        EXPECT_EQ(std::set<std::string>(listing.folders.begin(), listing.folders.end()), folders);
        EXPECT_EQ(listing.pages.size(), 1u);
    }
}

TEST_F(TestHubListingTest, EveryReplyIsReportedWithItsTargetStatusAndBodyBytes) {
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<ReplyRecord> replies;
    hub.setReplyObserver([&](const ReplyRecord& reply) {
        std::lock_guard lock(mutex);
        replies.push_back(reply);
        reported.notify_all();
    });
    const std::string repo = velomir::remotePath(velomir::Repo::pocketTts);
    const std::string file = "v2.1/english/constants_bin/bos_emb.bin";
    struct Case {
        std::string target;
        int status;
        size_t bytes;
    };
    const std::vector<Case> cases = {
        {"/" + repo + "/resolve/main/" + file, 200, size_t(fs::file_size(repository() / file))},
        {"/" + repo + "/resolve/main/v2.1/missing.bin", 404, std::string(R"({"error":"no such file"})").size()},
        {treePath("") + "?recursive=true&cursor=x", 400, std::string(R"({"error":"bad cursor"})").size()},
    };
    for (const auto& row : cases) {
        const auto [body, response] =
            velomir::requestTreePage(*network::URL::parse(hub.baseURL() + row.target), velomir::hubSession());
        EXPECT_EQ(response.statusCode, row.status) << row.target;
        EXPECT_EQ(body.size(), row.bytes) << row.target;
    }
    // A reply is reported once it went out, so the client may read it a moment before.
    std::unique_lock lock(mutex);
    reported.wait_for(lock, std::chrono::seconds(10), [&] { return replies.size() >= cases.size(); });
    ASSERT_EQ(replies.size(), cases.size());
    // Each request may go out on a connection of its own, served by a thread of its own, so the
    // reports need not come in the order of the requests.
    for (const auto& row : cases) {
        const auto reply = std::find_if(replies.begin(), replies.end(),
                                        [&](const ReplyRecord& record) { return record.target == row.target; });
        ASSERT_NE(reply, replies.end()) << row.target;
        EXPECT_EQ(reply->method, "GET");
        EXPECT_EQ(reply->status, row.status) << row.target;
        EXPECT_EQ(reply->bytes, row.bytes) << row.target;
    }
}

// A file's Range header as clients send it, and as no client should: a start it can read gives
// the rest of the file (206), anything else is ignored and the whole file sent (200), as HTTP
// lets a server do; none ends the hub's connection thread.
TEST_F(TestHubListingTest, ARangeHeaderItCannotReadIsIgnored) {
    const auto file = *onDisk("", false).begin();
    const auto whole = fs::file_size(repository() / file);
    ASSERT_GT(whole, 2u);
    const std::string address =
        hub.baseURL() + "/" + velomir::remotePath(velomir::Repo::pocketTts) + "/resolve/main/" + file;
    struct Row {
        std::string range;
        int status;
        std::uint64_t bytes;
    };
    const Row rows[] = {
        {"bytes=2-", 206, whole - 2},
        {"bytes=1-" + std::to_string(whole - 1), 206, whole - 1},
        {"bytes=abc-", 200, whole},
        {"bytes=99999999999999999999999-", 200, whole},
        {"bytes=-5", 200, whole},
        {"bytes=5", 200, whole},
        {"items=2-", 200, whole},
        {"bytes=", 200, whole},
    };
    for (const auto& row : rows) {
        network::HTTPRequest request;
        request.url = *network::URL::parse(address);
        request.headers.set("Range", row.range);
        const auto [body, response] = velomir::hubSession().data(request, 1 << 24);
        EXPECT_EQ(response.statusCode, row.status) << row.range;
        EXPECT_EQ(body.size(), row.bytes) << row.range;
    }
}

}  // namespace
}  // namespace testhub
