/*
 * Packs small release archives in a temporary home and runs extractArchive on them: one for each
 * kind of unwanted member, one good release, and one file that is no archive. The good release
 * then goes through topFolder and checkInstall, the same order the installer uses.
 */
#include "Sources/Quendra/Updates/ReleaseChecks.hpp"

#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Updates/testdata/ReleaseFixture.hpp"

#include <gtest/gtest.h>

namespace quendra::PreviousVersionInstaller {
namespace {

namespace fs = std::filesystem;
using quendra::testing::Member;

// Members an install never holds are refused before anything of theirs is written, and nothing
// lands outside the folder extracted into.
TEST(ArchiveExtraction, RefusesMembersThatCouldEscapeOrAreNoPlainFiles) {
    const struct {
        const char* name;
        Member member;
    } cases[] = {
        {"absolute path", {"/tmp/quendra-escaped", "x"}},
        {"dot-dot", {"Quendra/../../escaped", "x"}},
        {"link leaving the tree", {"Quendra/lib/out", "", AE_IFLNK, 0777, "../../escaped"}},
        {"absolute link", {"Quendra/lib/out", "", AE_IFLNK, 0777, "/etc/passwd"}},
        {"hard link", {"Quendra/lib/hard", "", AE_IFREG, 0644, "Quendra/bin/quendra", true}},
        {"device", {"Quendra/dev", "", AE_IFCHR, 0644}},
        {"pipe", {"Quendra/pipe", "", AE_IFIFO, 0644}},
        {"setuid", {"Quendra/bin/root", "x", AE_IFREG, 04755}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        quendra::testing::TemporaryHome home;
        auto members = quendra::testing::releaseMembers("1.0.20");
        // The bad member follows a whole good release, so the refusal has to stop an extraction
        // already under way.
        members.push_back(row.member);
        quendra::testing::writeArchive(home.root() / "a.tar.gz", members);
        fs::create_directories(home.root() / "work" / "mount");
        EXPECT_THROW(extractArchive(home.root() / "a.tar.gz", home.root() / "work" / "mount"), PreviousVersion::Failure);
        EXPECT_FALSE(fs::exists(home.root() / "escaped"));
        // Where the dot-dot member would land: "Quendra/../../escaped" below work/mount leads to
        // work/escaped. The line above covers one level further up, the line below the absolute
        // name.
        EXPECT_FALSE(fs::exists(home.root() / "work" / "escaped"));
        EXPECT_FALSE(fs::exists("/tmp/quendra-escaped"));
    }
}

TEST(ArchiveExtraction, AnInTreeLinkAndAGoodReleaseExtractAndCheckOut) {
    quendra::testing::TemporaryHome home;
    auto members = quendra::testing::releaseMembers("1.0.20");
    quendra::testing::writeArchive(home.root() / "a.tar.gz", members);
    extractArchive(home.root() / "a.tar.gz", home.root() / "mount");
    const auto install = topFolder(home.root() / "mount");
    EXPECT_EQ(install.filename(), "Quendra");
    // The mode must come out as exactly 0755, so neither the umask nor the masking with 0777 may
    // have changed it.
    EXPECT_TRUE(fs::status(install / "bin" / "quendra").permissions() == (fs::perms(0755)));
    Running running;
    PreviousVersion::Item item;
    item.version = "1.0.20";
    EXPECT_NO_THROW(checkInstall(install, item, running));
    // The same call passed just before, so the added link alone must make it throw.
    fs::create_symlink("libPlatformDesktop.so", install / "lib" / "libPlatformDesktop.so.1");
    EXPECT_THROW(checkInstall(install, item, running), PreviousVersion::Failure);  // a link not listed
}

TEST(ArchiveExtraction, AFileThatIsNoArchiveCannotBeOpened) {
    quendra::testing::TemporaryHome home;
    foundation::writeFileAtomically(home.root() / "a.tar.gz", "<html>not found</html>");
    try {
        extractArchive(home.root() / "a.tar.gz", home.root() / "mount");
        // Reached only when nothing was thrown; without it the test would pass on a file that
        // extracted.
        ADD_FAILURE();
    } catch (const PreviousVersion::Failure& failure) {
        // A Failure carries its sentence and not its kind, so the kind is recognised by comparing
        // texts.
        EXPECT_EQ(failure.reason(), PreviousVersion::failureText(PreviousVersion::FailureKind::cannotOpen));
    }
}

}  // namespace
}  // namespace quendra::PreviousVersionInstaller
