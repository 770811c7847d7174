/*
 * Points HOME at a temporary folder and checks which paths come back and what then exists on disk:
 * folders made on demand, plain files left in place, and errors when creation is impossible.
 */
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include "Platform/Foundation/Error.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velomir {
namespace {

TEST(TtsCacheDirectory, MakesTheRootUnderHomeAndTakesWhateverStandsThere) {
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    // Must come before the first call, since the root is worked out from the home folder on each
    // call.
    environment.set("HOME", folder.path().string());
    const auto root = folder.path() / ".cache" / "velomir";
    EXPECT_EQ(TtsCacheDirectory::ensure(), root);
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(TtsCacheDirectory::baseURL(), root);

    std::filesystem::remove(root);
    // The unnamed stream closes at the end of the statement, so the file is complete before ensure
    // looks at it.
    std::ofstream(root) << "not a folder";
    EXPECT_EQ(TtsCacheDirectory::ensure(), root);
    EXPECT_TRUE(std::filesystem::is_regular_file(root));
}

TEST(TtsCacheDirectory, TheModelsFolderIsMadeOnlyWhenAsked) {
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    environment.set("HOME", folder.path().string());
    const auto models = folder.path() / ".cache" / "velomir" / "Models";
    EXPECT_EQ(TtsCacheDirectory::modelsFolder(), models);
    // modelsFolder has made the root by now, but not the folder it names.
    EXPECT_FALSE(std::filesystem::exists(models));
    EXPECT_EQ(TtsCacheDirectory::ensureModelsFolder(), models);
    EXPECT_TRUE(std::filesystem::is_directory(models));

    std::filesystem::remove(models);
    std::ofstream(models) << "not a folder";
    EXPECT_EQ(TtsCacheDirectory::ensureModelsFolder(), models);
    EXPECT_TRUE(std::filesystem::is_regular_file(models));
}

TEST(TtsCacheDirectory, AFolderThatCannotBeMadeThrows) {
    testhub::TemporaryFolder folder;
    const auto file = folder.path() / "home";
    std::ofstream(file) << "a file where the home folder should be";
    testhub::ScopedEnvironment environment;
    // The home path is a plain file, so ".cache" cannot be created below it.
    environment.set("HOME", file.string());
    EXPECT_THROW(TtsCacheDirectory::ensure(), foundation::Error);

    // A root that is a plain file has no models folder to make.
    environment.set("HOME", folder.path().string());
    const auto root = folder.path() / ".cache" / "velomir";
    // An output stream creates no folders, so ".cache" has to exist before the root can be written
    // as a file.
    std::filesystem::create_directories(root.parent_path());
    std::ofstream(root) << "not a folder";
    // ensure accepts the plain file as root, so the error comes from the second step, making
    // "Models" beneath it.
    EXPECT_THROW(TtsCacheDirectory::ensureModelsFolder(), foundation::Error);
}

}  // namespace
}  // namespace velomir
