/*
 * Checks the tree listing in two ways: against a local test hub that serves a temporary folder
 * over HTTP, and against page functions that make up replies in memory. The first covers requests,
 * escaping and server failures; the second covers link cycles, endless paging and odd sizes that a
 * real folder cannot produce. The fixture points the process-wide base address at the test hub,
 * and page addresses are built from it in both cases. Tests count the requests as well as the
 * results, since a refused page must not be asked for.
 */
#include "Velomir/ModelHub/HubTreeLister.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "tools/fuzz/Fuzz.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestHubFiles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace velomir {
namespace {

using testhub::Fault;
using ::testing::ElementsAre;

// The root listing's path on the hub; a folder's listing adds "/" and the folder's escaped path.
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
        // Each file holds a text made from its own name, so tests can work out sizes and hashes:
        // 16 bytes for "a.txt", 20 for "b/d/e.bin".
        for (const char* name : {"a.txt", "b/c.bin", "b/d/e.bin", "f.json", "g.txt"})
            foundation::writeFileAtomically(folder.path() / "owner/model" / name,
                                            std::string("content of ") + name);
        ModelRegistry::setBaseURL(hub.baseURL());
    }
    // Base address and offline mode belong to the process, not to the fixture; left set, they
    // would reach the tests that run afterwards.
    void TearDown() override {
        ModelRegistry::clearBaseURL();
        ModelHub::setOfflineMode(false);
    }
    std::vector<RemoteFile> list(const std::string& folderName = "",
                                 const TreeFilter& filter = everything()) {
        return listTree("owner/model", "main", folderName, filter, hubSession());
    }
    // Members are built in this order and destroyed in reverse: the hub takes the folder's path,
    // so the folder must come first and outlive it.
    testhub::TemporaryFolder folder;
    testhub::CapturedLog log;
    testhub::TestHub hub{folder.path()};
};

TEST_F(HubTreeListerTest, FollowsPagesAndNestedFoldersInReplyOrder) {
    // The root has four entries (a.txt, b, f.json, g.txt), so pages of two make the two root
    // requests expected below. Folder b is walked between them, because it is listed on the first
    // page.
    hub.setPageSize(2);
    // Falls between the file of 16 bytes, which is to be listed with a Git blob hash, and the one
    // of 20 bytes, which is to be listed with an LFS hash.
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
    // A refused folder costs no request: the filter is asked before the folder's listing is.
    EXPECT_TRUE(hub.requests(std::string(kRoot) + "/b").empty());
    // The starting folder is not put to the filter and returned paths still count from the
    // repository root, hence "b/d/e.bin" and not "e.bin".
    EXPECT_THAT(paths(list("b/d")), ElementsAre("b/d/e.bin"));
}

// The description of the DownloadError a listing fails with.
template <typename List>
std::string refusalOf(List&& list) {
    try {
        list();
    } catch (const DownloadError& error) {
        // A non-fatal check, because googletest's fatal ones return without a value and cannot
        // stand in a function that returns a string.
        EXPECT_EQ(error.kind(), DownloadError::Case::downloadFailed);
        return error.what();
    }
    // Reached only when nothing was thrown; the text matches no expected refusal, so the
    // comparison in the caller fails. Errors of other types pass through to the test.
    return "listed";
}

// An empty `next` leaves the Link field out, which makes the reply the last page of its folder.
std::pair<std::vector<uint8_t>, network::HTTPResponse> page(const std::string& body,
                                                            const std::string& next = "") {
    network::HTTPResponse response;
    response.statusCode = 200;
    if (!next.empty()) response.headers.add("Link", "<" + next + ">; rel=\"next\"");
    return {std::vector<uint8_t>(body.begin(), body.end()), response};
}

TEST_F(HubTreeListerTest, APageAddressListedTwiceEndsTheListing) {
    const std::string root = hub.baseURL() + kRoot;
    const std::string prefix = "Failed to download the listing of owner/model: the hub's listing ";
    hub.script(kRoot, {Fault::link("<" + root + ">; rel=\"next\"")});
    EXPECT_EQ(refusalOf([&] { list(); }),
              prefix + "links back to a page already listed (" + root + ")");
    // The link has the right path and passes that check; the repeat is noticed when the page is
    // about to be fetched, before a second request goes out.
    EXPECT_EQ(hub.requests(kRoot).size(), 1u);

    // Two pages that link to each other, and a folder that lists itself as its own sub-folder.
    const std::string cycle = root + "?cursor=2";
    // Root leads to the cursor page and that one back to root. Both addresses share one path, so
    // only the record of requested addresses can end this walk.
    auto pingPong = [&](const network::URL& url) {
        return page(R"([{"type": "file", "path": "a.txt", "size": 1}])",
                    url.absoluteString() == root ? cycle : root);
    };
    EXPECT_EQ(refusalOf([&] { listTree("owner/model", "main", "", everything(), pingPong); }),
              prefix + "links back to a page already listed (" + root + ")");
    size_t asked = 0;
    // Listing "b" returns a directory "b", whose first page is the very address just read. The
    // walk must stop there, after one request, rather than descend until the depth limit.
    auto itself = [&](const network::URL&) {
        ++asked;
        return page(R"([{"type": "directory", "path": "b", "oid": "x", "size": 0}])");
    };
    EXPECT_EQ(refusalOf([&] { listTree("owner/model", "main", "b", everything(), itself); }),
              "Failed to download the listing of owner/model/b: the hub's listing links back to "
              "a page already listed (" + root + "/b)");
    EXPECT_EQ(asked, 1u);
}

// Next links written relative to the page that carries them reach every page; a next link that
// names no address fails the listing instead of passing off the pages so far as the whole.
TEST_F(HubTreeListerTest, RelativeNextLinksAreFollowedAndBrokenOnesFailTheListing) {
    const std::string root = hub.baseURL() + kRoot;
    std::vector<std::string> asked;
    auto relative = [&](const network::URL& url) {
        asked.push_back(url.absoluteString());
        // The file name carries the number of the request, so the result shows both that each page
        // was read and in which order.
        const std::string entry = R"([{"type": "file", "path": "p)" + std::to_string(asked.size()) + R"(.txt", "size": 1}])";
        if (asked.size() == 1) return page(entry, "?cursor=2");
        // Resolved against ".../tree/main?cursor=2", the segment "main" replaces itself and the
        // old query is dropped, which gives ".../tree/main?cursor=3".
        if (asked.size() == 2) return page(entry, "main?cursor=3");
        return page(entry);
    };
    EXPECT_THAT(paths(listTree("owner/model", "main", "", everything(), relative)),
                ElementsAre("p1.txt", "p2.txt", "p3.txt"));
    EXPECT_THAT(asked, ElementsAre(root, root + "?cursor=2", root + "?cursor=3"));

    for (const std::string broken : {"https://hub/bad link", "?cursor=%zz"}) {
        auto serve = [&](const network::URL&) { return page(R"([{"type": "file", "path": "a.txt", "size": 1}])", broken); };
        // The refusal quotes the target as the hub wrote it, since there is no resolved address to
        // show.
        EXPECT_EQ(refusalOf([&] { listTree("owner/model", "main", "", everything(), serve); }),
                  "Failed to download the listing of owner/model: the hub's next page link in the listing is no address (" +
                      broken + ")");
    }
}

// A next page is a later cursor of the same folder's listing. A next link to another path is
// refused before it is asked for: a relative one that adds to the path ("x/") would otherwise
// lead to a new, longer address at every page, without end.
TEST_F(HubTreeListerTest, ANextLinkToAnotherPathFailsTheListing) {
    const std::string root = hub.baseURL() + kRoot;
    struct Case {
        std::string folder;
        std::string next;
        std::string refusal;  // empty: the second page is read
    };
    const std::string leavesRoot = "Failed to download the listing of owner/model: the hub's next page link leaves "
                                   "the listing of the repository root (";
    // The target is compared by its path after resolving. For folder b, "b?cursor=2" replaces the
    // last segment with itself and stays in the listing, while the root's own cursor page has a
    // shorter path and leaves it.
    const std::vector<Case> cases = {
        {"", "x/", leavesRoot + "x/)"},
        {"", "./x/y?cursor=2", leavesRoot + "./x/y?cursor=2)"},
        {"", "../tree/main/x", leavesRoot + "../tree/main/x)"},
        {"", hub.baseURL() + "/api/models/owner/other/tree/main?cursor=2",
         leavesRoot + hub.baseURL() + "/api/models/owner/other/tree/main?cursor=2)"},
        {"b", "?cursor=2", ""},
        {"b", "b?cursor=2", ""},
        {"b", root + "?cursor=2",
         "Failed to download the listing of owner/model/b: the hub's next page link leaves the listing of b (" +
             root + "?cursor=2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.next);
        std::vector<std::string> asked;
        auto serve = [&](const network::URL& url) {
            asked.push_back(url.absoluteString());
            // Only the first reply carries the link, so an accepted one leads to exactly one more
            // page.
            return page(R"([{"type": "file", "path": "p.txt", "size": 1}])", asked.size() == 1 ? c.next : "");
        };
        auto listing = [&] { return listTree("owner/model", "main", c.folder, everything(), serve); };
        if (c.refusal.empty()) {
            // Both pages list the same file and it appears twice: the walk joins pages without
            // removing duplicates.
            EXPECT_THAT(paths(listing()), ElementsAre("p.txt", "p.txt"));
            EXPECT_EQ(asked.size(), 2u);
        } else {
            EXPECT_EQ(refusalOf(listing), c.refusal);
            // The link is judged while its page is being read, so the address it names is not
            // requested.
            EXPECT_EQ(asked.size(), 1u);
        }
    }
}

TEST_F(HubTreeListerTest, NestingAndPagingHaveLimits) {
    // 64 folders below the listed one are read; one more is refused before it is asked for.
    std::string deepest;
    // Joins 64 names into "d/d/.../d"; only the first goes without a slash before it.
    for (size_t level = 0; level < kMaxTreeDepth; ++level) deepest += (level ? "/" : "") + std::string("d");
    foundation::writeFileAtomically(folder.path() / "owner/model" / deepest / "f.bin", std::string("x"));
    // The filter keeps the fixture's other files and folder b out, so the one file at the bottom
    // is the whole result.
    auto files = list("", [](const std::string& path, bool) { return path.starts_with("d"); });
    EXPECT_THAT(paths(files), ElementsAre(deepest + "/f.bin"));
    // Adds a 65th level. The listed root has depth 0 and the deepest accepted folder 64, so this
    // one fails the test 64 + 1 > 64.
    foundation::writeFileAtomically(folder.path() / "owner/model" / deepest / "d/g.bin", std::string("x"));
    EXPECT_EQ(refusalOf([&] { list(); }),
              "Failed to download the listing of owner/model: the hub's folders nest deeper than 64 "
              "levels (at " + deepest + "/d)");
    EXPECT_TRUE(hub.requests(std::string(kRoot) + "/" + deepest + "/d").empty());

    // A hub that always has one more page.
    size_t asked = 0;
    // Reply n links to cursor n, a fresh address on the same path each time. Neither the repeat
    // check nor the path check can stop it, which leaves the page limit.
    auto endless = [&](const network::URL&) {
        ++asked;
        std::string number = std::to_string(asked);
        return page(R"([{"type": "file", "path": "f)" + number + R"(.bin", "size": 1}])",
                    hub.baseURL() + kRoot + "?cursor=" + number);
    };
    EXPECT_EQ(refusalOf([&] { listTree("owner/model", "main", "", everything(), endless); }),
              "Failed to download the listing of owner/model: the hub's listing runs past 10000 "
              "pages");
    // The limit is tested before a request is recorded and sent, so exactly 10000 pages are asked
    // for and the next one is refused.
    EXPECT_EQ(asked, kMaxTreePages);
}

TEST_F(HubTreeListerTest, ListedSizesMustBeSane) {
    auto listing = [](std::string body) {
        // The body is captured by value because the returned function outlives this call.
        return [body](const network::URL&) { return page(body); };
    };
    auto files = listTree("owner/model", "main", "", everything(), listing(R"([
        {"type": "file", "path": "negative.bin", "size": -5},
        {"type": "file", "path": "large.bin", "size": 1099511627776}
    ])"));
    // A negative size is listed as unknown, not refused, and adds nothing to the total.
    EXPECT_EQ(files[0].size, -1);
    EXPECT_EQ(files[1].size, int64_t(1) << 40);
    // The limit is 2^50 bytes. Sizes above it are cut to the limit plus one and refused at that
    // entry, so the largest 64-bit values are never added together. In the last body the first
    // file fills the limit exactly and the single byte after it is too much.
    for (const char* body : {
             R"([{"type": "file", "path": "a.bin", "size": 9223372036854775807},
                 {"type": "file", "path": "b.bin", "size": 9223372036854775807}])",
             R"([{"type": "file", "path": "a.bin", "size": 18446744073709551615}])",
             R"([{"type": "file", "path": "a.bin", "size": 1125899906842624},
                 {"type": "file", "path": "b.bin", "size": 1}])"}) {
        EXPECT_THAT(refusalOf([&] { listTree("owner/model", "main", "", everything(), listing(body)); }),
                    ::testing::HasSubstr("the hub's listing gives file sizes adding up to more than "
                                         "1 PiB"))
            << body;
    }
}

TEST_F(HubTreeListerTest, FolderNamesAreEscapedInTheAddress) {
    foundation::writeFileAtomically(folder.path() / "owner/model/My Voices/a b#1.bin", std::string("x"));
    EXPECT_THAT(paths(list()), ::testing::Contains("My Voices/a b#1.bin"));
    // The blank must travel as "%20". The "#" is part of a file name, which appears in the reply
    // but in no listing address.
    EXPECT_EQ(hub.requests(std::string(kRoot) + "/My%20Voices").size(), 1u);
}

TEST_F(HubTreeListerTest, FailuresEndTheWholeListing) {
    struct Row {
        std::string folder;
        Fault fault;
        std::string message;
    };
    // The test hub stands where a mirror would: its failures name it, not the public hub.
    const std::string host = hub.baseURL().substr(std::string("http://").size());
    ASSERT_TRUE(host.starts_with("127.0.0.1:")) << host;
    // Rate-limit messages name the folder being read, but refusals name what the caller asked to
    // list: a failure in folder b still says "owner/model". The root folder's name is empty, which
    // leaves two blanks in the HTML message.
    const Row rows[] = {
        {"", Fault::withStatus(429), host + " rate limit encountered: Rate limited while listing files (HTTP 429)"},
        {"b", Fault::withStatus(503, "5"),
         host + " rate limit encountered: Rate limited while listing files in b (HTTP 503)"},
        {"", Fault::of(Fault::Kind::htmlBody),
         host + " returned HTML instead of JSON for  (rate limit or server issue): "
                "<!DOCTYPE html><html><body>Too many requests</body></html>"},
        // Refusals and bodies that are no listing, as real servers send them: named with the
        // status and the first line, never as a parse error.
        {"", Fault::withBody(403, "Cannot access gated repo for url https://hub/owner/model.\nIt is restricted.",
                             "text/plain; charset=utf-8"),
         "The model hub at " + host + " refused owner/model (HTTP 403: Cannot access gated repo for url "
                                      "https://hub/owner/model.)"},
        {"", Fault::withBody(404, R"({"error":"Repository not found"})", "application/json"),
         "The model hub at " + host + " refused owner/model (HTTP 404: {\"error\":\"Repository not found\"})"},
        {"b", Fault::withStatus(500), "The model hub at " + host + " refused owner/model (HTTP 500: {\"error\":\"scripted failure\"})"},
        {"", Fault::withBody(200, "Cannot list this repository\n", "text/plain"),
         "The model hub at " + host + " sent no file listing for owner/model (HTTP 200: Cannot list this repository)"},
        {"", Fault::withBody(200, R"({"error": "no listing here"})", "application/json"),
         "The model hub at " + host + " sent no file listing for owner/model (HTTP 200: {\"error\": \"no listing here\"})"},
    };
    for (const auto& row : rows) {
        // The fault is set on one folder while the listing starts at the root: for "b" the root
        // page is read first, and its files must not be returned once the sub-folder fails.
        hub.script(kRoot + (row.folder.empty() ? "" : "/" + row.folder), {row.fault});
        try {
            list();
            ADD_FAILURE() << row.message;
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.what(), row.message);
        }
    }
    hub.script(kRoot, {Fault::of(Fault::Kind::emptyBody)});
    // Only a failure is required here, whatever its type: an empty body must not pass for a
    // repository without files.
    EXPECT_THROW(list(), std::exception);
}

// A listing page is read up to 8 MiB and no further, whether it announces its length or not.
TEST_F(HubTreeListerTest, APagePast8MiBFailsWithTheSizeReason) {
    // 9 MiB is 9437184 bytes against a limit of 8388608. The first fault gives a length as well,
    // the second does not.
    for (const Fault& fault : {Fault::generated(9 << 20, 9 << 20), Fault::generated(9 << 20)}) {
        hub.script(kRoot, {fault});
        try {
            list();
            ADD_FAILURE() << "a 9 MiB page was read";
        } catch (const foundation::Error& error) {
            EXPECT_EQ(error.code(), foundation::URLErrorCode::dataLengthExceedsMaximum);
            EXPECT_THAT(error.what(), ::testing::HasSubstr("(8388608 bytes)"));
        }
    }
}

TEST_F(HubTreeListerTest, EntriesAreReadDefensively) {
    // An "lfs" key decides the identity even when it is null: that entry gets none, and its "oid"
    // is not used instead. For x.bin the size is the entry's own 5, not the 9 inside "lfs".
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
        response.statusCode = 200;
        return std::make_pair(std::vector<uint8_t>(page.begin(), page.end()), response);
    });
    EXPECT_THAT(asked, ElementsAre(hub.baseURL() + kRoot));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], (RemoteFile{"x.bin", 5, RemoteFile::LfsSHA256{"sha"}}));
    EXPECT_EQ(files[1], (RemoteFile{"nulllfs.bin", -1, std::nullopt}));
    EXPECT_EQ(files[2], (RemoteFile{"nosize.bin", -1, RemoteFile::GitBlobSHA1{"blob"}}));
    // The four are "../escape.bin", "/etc/passwd", "a//b" and the path with a backslash. The
    // symlink and the entries without a path are dropped earlier, without a warning.
    EXPECT_EQ(log.messages("HFTreeLister").size(), 4u);  // one warning per unsafe path
}

// Listing pages as the hub writes them (a "Link" field on the first line, the body after it).
// Every address gets that same reply, so a walk that goes on past three requests found a new
// address in one fixed reply again and again: a next link or a folder that resolves to the
// page already listed must end it at once (a relative link such as "x/" once led to 10,000
// pages, each longer than the one before, for a single input).
TEST_F(HubTreeListerTest, ListingPagesAreReadWithoutFailing) {
    const std::string next = "<" + hub.baseURL() + kRoot + "?cursor=ZXlKbWFXeGxYMjVoYldVaU9pSmlJbjA9>; rel=\"next\"";
    // A seed that starts with a line break has an empty first line and so no Link field.
    const std::vector<std::string> seeds = {
        "\n" R"([{"type":"file","oid":"a6344aac8c09253b3b630fb776ae94478aa0275b","size":1519,"path":".gitattributes"},)"
        R"({"type":"directory","oid":"0c3b2b1f2d4e6a8c0e1f3a5b7c9d1e3f5a7b9c1d","size":0,"path":"Decoder.mlmodelc"},)"
        R"({"type":"file","oid":"5f3b0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a","size":2455,"lfs":{"oid":)"
        R"("d1c5e8f0a2b4c6d8e0f2a4b6c8d0e2f4a6b8c0d2e4f6a8b0c2d4e6f8a0b2c4d6","size":2455,"pointerSize":132},)"
        R"("path":"config.json"},{"type":"file","oid":"9e2d","size":8392,"path":"parakeet_vocab.json"}])",
        next + "\n" R"([{"type":"file","oid":"7c1e","size":1203456,"lfs":{"oid":"0b1d","size":1203456,)"
        R"("pointerSize":135},"xetHash":"4f0a","path":"Decoder.mlmodelc/weights/weight.bin",)"
        R"("lastCommit":{"id":"3a5c","title":"Upload","date":"2025-01-08T12:00:00.000Z"},)"
        R"("securityFileStatus":{"status":"safe"}},)"
        R"({"type":"directory","oid":"e5f7","size":0,"path":"Decoder.mlmodelc/analytics"}])",
        "\n[]",
        // A relative next link that adds to the path: refused at once.
        "<x/>; rel=\"next\"\n" R"([{"type":"file","oid":"9e2d","size":12,"path":"notes.txt"}])",
    };
    auto options = fuzz::fromEnvironment(
        {.runs = 20000,
         .dictionary = {"{", "}", "[", "]", ",", "\"directory\"", "\"file\"", "\"path\":", "\"size\":",
                        "\"lfs\":", "\"oid\":", "/", "..", "rel=\"next\"", "null"}});
    EXPECT_NO_THROW(fuzz::run(seeds, [&](const std::string& input) {
        // Without a line break the whole input becomes the link and the body is empty. Both
        // positions are held to the input's length, because substr throws when it starts past the
        // end.
        size_t lineEnd = std::min(input.find('\n'), input.size());
        std::string link = input.substr(0, lineEnd);
        std::string body = input.substr(std::min(lineEnd + 1, input.size()));
        std::size_t requests = 0;
        auto serve = [&](const network::URL& address) {
            // One fixed reply repeats itself quickly: the root lists "Decoder.mlmodelc", that
            // folder's page lists it again, and the walk is refused after two requests.
            if (++requests > 3)
                throw std::logic_error("the walk asked for a fourth page: " + address.absoluteString());
            auto reply = page(body);
            // Added as raw text instead of through page(), so the mutated line is not wrapped into
            // a well-formed link.
            if (!link.empty()) reply.second.headers.add("Link", link);
            return reply;
        };
        std::vector<RemoteFile> files;
        try {
            // Refusals and the JSON errors named below are accepted outcomes and leave `files`
            // empty. The logic_error of `serve` is not among them, so it escapes and fails the
            // run.
            files = listTree("owner/model", "main", "", everything(), serve);
        } catch (const DownloadError&) {
        } catch (const nlohmann::json::parse_error&) {
        } catch (const nlohmann::json::out_of_range&) {  // a number too large for a double
        }
        int64_t total = 0;
        for (const auto& file : files) {
            if (!isSafeRepositoryPath(file.path)) throw std::logic_error("unsafe path listed");
            // Compares with what is left under the limit instead of adding first, so the check
            // itself cannot overflow.
            if (file.size < -1 || file.size > kMaxListedBytes - total)
                throw std::logic_error("size out of range");
            // An unknown size is -1 and must count as 0, or it would lower the total.
            total += std::max<int64_t>(file.size, 0);
        }
    }, options));
}

TEST_F(HubTreeListerTest, OfflineModeSendsNothing) {
    ModelHub::setOfflineMode(true);
    try {
        // Goes through the session overload, where offline mode is checked before a request is
        // built; the message carries the path of the page that would have been asked for.
        list("b");
        FAIL();
    } catch (const DownloadError& error) {
        EXPECT_STREQ(error.what(), "Velomir offline mode: listTree(/api/models/owner/model/tree/main/b) blocked");
    }
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
}  // namespace velomir
