/*
 * Checks how the previous-versions list is fetched, filtered and logged, along with the rollback
 * self-test. The ListService tests store the hub's address as the override, write a list file for
 * the hub and call the real fetch(), so address, request, decoding and log lines are covered
 * together. The eligibility test calls the filter directly, without a server. The suite test runs
 * the self-test once as it is and once with a switch that makes one check fail.
 */
#include "Sources/Quendra/Updates/PreviousVersion.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/RollbackSelfTest.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Updates/testdata/ReleaseFixture.hpp"
#include "tools/testhub/TestHub.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quendra::PreviousVersion {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Only its form matters here: it must decode to 64 bytes to get past the filter. These tests never
// verify it against an archive.
constexpr const char* kSignature =
    "xOy0lFwaA4JyRRPtaJNkjQpR+qfMZVHLkWDo+YWdOsOmOb8nv/NnVRMR4WkXi+G3GswqEoAfl7sg+8wgmQXeDw==";

// The list asked of the test hub through the "previousVersionsURL" override, as a server
// written by others answers it (pretty-printed, keys in another order, extra keys).
class ListService : public ::testing::Test {
protected:
    // The override leads fetch() to the hub instead of the real service. The hub is on the
    // loopback address, where plain http is accepted.
    void SetUp() override {
        fs::create_directories(home.root() / "hub" / "o" / "r");
        store.set(foundation::DefaultsValue(hub.baseURL() + "/o/r/resolve/main/list.json"), kOverrideKey);
    }

    // Rewrites the served file before asking, so one test can ask several times with different
    // lists. A scripted fault on the same path takes the place of the file.
    Outcome ask(const std::string& body) {
        foundation::writeFileAtomically(home.root() / "hub" / "o" / "r" / "list.json", body);
        return fetch(session, store, running);
    }

    // `extra` goes in after the last field, so it has to start with its own comma, as in ",
    // \"note\": null".
    std::string entry(const std::string& version, const std::string& extra = "") {
        return "{\n  \"ed_signature\": \"" + std::string(kSignature) + "\",\n  \"length\": 16126177,\n  \"url\": \"" +
               hub.baseURL() + "/d/" + version + "\",\n  \"version\": \"" + version +
               "\",\n  \"build\": \"202610301810\",\n  \"channel\": \"stable\"" + extra + "\n}";
    }

    std::string log() { return quendra::testing::readBytes(appLogFile()); }

    quendra::testing::TemporaryHome home;
    testhub::TestHub hub{home.root() / "hub"};
    network::HTTPSession session;
    MemoryStore store;
    PreviousVersionInstaller::Running running{"/x/Quendra", "app.quendra.Quendra", "1.0.21", "202611080900", ""};
};

TEST_F(ListService, OffersLogsAndDropsUnsafeVersions) {
    // "1.0.20/x" is dropped while its neighbours stay, and a null note counts as no note instead
    // of spoiling the reply.
    auto outcome = ask("{\"versions\": [" + entry("1.0.20") + "," + entry("1.0.20/x") + "," + entry("1.0.19", ", \"note\": null") + "]}");
    EXPECT_EQ(describe(outcome), "versions([1.0.20, 1.0.19])");
    EXPECT_THAT(log(), HasSubstr("rollback: asking 127.0.0.1/o/r/resolve/main/list.json (current 1.0.21, build 202611080900)"));
    EXPECT_THAT(log(), HasSubstr("rollback: HTTP 200: offered 1.0.20 (build 202610301810), 1.0.19 (build 202610301810)"));
    auto requests = hub.requests("/o/r/resolve/main/list.json");
    ASSERT_EQ(requests.size(), 1u);
    // The running version and build travel as query items, while the logged address shows none of
    // the query.
    EXPECT_EQ(requests[0].query, "current=1.0.21&build=202611080900");
}

TEST_F(ListService, StatusesAndBadBodiesAreNoneOrOffline) {
    // The faults are used up in order, one per request, so the three asks below have to stay in
    // this order. The third answers 200 with HTML, which fails at decoding and not on its status.
    hub.script("/o/r/resolve/main/list.json", {testhub::Fault::withStatus(404), testhub::Fault::withStatus(500),
                                               testhub::Fault::of(testhub::Fault::Kind::htmlBody)});
    EXPECT_EQ(describe(ask("{\"versions\":[]}")), "none");
    EXPECT_THAT(log(), HasSubstr("rollback: HTTP 404: no eligible versions"));
    EXPECT_EQ(describe(ask("{\"versions\":[]}")), "offline");
    EXPECT_THAT(log(), HasSubstr("rollback: HTTP 500: treated as offline"));
    EXPECT_EQ(describe(ask("{\"versions\":[]}")), "offline");
    EXPECT_THAT(log(), HasSubstr("rollback: HTTP 200: treated as offline"));
}

TEST(Eligibility, OnlyTrustedAddressesAndSaneSizes) {
    auto offered = [](const std::string& url, int64_t length) {
        // One otherwise good entry older than the current version, so the count is 1 or 0 by
        // address and length alone.
        return eligible({{"1.0.20", std::nullopt, std::nullopt, url, length, kSignature, std::nullopt}}, "1.0.21").size();
    };
    EXPECT_EQ(offered("https://cdn.example/q.tar.gz", 1), 1u);
    EXPECT_EQ(offered("http://127.0.0.1:9/q.tar.gz", 1), 1u);
    EXPECT_EQ(offered("http://cdn.example/q.tar.gz", 1), 0u);
    EXPECT_EQ(offered("https://user:pw@cdn.example/q.tar.gz", 1), 0u);
    // The size limit is inclusive: exactly kLargestRelease bytes pass and one more doesn't.
    EXPECT_EQ(offered("https://cdn.example/q.tar.gz", kLargestRelease), 1u);
    EXPECT_EQ(offered("https://cdn.example/q.tar.gz", kLargestRelease + 1), 0u);
}

TEST(RollbackSuite, PassesAndTheRedSwitchFailsExactlyOneCheck) {
    {
        // The inner scope ends this capture before the second one starts, so the two runs don't
        // share output.
        SelfTest::OutputCapture capture;
        EXPECT_TRUE(SelfTest::rollbackChecks());
        EXPECT_THAT(capture.text(), ::testing::EndsWith("rollback: all passed\n"));
        EXPECT_THAT(capture.text(), ::testing::Not(HasSubstr("FAIL")));
    }
    ::setenv("QUENDRA_ROLLBACK_RED", "1", 1);
    SelfTest::OutputCapture capture;
    // The result is kept and the variable cleared before any expectation runs, so the switch
    // doesn't reach later tests.
    const bool passed = SelfTest::rollbackChecks();
    ::unsetenv("QUENDRA_ROLLBACK_RED");
    EXPECT_FALSE(passed);
    // 16,126,177 bytes are 16.1 million and read as 16 MB; the switch makes the check want 17, so
    // this one has to fail.
    EXPECT_THAT(capture.text(), HasSubstr("FAIL rollback: 1.0.20's 16,126,177 bytes read 16 MB\n     got:  16\n     want: 17\n"));
    EXPECT_THAT(capture.text(), ::testing::EndsWith("rollback: 1 FAILED\n"));
}

}  // namespace
}  // namespace quendra::PreviousVersion
