// tools/release-archive as a release is really made (GNU tar, sha256sum, the openssl tool's
// signature) passes every check of a download.
#include "Sources/Quendra/Updates/ReleaseChecks.hpp"

#include "Platform/Foundation/Process.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Updates/testdata/ReleaseFixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quendra::PreviousVersionInstaller {
namespace {

namespace fs = std::filesystem;

TEST(ReleaseArchiveTool, MakesAnArchiveTheChecksAccept) {
    const char* source = std::getenv("QUENDRA_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "QUENDRA_SOURCE_DIR is not set";
    quendra::testing::TemporaryHome home;
    const fs::path install = home.root() / "prefix";
    quendra::testing::writeInstall(install, "1.0.20");
    // With no manifest left in the folder, the one checkInstall() reads at the end has to come
    // from the tool.
    fs::remove(install / kManifestName);
    // A relative link to a sibling stays inside the tree, so digests() must accept it and hash its
    // target.
    fs::create_symlink("libPlatformDesktop.so", install / "lib" / "libPlatformDesktop.so.1");
    const std::string key = (home.root() / "key.pem").string();
    ASSERT_EQ(foundation::runProcess({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key}).exitStatus, 0);
    // The DER form of an Ed25519 public key ends in the 32 raw key bytes, which edSignatureValid()
    // expects in Base64; -w0 avoids line breaks. The key path reaches the shell as $0.
    auto publicKey = foundation::runProcess(
        {"sh", "-c", "openssl pkey -in \"$0\" -pubout -outform DER | tail -c 32 | base64 -w0", key});
    auto made = foundation::runProcess({std::string(source) + "/tools/release-archive/release-archive",
                                        install.string(), (home.root() / "out").string(), key});
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    // The signature starts two characters after the last ")" of the output. 64 signature bytes
    // make 88 Base64 characters.
    const std::string signature = made.standardOutput.substr(made.standardOutput.rfind(')') + 2, 88);

    const fs::path archive = home.root() / "out" / "Quendra-1.0.20.tar.gz";
    PreviousVersion::Item item;
    item.version = "1.0.20";
    item.length = int64_t(fs::file_size(archive));
    item.edSignature = signature;
    EXPECT_NO_THROW(checkDownload(archive, item, publicKey.standardOutput));
    extractArchive(archive, home.root() / "mount");
    // A default Running supplies the expected identifier, so the fixture's install must carry the
    // same one.
    EXPECT_NO_THROW(checkInstall(topFolder(home.root() / "mount"), item, Running{}));
}

}  // namespace
}  // namespace quendra::PreviousVersionInstaller
