/*
 * Builds small install trees in the temporary folder and looks up resources in them before and
 * after the share folder exists. The program's path comes from an in-memory process description,
 * so no real installation is touched. The process id in the folder names keeps simultaneous runs
 * apart, and each tree is removed at the end of its test.
 */
#include "Platform/Foundation/BundleResources.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace foundation {
namespace {

TEST(BundleResourcesTest, ResourcesLiveInShareBesideTheProgramsBinFolder) {
    const auto root = std::filesystem::temp_directory_path() / ("bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "bin");
    MemoryProcessInfo process;
    // No such file is created: the lookup works on the path alone.
    process.executable = root / "bin" / "quendra";
    // Before the folder exists there are no resources, though the path where they belong is
    // already known.
    EXPECT_EQ(mainBundleResources(process), std::nullopt);
    EXPECT_EQ(mainBundlePath(process), root / "share" / "quendra");
    std::filesystem::create_directories(root / "share" / "quendra");
    EXPECT_EQ(mainBundleResources(process), root / "share" / "quendra");
    process.executable.clear();
    EXPECT_EQ(mainBundleResources(process), std::nullopt);
    EXPECT_EQ(mainBundlePath(process), std::filesystem::path());
    std::filesystem::remove_all(root);
}

TEST(BundleResourcesTest, ALibrarysResourcesLiveInShareOneOrTwoLevelsAboveIt) {
    const auto root = std::filesystem::temp_directory_path() / ("library-bundle-" + std::to_string(::getpid()));
    // The lib folders are never created; only the share folder beside them has to exist.
    const auto multiarch = root / "lib" / "x86_64-linux-gnu" / "libvelomir.so.0";
    EXPECT_EQ(libraryBundleResources(multiarch, "velomir"), std::nullopt);
    std::filesystem::create_directories(root / "share" / "velomir");
    // One level up, root/lib/share/velomir is missing, so the second level finds
    // root/share/velomir. From root/lib the first level is enough.
    EXPECT_EQ(libraryBundleResources(multiarch, "velomir"), root / "share" / "velomir");
    EXPECT_EQ(libraryBundleResources(root / "lib" / "libvelomir.so.0", "velomir"), root / "share" / "velomir");
    // Three levels down is not an installed layout.
    EXPECT_EQ(libraryBundleResources(root / "a" / "b" / "c" / "libvelomir.so", "velomir"), std::nullopt);
    EXPECT_EQ(libraryBundleResources({}, "velomir"), std::nullopt);
    std::filesystem::remove_all(root);
}

TEST(BundleResourcesTest, TheLoadedFileOfAnAddressIsTheLibraryThatHoldsIt) {
    // The address of a function lies in the file that holds its code, here the platform library
    // and not the test program.
    const auto platform = loadedFilePath(reinterpret_cast<const void*>(&libraryBundleResources));
    // A substring match lets a version suffix follow ".so".
    EXPECT_NE(platform.filename().string().find("libvelomir-platform.so"), std::string::npos) << platform;
    EXPECT_TRUE(platform.is_absolute());
}

}  // namespace
}  // namespace foundation
