#include "Platform/Foundation/BundleResources.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace foundation {
namespace {

TEST(BundleResourcesTest, ResourcesLiveInShareBesideTheProgramsBinFolder) {
    const auto root = std::filesystem::temp_directory_path() / ("bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "bin");
    MemoryProcessInfo process;
    process.executable = root / "bin" / "quendra";
    EXPECT_EQ(mainBundleResources(process), std::nullopt);
    EXPECT_EQ(mainBundlePath(process), root / "share" / "quendra");
    std::filesystem::create_directories(root / "share" / "quendra");
    EXPECT_EQ(mainBundleResources(process), root / "share" / "quendra");
    process.executable.clear();
    EXPECT_EQ(mainBundleResources(process), std::nullopt);
    EXPECT_EQ(mainBundlePath(process), std::filesystem::path());
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace foundation
