/*
 * Runs the rollback installer end to end against a temporary home: a small install on disk, a
 * local hub serving the archive, and a key pair made for the test. The fixture's offer() builds
 * and signs an archive and returns the matching Item; a test passes that to installInPlace or
 * saveToDownloads, then reads the log, the store and the disk to see what happened. Refused
 * downloads are compared with a snapshot of the install taken in SetUp. The last test needs no hub
 * and checks only the rule that decides whether the install can be replaced in place.
 */
#include "Sources/Quendra/Updates/PreviousVersionInstaller.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/ReleaseChecks.hpp"
#include "Sources/Quendra/Updates/RollbackHelper.hpp"
#include "Sources/Quendra/Updates/testdata/ReleaseFixture.hpp"
#include "tools/testhub/TestHub.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace quendra::PreviousVersionInstaller {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using PreviousVersion::FailureKind;
using quendra::testing::Member;

// Polls up to 2000 times with 10 ms between tries, so it gives up after roughly 20 seconds. The
// helper works in a process of its own after installInPlace has returned, so its results can only
// be waited for. The final done() call decides the result, which also counts a success that came
// during the last sleep.
bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// A temporary home with an install of 1.0.21 under data/Quendra/apps, a test hub serving a
// release archive, and the test's own key pair.
class InstallInPlace : public ::testing::Test {
protected:
    // The snapshot has to follow writeInstall, since it is the "unchanged" state that later checks
    // compare with. The running copy carries the test's public key, so an archive signed with
    // `key` passes the signature check and one signed with another key doesn't.
    void SetUp() override {
        apps = home.root() / "data" / "Quendra" / "apps";
        install = apps / "Quendra";
        testing::writeInstall(install, "1.0.21");
        before = snapshot();
        running = {install, "app.quendra.Quendra", "1.0.21", "202611080900", key.publicKeyBase64};
        fs::create_directories(home.root() / "hub" / "o" / "r");
    }

    // Serves `members` as the 1.0.20 archive, signed by `signer`; `served` may alter the bytes.
    PreviousVersion::Item offer(const std::vector<Member>& members, const testing::KeyPair& signer,
                                const std::function<void(std::string&)>& served = nullptr) {
        const fs::path made = home.root() / "made.tar.gz";
        testing::writeArchive(made, members);
        std::string bytes = testing::readBytes(made);
        // Signature and length are taken before `served` touches the bytes, so the Item describes
        // the good archive while the hub hands out the altered one. Dropping one byte from a
        // 5000-byte archive serves 4999 bytes against an offered length of 5000; flipping a bit
        // keeps the length right and only the signature wrong.
        const std::string signature = testing::signatureOf(signer, bytes);
        const int64_t length = int64_t(bytes.size());
        if (served) served(bytes);
        foundation::writeFileAtomically(home.root() / "hub" / "o" / "r" / "Quendra-1.0.20.tar.gz", bytes);
        auto url = network::URL::parse(hub.baseURL() + "/o/r/resolve/main/Quendra-1.0.20.tar.gz");
        return {"1.0.20", "202610301810", "2026-11-07T08:30:00.000Z", *url, length, signature, std::nullopt};
    }

    // The values follow the field order of Environment, so a field added in the middle there
    // shifts them here. The pid belongs to a process that has already ended, which lets the helper
    // go on at once instead of waiting for the test itself to quit. The helper gets the
    // application log as its log file, so log() shows the lines of both processes.
    Environment environment() {
        return {&session, &store, [this](const PreviousVersion::Stage& stage) { stages.push_back(stage); }, testing::deadPid(),
                appLogFile(), home.root() / "Downloads", home.root() / "cache"};
    }

    // Joins the manifest text of the install with the bytes of its executable, so a changed file
    // list or a changed program shows up as a different string.
    std::string snapshot() { return manifestText(install) + testing::readBytes(install / "bin" / "quendra"); }
    std::string log() { return testing::readBytes(appLogFile()); }
    // The in-place flow keeps its work folder beside the install, so it is `apps` that has to be
    // searched. The folder's name ends in a fresh UUID, which leaves only the prefix to match.
    bool workFolderLeft() {
        for (const auto& entry : fs::directory_iterator(apps))
            if (entry.path().filename().string().rfind(kWorkPrefix, 0) == 0) return true;
        return false;
    }

    // Members are destroyed in reverse order, so the home, declared first, outlives the hub that
    // serves from a folder inside it.
    quendra::testing::TemporaryHome home;
    testhub::TestHub hub{home.root() / "hub"};
    network::HTTPSession session;
    MemoryStore store;
    testing::KeyPair key = testing::makeKeyPair();
    fs::path apps, install;
    std::string before;
    Running running;
    std::vector<PreviousVersion::Stage> stages;
};

TEST_F(InstallInPlace, AGoodArchiveIsStagedHandedOverAndSwappedInByTheHelper) {
    auto item = offer(testing::releaseMembers("1.0.20"), key);
    installInPlace(item, running, environment());
    EXPECT_THAT(log(), HasSubstr("rollback: check passed: EdDSA signature (update key)"));
    EXPECT_THAT(log(), HasSubstr("; quitting so it can install 1.0.20"));
    EXPECT_THAT(log(), HasSubstr("rollback: helper launched (pid "));
    // The skip holds the build of the copy being left, 1.0.21, not that of the 1.0.20 being
    // installed.
    EXPECT_EQ(store.string(kSkipKey), "202611080900");
    ASSERT_FALSE(stages.empty());
    // Progress starts with a report of zero bytes against the offered length, before any data has
    // arrived, and ends with Installing.
    EXPECT_EQ(stages.front(), PreviousVersion::Stage(PreviousVersion::Downloading{0, item.length}));
    EXPECT_EQ(stages.back(), PreviousVersion::Stage(PreviousVersion::Installing{}));

    // The helper finds the pid gone at once and swaps.
    ASSERT_TRUE(waitFor([&] { return log().find("rollback helper: 1.0.20 in place; opening it") != std::string::npos; }))
        << log();
    EXPECT_EQ(testing::readBytes(install / kInstallInfoPath), testing::installInfo("app.quendra.Quendra", "1.0.20"));
    // The replaced copy isn't deleted: it goes to the trash under its name and version, with a
    // matching .trashinfo file whose Path line says where it came from.
    const fs::path trashed = home.root() / "data" / "Trash" / "files" / "Quendra 1.0.21";
    EXPECT_EQ(testing::readBytes(trashed / kInstallInfoPath), testing::installInfo("app.quendra.Quendra", "1.0.21"));
    EXPECT_THAT(testing::readBytes(home.root() / "data" / "Trash" / "info" / "Quendra 1.0.21.trashinfo"),
                HasSubstr("Path=" + install.string()));
    // The started marker and the removal of the work folder may come after the "in place" log
    // line, so they are waited for rather than checked at once.
    EXPECT_TRUE(waitFor([&] { return fs::exists(home.root() / "started-1.0.20") && !workFolderLeft(); }));
}

// Each refused download gives its sentence and leaves nothing behind: no work folder, the
// install byte for byte as it was, no skip recorded.
TEST_F(InstallInPlace, EveryRefusedDownloadChangesNothing) {
    // A second valid key pair: its signatures are well formed but don't match the key the running
    // copy holds.
    const auto other = testing::makeKeyPair();
    auto with = [](std::vector<Member> members, Member extra) {
        members.push_back(std::move(extra));
        return members;
    };
    // One row per refusal: the archive's members, its signer, an optional change to the served
    // bytes, whether the running copy lacks its key, and the failure and log text expected.
    // Version 1.0.2 is used as the wrong one because it is a prefix of 1.0.20, so a comparison of
    // beginnings would let it through.
    const struct {
        const char* name;
        std::vector<Member> members;
        const testing::KeyPair* signer;
        std::function<void(std::string&)> served;
        bool withoutKey;
        FailureKind want;
        const char* logLine;
    } cases[] = {
        {"one byte short", testing::releaseMembers("1.0.20"), &key, [](std::string& b) { b.pop_back(); }, false,
         FailureKind::incomplete, "check failed: size "},
        {"a flipped bit", testing::releaseMembers("1.0.20"), &key, [](std::string& b) { b[b.size() / 2] ^= 1; }, false,
         FailureKind::notGenuine, "check failed: EdDSA signature"},
        {"another key", testing::releaseMembers("1.0.20"), &other, nullptr, false, FailureKind::notGenuine,
         "check failed: EdDSA signature"},
        {"no key compiled in", testing::releaseMembers("1.0.20"), &key, nullptr, true, FailureKind::noKey,
         "check failed: this build has no update public key"},
        {"two top folders", with(testing::releaseMembers("1.0.20"), {"Other/readme", "x"}), &key, nullptr, false,
         FailureKind::notGenuine, "top entries, expected 1 folder"},
        {"another identifier", testing::releaseMembers("1.0.20", "com.example.Other"), &key, nullptr, false,
         FailureKind::otherApp, "check failed: identifier com.example.Other"},
        {"a wrong version", testing::releaseMembers("1.0.2"), &key, nullptr, false, FailureKind::wrongVersion,
         "check failed: version 1.0.2, the server offered 1.0.20"},
        {"a ../ member", with(testing::releaseMembers("1.0.20"), {"Quendra/../../escaped", "x"}), &key, nullptr, false,
         FailureKind::notGenuine, "would land outside the folder"},
        {"an unlisted file", with(testing::releaseMembers("1.0.20"), {"Quendra/lib/extra.so", "x"}), &key, nullptr,
         false, FailureKind::notGenuine, "lib/extra.so isn't listed in files.sha256"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto item = offer(row.members, *row.signer, row.served);
        // The log grows from row to row. Remembering its length and reading only what follows
        // keeps a row from passing on a line that an earlier row wrote.
        const size_t logged = log().size();
        Running copy = running;
        if (row.withoutKey) copy.publicKey = "";
        // If installInPlace returns normally this text stays in place and the comparison below
        // fails, so a missing exception can't go unnoticed.
        std::string shown = "nothing thrown";
        try {
            installInPlace(item, copy, environment());
        } catch (const PreviousVersion::Failure& failure) {
            shown = failure.reason();
        }
        EXPECT_EQ(shown, PreviousVersion::failureText(row.want, "1.0.20"));
        const std::string lines = log().substr(logged);
        EXPECT_THAT(lines, HasSubstr(row.logLine));
        EXPECT_THAT(lines, HasSubstr("stopped; temporary files removed, 1.0.21 unchanged"));
        EXPECT_FALSE(workFolderLeft());
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(store.contains(kSkipKey));
        // From a folder directly inside `apps`, "Quendra/../../escaped" resolves to apps/escaped.
        // The folder above is checked as well, in case unpacking starts from somewhere else.
        EXPECT_FALSE(fs::exists(apps.parent_path() / "escaped"));
        EXPECT_FALSE(fs::exists(apps / "escaped"));
    }
}

TEST_F(InstallInPlace, ADownloadAnsweredWith404NamesTheVersion) {
    auto item = offer(testing::releaseMembers("1.0.20"), key);
    // The archive exists on the hub, so the scripted 404 is the only reason for this download to
    // fail.
    hub.script("/o/r/resolve/main/Quendra-1.0.20.tar.gz", {testhub::Fault::withStatus(404)});
    try {
        installInPlace(item, running, environment());
        ADD_FAILURE() << "no failure";
    } catch (const PreviousVersion::Failure& failure) {
        EXPECT_EQ(failure.reason(), "1.0.20 isn't available to download right now. Try again later. Nothing was changed.");
    }
    EXPECT_THAT(log(), HasSubstr("rollback: download answered HTTP 404 (from 127.0.0.1)"));
    EXPECT_FALSE(workFolderLeft());
}

TEST_F(InstallInPlace, SavingToDownloadsKeepsTheCheckedArchiveUnderAFreeName) {
    auto item = offer(testing::releaseMembers("1.0.20"), key);
    fs::create_directories(home.root() / "Downloads");
    // Takes the plain name first, so the save has to move on to "Quendra-1.0.20 (2).tar.gz" and
    // leave the older file's content alone.
    foundation::writeFileAtomically(home.root() / "Downloads" / "Quendra-1.0.20.tar.gz", "older");
    const auto saved = saveToDownloads(item, running, environment());
    EXPECT_EQ(saved, home.root() / "Downloads" / "Quendra-1.0.20 (2).tar.gz");
    EXPECT_EQ(int64_t(fs::file_size(saved)), item.length);
    EXPECT_EQ(testing::readBytes(home.root() / "Downloads" / "Quendra-1.0.20.tar.gz"), "older");
    // Saving records the skip just as installing in place does, although the install itself stays
    // as it was.
    EXPECT_EQ(store.string(kSkipKey), "202611080900");
    EXPECT_EQ(snapshot(), before);
    // This flow works under the scratch folder, which remains after a success but must be empty
    // again.
    EXPECT_TRUE(fs::is_empty(home.root() / "cache"));
}

// The three conditions are owner, executable and parent folder. The first check meets them all,
// and the later ones break the owner, then the executable, then point at an install folder that
// doesn't exist and so has no owner.
TEST(InPlaceRule, OnlyForTheInstallThisProcessRunsFrom) {
    quendra::testing::TemporaryHome home;
    Running running;
    running.installFolder = home.root() / "apps" / "Quendra";
    testing::writeInstall(running.installFolder, "1.0.21");
    const auto own = installFacts(running, running.installFolder / "bin" / "quendra");
    EXPECT_TRUE(canReplaceInPlace(own, ::getuid()));
    EXPECT_FALSE(canReplaceInPlace(own, ::getuid() + 1));
    EXPECT_FALSE(canReplaceInPlace(installFacts(running, "/usr/bin/true"), ::getuid()));
    Running missing = running;
    missing.installFolder = home.root() / "nowhere" / "Quendra";
    EXPECT_FALSE(canReplaceInPlace(installFacts(missing, running.installFolder / "bin" / "quendra"), ::getuid()));
}

}  // namespace
}  // namespace quendra::PreviousVersionInstaller
