// Local models for the option chooser: a package compiled in place or from a copy free of
// symbolic links (cycles refused, a fan-out of links stopped), a compiled model as it is, and
// locations that name neither. Nothing is left in the temporary folder.
#include "Velomir/OptionChooser/DorvexFormsPackage.hpp"

#include "Velomir/OptionChooser/DorvexFormsError.hpp"
#include "Velomir/OptionChooser/DorvexFormsManager.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "tools/mlbundle/DorvexFormsBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace velomir {
namespace {

namespace fs = std::filesystem;

// TMPDIR pointed at an empty folder of its own for the test's length.
class DorvexFormsPackages : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is kept as a string of its own because setenv may invalidate the pointer
        // getenv returned. The folder is made before TMPDIR names it, as temp_directory_path()
        // fails on a path that is not a directory.
        if (const char* old = std::getenv("TMPDIR")) savedTemporary_ = old;
        fs::create_directories(temporary());
        ::setenv("TMPDIR", temporary().c_str(), 1);
    }
    void TearDown() override {
        // A variable that was unset before the test is unset again, not left as an empty string.
        savedTemporary_ ? ::setenv("TMPDIR", savedTemporary_->c_str(), 1) : ::unsetenv("TMPDIR");
    }
    fs::path temporary() const { return folder_.path() / "tmp"; }
    // Models are written to "models", a sibling of this folder, so anything found here was left by
    // the code under test.
    bool temporaryIsEmpty() const { return fs::is_empty(temporary()); }
    fs::path package(const std::string& name = "chooser.mlpackage") {
        const auto path = folder_.path() / "models" / name;
        mlbundle::writeDorvexFormsBundle(path, {.packaged = true});
        return path;
    }
    static std::string chosen(DorvexFormsManager& manager) {
        return manager.choose("the weather today", {"rain", "the weather tomorrow", "sun"}).selectedOption;
    }
    testhub::TemporaryFolder folder_;
    std::optional<std::string> savedTemporary_;
};

// Returns the detail of the invalidModel error. When nothing is thrown it returns "(none)", which
// matches no expected text, so the caller's comparison fails.
std::string invalidModel(const std::function<void()>& run) {
    try {
        run();
    } catch (const DorvexFormsError& error) {
        EXPECT_EQ(error.errorCase(), DorvexFormsError::Case::invalidModel);
        return error.detail();
    }
    return "(none)";
}

TEST_F(DorvexFormsPackages, APackageWithoutLinksCompilesInPlaceAndACompiledModelLoadsAsItIs) {
    const auto plain = package();
    const auto prepared = DorvexFormsPackage::resolving(plain);
    // resolving() returns the canonical path, so the expected path must be canonical too: the
    // test's folder may itself lie behind a link.
    EXPECT_EQ(prepared.url, fs::canonical(plain));
    EXPECT_FALSE(prepared.temporaryDirectory);
    // The same package as a plain path, as a "file:" URL and with a trailing slash.
    for (const auto& location : {plain.string(), "file://" + plain.string(), plain.string() + "/"}) {
        auto manager = DorvexFormsManager::loadPackage(location);
        EXPECT_EQ(chosen(*manager), "the weather tomorrow") << location;
        EXPECT_TRUE(temporaryIsEmpty()) << location;
    }
    const auto compiled = folder_.path() / "models" / "chooser.mlmodelc";
    mlbundle::writeDorvexFormsBundle(compiled);
    EXPECT_EQ(chosen(*DorvexFormsManager::loadPackage(compiled.string())), "the weather tomorrow");
}

TEST_F(DorvexFormsPackages, ALinkOutsideIsCopiedAsItsTargetAndTheCopyRemoved) {
    const auto linked = package();
    const auto weights = linked / "Data/com.apple.CoreML/weights/weight.bin";
    const auto outside = folder_.path() / "weight.bin";
    // Moving the weights out and linking back to them keeps the package complete, but only for a
    // reader that follows the link.
    fs::rename(weights, outside);
    fs::create_symlink(outside, weights);
    const auto prepared = DorvexFormsPackage::resolving(linked);
    ASSERT_TRUE(prepared.temporaryDirectory);
    EXPECT_EQ(prepared.temporaryDirectory->parent_path(), temporary());
    EXPECT_EQ(prepared.url, *prepared.temporaryDirectory / "chooser.mlpackage");
    const auto copied = prepared.url / "Data/com.apple.CoreML/weights/weight.bin";
    EXPECT_FALSE(fs::is_symlink(copied));
    EXPECT_EQ(fs::file_size(copied), fs::file_size(outside));
    prepared.cleanup();
    EXPECT_TRUE(temporaryIsEmpty());
    EXPECT_TRUE(fs::exists(outside));  // the link's target stays

    // loadPackage() makes and removes a private copy of its own, so it works after the cleanup
    // above and must leave nothing behind.
    EXPECT_EQ(chosen(*DorvexFormsManager::loadPackage(linked.string())), "the weather tomorrow");
    EXPECT_TRUE(temporaryIsEmpty());
}

TEST_F(DorvexFormsPackages, ALinkBackToAnAncestorIsACycleAndTwoLinksToOneFolderAreNot) {
    const auto looped = package();
    // The copy visits the package, then "Data", then "loop", which resolves to the package again.
    // That path is already among the visited folders, so the copy is refused, and the part written
    // so far is removed.
    fs::create_symlink(looped, looped / "Data" / "loop");
    EXPECT_EQ(invalidModel([&] { DorvexFormsManager::loadPackage(looped.string()); }),
              "Package contains a symbolic-link cycle");
    EXPECT_TRUE(temporaryIsEmpty());

    const auto shared = folder_.path() / "shared";
    fs::create_directories(shared);
    foundation::writeFileAtomically(shared / "note.txt", "shared");
    const auto twice = package("twice.mlpackage");
    fs::create_directories(twice / "a");
    fs::create_directories(twice / "b");
    fs::create_symlink(shared, twice / "a" / "shared");
    fs::create_symlink(shared, twice / "b" / "shared");
    // Both links resolve to one folder, but neither lies below the other, so the visited set of
    // branch "a" does not reach branch "b" and the note is copied twice.
    const auto prepared = DorvexFormsPackage::resolving(twice);
    ASSERT_TRUE(prepared.temporaryDirectory);
    EXPECT_TRUE(fs::is_regular_file(prepared.url / "a/shared/note.txt"));
    EXPECT_TRUE(fs::is_regular_file(prepared.url / "b/shared/note.txt"));
    prepared.cleanup();
    EXPECT_TRUE(temporaryIsEmpty());
}

// Each folder of the chain links twice to the next: 2^12 copies of the last, stopped at the cap.
TEST_F(DorvexFormsPackages, AFanOutOfLinksStopsAtTheCopyLimit) {
    const auto fanned = package();
    const auto chain = folder_.path() / "chain";
    // Followed in full, the chain gives 1 + 2 + ... + 4096 = 8191 folders, each with a one-byte
    // leaf: 16382 entries and 8191 bytes. No folder leads back to an ancestor, so the cycle check
    // never fires and only the limits can end the copy.
    for (int level = 12; level >= 0; --level) {
        const auto folder = chain / std::to_string(level);
        fs::create_directories(folder);
        foundation::writeFileAtomically(folder / "leaf", "x");
        if (level < 12)
            for (const char* name : {"left", "right"}) fs::create_symlink(chain / std::to_string(level + 1), folder / name);
    }
    fs::create_symlink(chain / "0", fanned / "fan");
    // Each call lowers one limit and leaves the other at its large default, so the two are tested
    // apart.
    EXPECT_EQ(invalidModel([&] { DorvexFormsPackage::resolving(fanned, {.entries = 2000}); }),
              "Package is too large to copy");
    EXPECT_EQ(invalidModel([&] { DorvexFormsPackage::resolving(fanned, {.bytes = 1000}); }),
              "Package is too large to copy");
    EXPECT_TRUE(temporaryIsEmpty());
}

TEST_F(DorvexFormsPackages, RefusesLocationsThatAreNotALocalPackageOrCompiledModel) {
    const auto plain = package();
    // The extension is matched with its case, so ".MLPACKAGE" is refused even though the package
    // itself is sound.
    const auto upper = folder_.path() / "models" / "x.MLPACKAGE";
    fs::rename(plain, upper);
    EXPECT_EQ(invalidModel([&] { DorvexFormsManager::loadPackage(upper.string()); }),
              "Expected a .mlpackage or .mlmodelc URL");
    // No such file exists, yet the extension is what gets reported: it is checked before the file
    // system is asked for the path.
    EXPECT_EQ(invalidModel([&] { DorvexFormsManager::loadPackage("model.zip"); }),
              "Expected a .mlpackage or .mlmodelc URL");
    // Both end in ".mlpackage", so the extension is not the reason for refusal. A "file:" URL that
    // names a host is turned down just like another scheme.
    for (const char* remote : {"https://example.com/chooser.mlpackage", "file://server/chooser.mlpackage"})
        EXPECT_EQ(invalidModel([&] { DorvexFormsManager::loadPackage(remote); }), "A local file URL is required")
            << remote;
    EXPECT_TRUE(temporaryIsEmpty());
}

}  // namespace
}  // namespace velomir
