/*
 * Covers the updater at two levels: its functions called directly with fixed values, and the built
 * program started with --check-update against a local test hub. For the second level the fixture
 * writes the feed's reply and the settings file into a temporary home, runs the program and hands
 * back its exit status and output. The hub records the requests, so a test can also see what was
 * sent. A scripted fault takes the place of the reply file where the service has to fail.
 */
#include "Sources/Quendra/Updates/Updater.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "tools/testhub/TestHub.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::Updater {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Updater, VersionOrderIsNumberByNumber) {
    // The rows cover both directions, padding and odd pieces: "1.x" and "1.-1" both read as 1, 0
    // and so tie with "1.0", and the empty version ties with "0". The first difference decides, so
    // 2 beats 1.99.99 whatever follows.
    const struct {
        const char *a, *b;
        bool newer;
    } rows[] = {{"1.0.15", "1.0.9", true}, {"1.0.9", "1.0.15", false}, {"1.0.20", "1.0.20.0", false},
                {"1.0.20.1", "1.0.20", true}, {"1..2", "1.2", false},   {"1.x", "1.0", false},
                {"2", "1.99.99", true},          {"", "0", false},           {"1.-1", "1.0", false}};
    for (const auto& row : rows) EXPECT_EQ(isNewer(row.a, row.b), row.newer) << row.a << " vs " << row.b;
}

TEST(Updater, SettingQueryItemsReplacesNamesAndKeepsTheRest) {
    auto set = [](const std::string& text) {
        return settingQueryItems(*network::URL::parse(text), {{"current", "1.0.21 test"}, {"build", "7"}}).absoluteString();
    };
    // Without a query the first item starts one, and the space in the value becomes %20.
    EXPECT_EQ(set("https://h/v1/previous-versions"), "https://h/v1/previous-versions?current=1.0.21%20test&build=7");
    // The old build and current leave their places, keep=a moves to the front, and the new values
    // follow in the order given. The fragment stays at the very end.
    EXPECT_EQ(set("https://h/p?build=1&keep=a&current=x#top"), "https://h/p?keep=a&current=1.0.21%20test&build=7#top");
}

TEST(Updater, TheCheckLineSaysWhetherANewerReleaseIsOut) {
    EXPECT_EQ(checkUpdateLine("1.0.21", Release{"1.0.21", std::nullopt, "https://x/1"}), "this build 1.0.21; newest 1.0.21; up to date");
    EXPECT_EQ(checkUpdateLine("1.0.21", Release{"1.0.22", std::nullopt, "https://x/2"}),
              "this build 1.0.21; newest 1.0.22; update available: https://x/2");
    // A release without a version is the reply of a service that has published nothing; it must
    // not be taken for an update.
    EXPECT_EQ(checkUpdateLine("1.0.21", Release{}), "this build 1.0.21; newest none published; up to date");
    // A null field reads as absent, while a number in place of a text or a body that is not JSON
    // rejects the reply.
    EXPECT_EQ(decodeRelease("{\"version\":\"1.0.22\",\"notes\":null}"), (Release{"1.0.22", std::nullopt, std::nullopt}));
    EXPECT_FALSE(decodeRelease("{\"version\":1}").has_value());
    EXPECT_FALSE(decodeRelease("<html>").has_value());
}

// The real program against the test hub, with the feed address set in the user defaults of a
// temporary home.
class CheckUpdate : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(home.root() / "hub" / "o" / "r" / "v1"); }

    // Everything is written before the program starts, as it reads the feed address and the
    // sharing choice from the settings file. Each call writes that file again, which matters to a
    // test that compares it.
    foundation::ProcessResult run(bool share, const std::string& reply) {
        foundation::writeFileAtomically(home.root() / "hub" / "o" / "r" / "v1" / "version", reply);
        foundation::UserDefaults defaults(home.root() / "config" / "Quendra" / "defaults.json");
        defaults.set(kFeedURLKey, hub.baseURL() + "/o/r/resolve/main/");
        defaults.set("shareUsageCounts", share);
        return foundation::runProcess({QUENDRA_EXECUTABLE, "--check-update"});
    }

    // The home comes first because the hub's folder is built from it, and members are initialised
    // in the order they are declared.
    quendra::testing::TemporaryHome home;
    testhub::TestHub hub{home.root() / "hub"};
};

TEST_F(CheckUpdate, PrintsOneLineAndSendsTheInstallNumberOnlyWhenAllowed) {
    auto older = run(false, "{\"version\":\"0.0.1\",\"url\":\"https://quendra.app/0.0.1\"}");
    EXPECT_EQ(older.exitStatus, 0);
    // The version compiled into the build varies, so it is matched as digits and dots. The
    // releases 0.0.1 and 99.0 are chosen to lie well below and above it.
    EXPECT_THAT(older.standardOutput, ::testing::MatchesRegex("this build [0-9.]+; newest 0.0.1; up to date\n"));
    auto newer = run(true, "{\"version\":\"99.0\",\"url\":\"https://quendra.app/99\"}");
    EXPECT_THAT(newer.standardOutput, HasSubstr("; newest 99.0; update available: https://quendra.app/99\n"));
    auto requests = hub.requests("/o/r/resolve/main/v1/version");
    // The two runs must have made one request each; the check also protects the indexing below.
    // The first ran with sharing off, the second with it on.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[0].query, HasSubstr("version="));
    EXPECT_THAT(requests[0].query, HasSubstr("build="));
    EXPECT_THAT(requests[0].query, HasSubstr("os="));
    EXPECT_THAT(requests[0].query, Not(HasSubstr("install=")));
    EXPECT_THAT(requests[1].query, HasSubstr("install="));
}

// A command-line mode changes no setting: the install number it sends is kept for the run only,
// and the settings file stays as it was.
TEST_F(CheckUpdate, LeavesTheSettingsFileAsItWas) {
    const auto file = home.root() / "config" / "Quendra" / "defaults.json";
    auto first = run(true, "{\"version\":\"0.0.1\"}");
    ASSERT_EQ(first.exitStatus, 0) << first.standardError;
    // The text is taken after the first run, so it already includes the fixture's own writes, and
    // the install number must be absent although sharing is on.
    const std::string before = foundation::readFileText(file);
    EXPECT_THAT(before, Not(HasSubstr(kInstallNumberKey)));
    // Started directly and not through the helper, which would write the settings file itself and
    // hide a change made by the program.
    const auto second = foundation::runProcess({QUENDRA_EXECUTABLE, "--check-update"});
    ASSERT_EQ(second.exitStatus, 0) << second.standardError;
    EXPECT_EQ(foundation::readFileText(file), before);
}

TEST_F(CheckUpdate, AServerErrorGivesStatusOne) {
    // The scripted status wins over the reply file the helper writes, so the program sees a 500.
    // The reason goes to standard error and standard output stays empty.
    hub.script("/o/r/resolve/main/v1/version", {testhub::Fault::withStatus(500)});
    auto failed = run(false, "{}");
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_THAT(failed.standardError, HasSubstr("HTTP 500"));
}

// A feed names values the terminal and the update must be able to trust: a hostile one is
// refused with one clean line, and nothing of it reaches the terminal raw.
TEST_F(CheckUpdate, AHostileFeedIsRefusedWithACleanLine) {
    const struct {
        std::string reply, reason;
    } rows[] = {
        {R"j({"version":"99.0\u001b]0;owned\u0007\r\nupdate available: https://evil","url":"https://x/1"})j",
         "a version that isn't 1 to 64 letters"},
        {R"j({"version":"99.0","url":"javascript:alert(1)"})j", "an address that isn't https"},
        {R"j({"version":"99.0","url":"file:///etc/passwd"})j", "an address that isn't https"},
        {R"j({"version":"99.0","url":"http://quendra.app/99"})j", "an address that isn't https"},
        {R"j({"version":"99.0","url":"https://x/\u001b[2J"})j", "an address that isn't https"},
        {"{\"version\":\"" + std::string(65, '9') + "\"}", "a version that isn't 1 to 64 letters"},
    };
    for (const auto& row : rows) {
        auto refused = run(false, row.reply);
        EXPECT_EQ(refused.exitStatus, 1) << row.reply;
        EXPECT_EQ(refused.standardOutput, "") << row.reply;
        EXPECT_THAT(refused.standardError, HasSubstr(row.reason)) << row.reply;
        // Exactly one line break shows that the feed's own break did not add a second line that
        // looks like the program's output.
        EXPECT_EQ(std::count(refused.standardError.begin(), refused.standardError.end(), '\n'), 1) << row.reply;
        // The cast keeps bytes of non-ASCII text, negative where char is signed, from being taken
        // for control characters.
        for (char c : refused.standardError) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << row.reply;
    }
    // http only to this machine: the test hub itself is such an address.
    auto local = run(false, "{\"version\":\"99.0\",\"url\":\"" + hub.baseURL() + "/99\"}");
    // The same plain http scheme that was refused above is accepted here because the host is this
    // machine.
    EXPECT_EQ(local.exitStatus, 0) << local.standardError;
}

// A reply past 1 MiB is not read on: the check fails with the size reason.
TEST_F(CheckUpdate, AReplyPastOneMiBFailsWithTheSizeReason) {
    // 64 << 20 is 67108864 bytes, 64 times the limit of 1048576. Both kinds of generated reply
    // must end with the same reason.
    for (const auto& fault : {testhub::Fault::generated(64 << 20, 64 << 20), testhub::Fault::generated(64 << 20)}) {
        // The fault is scripted again in each round, just before the run that is to meet it.
        hub.script("/o/r/resolve/main/v1/version", {fault});
        auto failed = run(false, "{}");
        EXPECT_EQ(failed.exitStatus, 1);
        EXPECT_EQ(failed.standardOutput, "");
        EXPECT_THAT(failed.standardError, HasSubstr("larger than the 1 MB (1048576 bytes)"));
    }
}

}  // namespace
}  // namespace quendra::Updater
