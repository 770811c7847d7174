/*
 * Runs downloads against a local test hub and checks the returned errors, the files left on disk,
 * the log and the requests the hub saw. Faults scripted for a path are used up one per request, in
 * order, after which the hub serves the file normally. Many tests therefore let a first call fail,
 * then call again and look at how the second one continues. The fixture changes process-wide
 * settings before each test and puts them back afterwards.
 */
#include "Velomir/ModelHub/FileDownloader.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/FileFetcher.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"
#include "Velomir/ModelHub/PartialFile.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestHubFiles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <set>
#include <thread>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testhub::Fault;
using Kind = testhub::Fault::Kind;

// The path as the hub sees it, used both to script faults and to look up recorded requests.
constexpr const char* kFilePath = "/owner/model/resolve/main/weights.bin";

// The pattern repeats every 251 bytes, which does not divide the sizes used here, so misplaced
// bytes show up: offset 32768 holds seed + 11, while offset 0 holds seed. Another seed changes
// every byte but keeps the size.
std::string content(size_t size, char seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 31 % 251);
    return out;
}

// A test hub serving owner/model with one 64 KiB file, and a cache folder for partial files.
class FileDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeServed(content(65536, 'a'));
        ModelRegistry::setBaseURL(hub.baseURL());
        // Retry pauses shrink to a hundredth, so a pause of 1 second takes 10 ms.
        RetryPolicy::setDelayScale(0.01);
        environment.set("HF_TOKEN", "secret-token");
    }
    // These settings outlive the fixture object and would otherwise leak into the next test. A
    // silence limit of 0 brings back the default.
    void TearDown() override {
        ModelRegistry::clearBaseURL();
        RetryPolicy::setDelayScale(1.0);
        ModelHub::setOfflineMode(false);
        setHubSilenceLimit(0);
    }
    void writeServed(const std::string& bytes) {
        foundation::writeFileAtomically(folder.path() / "hub/owner/model/weights.bin", bytes);
    }
    std::string served() const {
        return foundation::readFileText(folder.path() / "hub/owner/model/weights.bin");
    }
    FileDownload download(int64_t expectedSize = 65536) const {
        FileDownload d;
        d.partialFile = partial;
        d.validatorFile = fs::path(partial.string() + ".etag");
        d.expectedSize = expectedSize;
        d.path = "weights.bin";
        // No transfer can fall below a floor of 0 bytes, so a slow machine does not cause a stall
        // error. The stall test sets its own floor.
        d.minStallBytes = 0;
        return d;
    }
    network::HTTPRequest request() const {
        return hubRequest(ModelRegistry::resolveURL("owner/model", "weights.bin", "main"), 5);
    }
    // Runs downloadFile under the retry loop the way repository downloads do.
    fs::path downloadWithRetry(FileDownload d) {
        return ModelHub::withRetryResult("weights.bin", 4, 1.0, logger, [&](int attempt) {
            d.attempt = attempt;
            return downloadFile(request(), d);
        });
    }
    std::string partialText() const { return foundation::readFileText(partial); }

    // The order of these members matters: the hub and the partial path are built from the folder's
    // path, so the folder must be declared before them. It is also destroyed after the hub that
    // serves from it.
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    testhub::CapturedLog log;
    testhub::TestHub hub{folder.path() / "hub"};
    fs::path partial = folder.path() / "cache/weights.bin.partial";
    AppLogger logger{"DownloadUtils"};
};

// The first reply breaks off at 32768 of 65536 bytes and the second try fetches the rest.
// Comparing the whole text shows that the two halves join without a gap or an overlap.
TEST_F(FileDownloaderTest, ADownloadCutAtHalfResumesAndEndsByteIdentical) {
    fs::create_directories(partial.parent_path());
    hub.script(kFilePath, {Fault::closeMidBody(32768)});
    EXPECT_EQ(downloadWithRetry(download()), partial);
    EXPECT_EQ(partialText(), served());
    EXPECT_FALSE(fs::exists(partial.string() + ".etag"));

    auto asked = hub.requests(kFilePath);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].range);
    EXPECT_EQ(asked[0].authorization, "Bearer secret-token");
    EXPECT_EQ(asked[1].range, "bytes=32768-");
    // The hub's tag is the quoted SHA-256 of the file, and it must come back exactly as it was
    // sent, quotes included.
    EXPECT_EQ(asked[1].ifRange, "\"" + testhub::sha256Hex(served()) + "\"");
    // The first try found nothing on disk, so the resume line first appears with attempt 2.
    EXPECT_THAT(log.messages("DownloadUtils"),
                ::testing::Contains("Resuming weights.bin from byte 32768 (attempt 2)"));
}

TEST_F(FileDownloaderTest, AChangedFileRestartsFromZero) {
    fs::create_directories(partial.parent_path());
    hub.script(kFilePath, {Fault::closeMidBody(32768)});
    // Called without the retry loop, so the transport error reaches the test and the half file
    // stays on disk.
    EXPECT_THROW(downloadFile(request(), download()), foundation::Error);
    EXPECT_EQ(partialText().size(), 32768u);
    // The size stays the same, which leaves the validator as the only sign that the kept half is
    // out of date.
    writeServed(content(65536, 'z'));  // new version, new ETag
    std::vector<int64_t> progress;
    auto d = download();
    d.onProgress = [&](int64_t written, int64_t) { progress.push_back(written); };
    downloadFile(request(), d);
    EXPECT_EQ(partialText(), served());
    ASSERT_FALSE(progress.empty());
    // A resumed transfer would report 32768 or more from its first call.
    EXPECT_LT(progress.front(), 32768);  // counted from byte 0 again
    // The range was still asked for. It is the hub, comparing the tag, that chose to send the
    // whole file.
    EXPECT_EQ(hub.requests(kFilePath).back().range, "bytes=32768-");
}

// A resumed reply that gives no total: the whole size is the resumed part plus the announced
// length, unless that length is beyond any file.
TEST_F(FileDownloaderTest, APartialReplyWithoutATotalAddsItsLengthToTheResumedPart) {
    // In the first row the total is 32768 kept plus 32768 to come, 65536. In the second, adding
    // 32768 to the largest int64_t would overflow, so the total must be reported as unknown, -1.
    const std::pair<size_t, int64_t> rows[] = {
        {0, 65536},
        {size_t(std::numeric_limits<int64_t>::max()), -1},
    };
    for (const auto& [announced, total] : rows) {
        fs::remove(partial);
        fs::create_directories(partial.parent_path());
        hub.script(kFilePath, {Fault::closeMidBody(32768), Fault::unknownTotal(announced)});
        EXPECT_THROW(downloadFile(request(), download()), foundation::Error);
        // A set keeps distinct values, so equality with a single element shows that progress was
        // reported and that every report gave the same total.
        std::set<int64_t> totals;
        auto d = download();
        d.onProgress = [&](int64_t, int64_t expectedTotal) { totals.insert(expectedTotal); };
        try {
            downloadFile(request(), d);  // the body ends before a length beyond any file
        } catch (const foundation::Error&) {
        }
        EXPECT_EQ(totals, std::set<int64_t>{total}) << announced;
    }
}

// HTTP allows only a strong validator in If-Range, so with a weak tag the stored text must be the
// modification date instead.
TEST_F(FileDownloaderTest, WeakTagsFallBackToTheDate) {
    fs::create_directories(partial.parent_path());
    hub.setETagStyle(testhub::ETagStyle::weak);
    hub.script(kFilePath, {Fault::closeMidBody(1000)});
    EXPECT_THROW(downloadFile(request(), download()), foundation::Error);
    std::string validator = foundation::readFileText(partial.string() + ".etag");
    // HTTP dates end in GMT, which tells a stored date from a stored tag.
    EXPECT_THAT(validator, ::testing::EndsWith(" GMT"));
    downloadFile(request(), download());
    EXPECT_EQ(hub.requests(kFilePath).back().ifRange, validator);
    EXPECT_EQ(partialText(), served());
}

// The second call asks to continue at byte 20000, gets a range that starts elsewhere and has to
// start over by itself.
TEST_F(FileDownloaderTest, APartialReplyThatDoesNotContinueTheFileRestartsFromZero) {
    fs::create_directories(partial.parent_path());
    hub.script(kFilePath, {Fault::closeMidBody(20000), Fault::of(Kind::wrongRange)});
    EXPECT_THROW(downloadFile(request(), download()), foundation::Error);
    downloadFile(request(), download());
    EXPECT_EQ(partialText(), served());
    auto asked = hub.requests(kFilePath);
    // Two calls make three requests: the restart happens inside the second call, with no retry
    // loop involved, and carries no Range header.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].range, "bytes=20000-");
    EXPECT_FALSE(asked[2].range);
}

TEST_F(FileDownloaderTest, RetryAfterIsHonouredThroughTheScaledPause) {
    // The server asks for 2 seconds, which this scale turns into 200 ms. Under the fixture's 0.01
    // it would be 20 ms, too short to tell from ordinary delay.
    RetryPolicy::setDelayScale(0.1);
    hub.script(kFilePath, {Fault::withStatus(429, "2")});
    auto start = std::chrono::steady_clock::now();
    downloadWithRetry(download());
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    // Staying under the unscaled 2 seconds shows that the scale was applied to the server's pause
    // as well. The log line still names the unscaled value.
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_THAT(log.messages("DownloadUtils"),
                ::testing::Contains(::testing::EndsWith("Retrying in 2.0s (server Retry-After).")));
}

// The error thrown must be that of the fourth try. A 503 is reported as rate limiting just like a
// 429, and the 500 in between is retried too.
TEST_F(FileDownloaderTest, FourFailuresGiveUpWithTheLastError) {
    hub.script(kFilePath, {Fault::withStatus(503), Fault::withStatus(500), Fault::withStatus(429),
                           Fault::withStatus(503)});
    try {
        downloadWithRetry(download());
        FAIL() << "the download succeeded";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Case::rateLimited);
        // The message names the host and port without the scheme, hence the cut.
        EXPECT_EQ(error.what(), hub.baseURL().substr(std::string("http://").size()) +
                                    " rate limit encountered: Rate limited while downloading weights.bin (HTTP 503)");
    }
    EXPECT_EQ(hub.requests(kFilePath).size(), 4u);
}

TEST_F(FileDownloaderTest, BadRepliesFailWithTheirReason) {
    struct Row {
        Fault fault;
        std::string message;
        bool partialKept;
    };
    // A refusal is named with its status and the first line of its body, as the server sent it.
    const std::string refused = "The model hub at " + hub.baseURL().substr(std::string("http://").size()) +
                                " refused weights.bin (HTTP ";
    // Replies whose body was taken as the file and then failed its check leave no partial file,
    // and neither does a 416. The other refusals keep it, since they say nothing about the bytes
    // on disk. The 403 row starts its body with an empty line, so the message must use the first
    // line that has text; the 401 row has no body, so the message ends after the status.
    const Row rows[] = {
        {Fault::of(Kind::htmlContentType),
         "Downloaded artifact for weights.bin is invalid (server returned Content-Type: "
         "text/html; charset=utf-8); refusing to cache it.", false},
        {Fault::of(Kind::htmlBody),
         "Downloaded artifact for weights.bin is invalid (response body begins with HTML "
         "markup); refusing to cache it.", false},
        {Fault::of(Kind::emptyBody),
         "Downloaded artifact for weights.bin is invalid (empty file); refusing to cache it.", false},
        {Fault::of(Kind::wrongLength),
         "Downloaded artifact for weights.bin is invalid (size mismatch (expected 65536 bytes, "
         "got 32768)); refusing to cache it.", false},
        {Fault::withStatus(404), refused + "404: {\"error\":\"scripted failure\"})", true},
        {Fault::withBody(403, "\nCannot access gated repo for url weights.bin.\nAccess is restricted.", "text/plain"),
         refused + "403: Cannot access gated repo for url weights.bin.)", true},
        {Fault::withBody(401, "", "text/plain"), refused + "401)", true},
        {Fault::withStatus(416),
         "Downloaded artifact for weights.bin is invalid (server rejected resume range (416)); "
         "refusing to cache it.", false},
    };
    for (const auto& row : rows) {
        // Both files are written anew for each row because the row before may have deleted them.
        // With 10 bytes and a tag on disk, each call starts out as a resume.
        foundation::writeFileAtomically(partial, std::string(10, 'p'));
        foundation::writeFileAtomically(partial.string() + ".etag", std::string("\"old\""));
        hub.script(kFilePath, {row.fault});
        try {
            downloadFile(request(), download());
            ADD_FAILURE() << row.message;
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.what(), row.message);
        }
        EXPECT_EQ(fs::exists(partial), row.partialKept) << row.message;
    }
}

// A body longer than the listed size is called off as it passes the size, whether the reply
// announces its length or not and on a fresh start or a resume, and leaves no partial file.
TEST_F(FileDownloaderTest, ABodyPastTheListedSizeStopsThereAndLeavesNoPartialFile) {
    const std::string reason = "Downloaded artifact for weights.bin is invalid (size mismatch (expected 65536 "
                               "bytes, the server sent more)); refusing to cache it.";
    struct Row {
        const char* name;
        Fault fault;
        bool resume;
    };
    // The generated bodies are 64 MiB, 1024 times the listed 65536 bytes. The last row resumes at
    // byte 10 of a file that really has 200000 bytes, so the limit must count the kept bytes as
    // well as the arriving ones.
    const Row rows[] = {
        {"announced", Fault::generated(64 << 20, 64 << 20), false},
        {"unannounced", Fault::generated(64 << 20), false},
        {"a resume of a larger file", Fault::none(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::create_directories(partial.parent_path());
        writeServed(content(row.resume ? 200000 : 65536, 'a'));
        if (row.resume) {
            foundation::writeFileAtomically(partial, served().substr(0, 10));
            // The tag has to match the served file, or the hub would send it whole and the row
            // would no longer test a resume.
            foundation::writeFileAtomically(partial.string() + ".etag", "\"" + testhub::sha256Hex(served()) + "\"");
        }
        hub.script(kFilePath, {row.fault});
        int64_t mostWritten = 0;
        FileDownload d = download();
        d.onProgress = [&](int64_t written, int64_t) { mostWritten = std::max(mostWritten, written); };
        try {
            downloadFile(request(), d);
            ADD_FAILURE() << "a body past the listed size was taken";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.what(), reason);
        }
        // The excess must be noticed before it is counted as written: progress may reach the
        // listed size but not pass it.
        EXPECT_LE(mostWritten, 65536);
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_FALSE(fs::exists(partial.string() + ".etag"));
    }
}

TEST_F(FileDownloaderTest, CompletePartialFilesNeedNoRequestAndUnusableOnesAreDropped) {
    foundation::writeFileAtomically(partial, served());
    // The tag is not the hub's, which goes unnoticed because a partial file of full size is judged
    // by its content alone, without a request.
    foundation::writeFileAtomically(partial.string() + ".etag", std::string("\"tag\"\n"));
    downloadFile(request(), download());
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_FALSE(fs::exists(partial.string() + ".etag"));

    foundation::writeFileAtomically(partial, std::string(100, 'x'));
    // A validator of blanks is trimmed to nothing, so the 100 bytes beside it are dropped and the
    // request carries no Range header.
    foundation::writeFileAtomically(partial.string() + ".etag", std::string(" \n"));
    downloadFile(request(), download());
    EXPECT_FALSE(hub.requests(kFilePath).back().range);
    EXPECT_EQ(partialText(), served());
}

TEST_F(FileDownloaderTest, AStalledTransferIsCalledOff) {
    hub.script(kFilePath, {Fault::trickle(512, 0.05)});
    auto d = download();
    // The floor is 1048576 bytes per window of 0.2 seconds, far above what the trickle delivers.
    d.minStallBytes = 1 << 20;
    d.stallWindow = 0.2;
    try {
        downloadFile(request(), d);
        FAIL() << "the trickle finished";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Case::stalled);
    }
    // The log line gives the window in whole seconds, so 0.2 appears as 0s.
    EXPECT_THAT(log.messages("DownloadUtils"),
                ::testing::Contains("Download of weights.bin stalled (<1048576 bytes in 0s); "
                                    "cancelling for retry."));
    // A stall says nothing against the bytes already written, so they stay for the next attempt to
    // resume.
    EXPECT_TRUE(fs::exists(partial));
}

// A server that never answers, or falls silent after half the file, is given up after the hub's
// silence limit each time (shortened here), and every one of the four tries ends that way: the
// retries resume what the earlier ones wrote, and the whole takes the tries' silences, no more.
TEST_F(FileDownloaderTest, AServerThatFallsSilentIsGivenUpAfterTheSilenceLimit) {
    constexpr double kLimit = 0.3;
    setHubSilenceLimit(kLimit);
    for (const Fault& fault : {Fault::of(Kind::silent), Fault::silentAfter(32768)}) {
        SCOPED_TRACE(fault.kind == Kind::silent ? "silent" : "silent after half");
        deletePartial(partial);
        hub.script(kFilePath, {fault, fault, fault, fault});
        // The hub's record grows across both rounds of the loop, so each round counts only the
        // requests added since this point.
        const size_t before = hub.requests(kFilePath).size();
        const auto started = std::chrono::steady_clock::now();
        try {
            downloadWithRetry(download());
            ADD_FAILURE() << "the silent server gave a file";
        } catch (const foundation::Error& error) {
            EXPECT_TRUE(error.is(foundation::kURLErrorDomain, foundation::URLErrorCode::timedOut)) << error.what();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Four tries that each wait out 0.3 seconds take at least 1.2 seconds; a shorter run would
        // mean that a try gave up early.
        EXPECT_GE(seconds, 4 * kLimit);
        EXPECT_LT(seconds, 4 * kLimit + 5);  // the retries' scaled pauses and the test hub's replies
        EXPECT_EQ(hub.requests(kFilePath).size() - before, 4u);
        // With the second fault the first try writes 32768 bytes and the resumed tries add none.
        // Any other size would mean that bytes were lost or appended twice.
        EXPECT_EQ(partialFileSize(partial), fault.kind == Kind::silent ? 0 : 32768);
    }
    setHubSilenceLimit(0);
    EXPECT_EQ(hubSilenceLimit(), kHubSilenceLimit);
    // A request that asks for a timeout of 1800 is held to the silence limit.
    EXPECT_EQ(hubRequest(ModelRegistry::resolveURL("owner/model", "weights.bin", "main"), 1800).timeoutInterval,
              kHubSilenceLimit);
}

TEST_F(FileDownloaderTest, CancellationBeforeAndDuringTheTransfer) {
    foundation::CancellationToken early;
    early.cancel();
    {
        // The scope ends with this block, so the cancelled token no longer applies to the second
        // half of the test.
        foundation::CancellationScope scope(early);
        EXPECT_THROW(downloadFile(request(), download()), foundation::CancellationError);
    }
    EXPECT_TRUE(hub.requests().empty());

    hub.script(kFilePath, {Fault::trickle(1024, 0.02)});
    // Called off once the first bytes have arrived: during the transfer, however slow the machine.
    foundation::CancellationToken token;
    // The token is captured by value and its copy cancels the transfer below, so copies share
    // their state. The path is copied too, which keeps the thread away from the fixture's members.
    std::thread canceller([token, path = partial] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The wait is bounded, and the token is cancelled even when no byte arrives, so the join
        // below cannot hang on this loop.
        while (partialFileSize(path) <= 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        token.cancel();
    });
    foundation::CancellationScope scope(token);
    try {
        downloadFile(request(), download());
        // A fatal assertion would return here with the thread still joinable, and destroying such
        // a thread ends the process.
        ADD_FAILURE() << "the transfer was not called off";
    } catch (const foundation::Error& error) {
        // Cancelling during the transfer arrives as a URL error, unlike the CancellationError
        // thrown when the token was cancelled beforehand.
        EXPECT_TRUE(error.is(foundation::kURLErrorDomain, foundation::URLErrorCode::cancelled));
    }
    canceller.join();
    EXPECT_GT(partialFileSize(partial), 0);
}

TEST_F(FileDownloaderTest, TheTokenIsNotForwardedToAnotherServer) {
    testhub::TemporaryFolder otherFolder;
    // The second hub has the same folder layout and the same bytes, so the redirected path
    // resolves there and the result passes the size check.
    foundation::writeFileAtomically(otherFolder.path() / "owner/model/weights.bin", served());
    testhub::TestHub other(otherFolder.path());
    hub.script(kFilePath, {Fault::redirect(other.baseURL() + kFilePath)});
    downloadFile(request(), download());
    EXPECT_EQ(hub.requests(kFilePath).at(0).authorization, "Bearer secret-token");
    ASSERT_EQ(other.requests(kFilePath).size(), 1u);
    // The bearer token belongs to the first hub. The redirect must be followed without it, even
    // though the download itself succeeds.
    EXPECT_FALSE(other.requests(kFilePath)[0].authorization);
    EXPECT_EQ(partialText(), served());
}

TEST_F(FileDownloaderTest, OfflineModeBlocksEveryEntryPoint) {
    ModelHub::setOfflineMode(true);
    auto url = ModelRegistry::resolveURL("owner/model", "weights.bin", "main");
    // Expects the call to throw, with a message that names the blocked entry point and its
    // argument. Reaching the line after the call is itself a failure.
    auto expectBlocked = [](auto&& call, const std::string& text) {
        try {
            call();
            ADD_FAILURE() << text;
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.what(), "Velomir offline mode: " + text + " blocked");
        }
    };
    expectBlocked([&] { downloadFile(request(), download()); }, "download(weights.bin)");
    expectBlocked([&] { ModelHub::fetchFile(url, "w"); }, "fetchFile(w)");
    expectBlocked([&] { ModelHub::fetchWithAuth(url); }, "fetchWithAuth(" + url.absoluteString() + ")");
    // One check covers all three calls: the block has to come before any request is sent.
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(FileDownloaderTest, FetchingWholeFiles) {
    auto url = ModelRegistry::resolveURL("owner/model", "weights.bin", "main");
    hub.script(kFilePath, {Fault::of(Kind::htmlBody)});
    auto body = ModelHub::fetchFile(url, "weights.bin");
    EXPECT_EQ(std::string(body.begin(), body.end()), served());
    // The HTML body is not handed to the caller; a second request fetches the real bytes.
    EXPECT_EQ(hub.requests(kFilePath).size(), 2u);

    auto missing = ModelRegistry::resolveURL("owner/model", "none.bin", "main");
    // A 404 comes back here as an ordinary reply with its body, not as an exception, so callers of
    // this function have to look at the status themselves.
    auto [errorBody, reply] = ModelHub::fetchWithAuth(missing);
    EXPECT_EQ(reply.statusCode, 404);
    EXPECT_FALSE(errorBody.empty());
}

}  // namespace
}  // namespace velomir
