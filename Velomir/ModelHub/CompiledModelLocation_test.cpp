/*
 * Checks what locating and loading leave on disk, using a real package and a TMPDIR that belongs
 * to the test. With the compiler's output directed there, an empty folder afterwards shows that
 * cleanup took place. The fixture must set TMPDIR before a test compiles anything, and restores it
 * afterwards.
 */
#include "Velomir/ModelHub/CompiledModelLocation.hpp"

#include "Velomir/Foundation/testdata/ScratchFolder.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velomir {
namespace {

namespace fs = std::filesystem;

// A models folder holding "Total.mlpackage", and a temporary folder of the test's own.
class CompiledModelLocationTest : public ::testing::Test {
protected:
    // The bundle is written beside the models folder, not in it, so each test starts with a
    // package alone and decides itself whether a compiled folder is there.
    void SetUp() override {
        fs::create_directories(temporary());
        fs::create_directories(models());
        mlbundle::writeAccumulatorBundle(bundle());
        mlbundle::writePackageOfBundle(bundle(), models() / "Total.mlpackage");
        // The value is copied into a string before setenv, which may invalidate the pointer from
        // getenv.
        const char* previous = std::getenv("TMPDIR");
        if (previous) previousTemporary_ = previous;
        setenv("TMPDIR", temporary().c_str(), 1);
    }
    void TearDown() override {
        if (previousTemporary_.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", previousTemporary_.c_str(), 1);
    }
    fs::path temporary() const { return scratch_.path() / "tmp"; }
    fs::path models() const { return scratch_.path() / "models"; }
    fs::path bundle() const { return scratch_.path() / "Total.mlmodelc"; }
    bool temporaryIsEmpty() const { return fs::is_empty(temporary()); }

private:
    testing::ScratchFolder scratch_;
    std::string previousTemporary_;
};

TEST_F(CompiledModelLocationTest, APackageCompiledForOneLoadLeavesNothingInTheTemporaryFolder) {
    const auto located =
        locateCompiledModel(models(), "Total.mlmodelc", "Total.mlpackage", PackageCompilation::compileEachTime);
    ASSERT_TRUE(located);
    EXPECT_TRUE(located->compiledFromPackage);
    EXPECT_TRUE(located->temporary);
    EXPECT_FALSE(temporaryIsEmpty());  // compiled, not yet loaded
    const auto model = loadLocatedModel(*located, coreml::MLModelConfiguration{});
    ASSERT_TRUE(model);
    EXPECT_TRUE(temporaryIsEmpty());
    EXPECT_TRUE(model->makeState());  // the loaded model still has all it read

    // The extension is not ".mlmodelc", so this call compiles again and cleans up by itself; equal
    // descriptions show both roads give the same model.
    const auto again = loadCompiledOrPackage(models() / "Total.mlpackage", coreml::MLModelConfiguration{});
    EXPECT_EQ(again->modelDescription(), model->modelDescription());
    EXPECT_TRUE(temporaryIsEmpty());
    EXPECT_TRUE(fs::exists(models() / "Total.mlpackage"));
}

TEST_F(CompiledModelLocationTest, ACompiledFolderIsLoadedWhereItIsAndKept) {
    // Now the compiled folder and the package are both present, so the test also settles which one
    // wins.
    fs::copy(bundle(), models() / "Total.mlmodelc", fs::copy_options::recursive);
    for (const auto policy : {PackageCompilation::compileEachTime, PackageCompilation::cacheBeside}) {
        const auto located = locateCompiledModel(models(), "Total.mlmodelc", "Total.mlpackage", policy);
        ASSERT_TRUE(located);
        EXPECT_FALSE(located->temporary);
        EXPECT_TRUE(loadLocatedModel(*located, coreml::MLModelConfiguration{}));
        // Looks at a file inside, so a folder that was kept but emptied would fail as well.
        EXPECT_TRUE(fs::exists(models() / "Total.mlmodelc" / "coremldata.bin"));
    }
    EXPECT_TRUE(loadCompiledOrPackage(models() / "Total.mlmodelc", coreml::MLModelConfiguration{}));
    EXPECT_TRUE(fs::exists(models() / "Total.mlmodelc" / "coremldata.bin"));
    // Still empty after three loads, so the package was not compiled under either policy.
    EXPECT_TRUE(temporaryIsEmpty());
}

}  // namespace
}  // namespace velomir
