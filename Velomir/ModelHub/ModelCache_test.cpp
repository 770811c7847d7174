/*
 * Exercises the model cache against real files in a temporary folder: revision markers, content
 * identity, adoption of older folders, presence checks, bundle validation and removals. Tests lay
 * out files below the fixture's cache folder, call the function, then inspect what is left on disk
 * and what was logged. The captured log belongs to the fixture, and several tests compare its
 * whole list of messages, so an extra log line fails them as surely as a missing one. Where one
 * rule has several cases, they are table rows named in the failure output.
 */
#include "Velomir/ModelHub/ModelCache.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/ContentIdentity.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/LegacyFolder.hpp"
#include "tools/testhub/TestHubFiles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

constexpr const char* kPinned = "6f4c2b9e1a0d8c7b5e3f2a1d9c8b7a6e5f4d3c2b";

class ModelCacheTest : public ::testing::Test {
protected:
    // The tests pass paths whose parent folders do not exist yet and rely on this call to make
    // them.
    void write(const fs::path& file, const std::string& bytes) {
        foundation::writeFileAtomically(file, bytes);
    }
    // An entry the hub would list for `bytes` at `path`.
    static RemoteFile listed(const std::string& path, const std::string& bytes) {
        // Size and digest are both taken from `bytes`, so a file on disk with different contents
        // cannot match the entry.
        return RemoteFile{path, static_cast<int64_t>(bytes.size()),
                          RemoteFile::LfsSHA256{testhub::sha256Hex(bytes)}};
    }
    testhub::TemporaryFolder temporary;
    testhub::CapturedLog log;
    // Built from `temporary`, and `repo` from this, so the three members must stay declared in
    // this order.
    fs::path cache = temporary.path() / "Models";
    fs::path repo = cache / "repo";
};

// Runs the check and the preparation on the same folder and expects them to agree: content
// survives exactly in the rows where the check says the folder is current.
TEST_F(ModelCacheTest, PreparingAFolderKeepsOrEmptiesItByItsMarker) {
    struct Row {
        const char* name;
        std::optional<std::string> marker;
        std::string wanted;
        bool kept;
        // The raw text expected in the marker file afterwards; no value means the file must not
        // exist.
        std::optional<std::string> markerAfter;
    };
    const std::string other = "0123456789012345678901234567890123456789";
    for (const Row& row : {
             Row{"main without marker", std::nullopt, "main", true, std::nullopt},
             Row{"pinned, matching with blanks", std::string(kPinned) + " \n\n", kPinned, true,
                 std::string(kPinned) + " \n\n"},
             Row{"pinned, other commit", other + "\n", kPinned, false, std::string(kPinned) + "\n"},
             Row{"pinned, no marker", std::nullopt, kPinned, false, std::string(kPinned) + "\n"},
             Row{"not UTF-8", std::string("\xff\xfe"), "main", false, std::nullopt},
             Row{"main wanted, pinned marker", other + "\n", "main", false, std::nullopt},
         }) {
        // Rows share one path, so the marker and files of the previous row have to go first.
        fs::remove_all(repo);
        write(repo / "Model.mlmodelc/coremldata.bin", "data");
        if (row.marker) write(repo / ModelHub::kRevisionMarkerName, *row.marker);
        // Must come before the preparation, which may replace the marker that this check reads.
        EXPECT_EQ(ModelHub::revisionFolderIsCurrent(repo, row.wanted), row.kept) << row.name;
        ModelHub::prepareRevisionFolder(repo, row.wanted);
        EXPECT_TRUE(fs::is_directory(repo)) << row.name;
        EXPECT_EQ(fs::exists(repo / "Model.mlmodelc/coremldata.bin"), row.kept) << row.name;
        auto marker = repo / ModelHub::kRevisionMarkerName;
        // Compares the text untrimmed. The row with trailing blanks thereby shows that a matching
        // marker is left alone and not rewritten as the commit and one line break.
        EXPECT_EQ(fs::exists(marker) ? std::optional(foundation::readFileText(marker)) : std::nullopt,
                  row.markerAfter)
            << row.name;
    }
}

// A file counts as matching only with an identity to verify it against: the row without one fails
// although its size is right.
TEST_F(ModelCacheTest, ContentMatchesOnlyAVerifiedIdentity) {
    const std::string bytes = "model weights";
    write(repo / "w.bin", bytes);
    std::string sha = testhub::sha256Hex(bytes), blob = testhub::gitBlobSHA1Hex(bytes);
    std::string upper = sha;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // The true size, 13 bytes for "model weights"; the "other size" row adds one and must fail
    // despite the correct digest.
    const int64_t size = static_cast<int64_t>(bytes.size());
    struct Row {
        const char* name;
        int64_t size;
        std::optional<RemoteFile::ContentID> id;
        const char* file;
        bool matches;
    };
    // Size -1 stands for unknown and leaves the decision to the digest. The "not hex" row has the
    // 64 characters of a SHA-256 digest but no valid digit, and the empty file name in the last
    // row leads to the repository folder itself.
    for (const Row& row : {
             Row{"sha-256", size, RemoteFile::LfsSHA256{sha}, "w.bin", true},
             Row{"upper-case digest", size, RemoteFile::LfsSHA256{upper}, "w.bin", true},
             Row{"git blob, size unknown", -1, RemoteFile::GitBlobSHA1{blob}, "w.bin", true},
             Row{"no identity", size, std::nullopt, "w.bin", false},
             Row{"other size", size + 1, RemoteFile::LfsSHA256{sha}, "w.bin", false},
             Row{"other content", size, RemoteFile::LfsSHA256{testhub::sha256Hex("x")}, "w.bin", false},
             Row{"not hex", size, RemoteFile::LfsSHA256{std::string(64, 'g')}, "w.bin", false},
             Row{"missing file", size, RemoteFile::LfsSHA256{sha}, "none.bin", false},
             Row{"a folder", -1, RemoteFile::LfsSHA256{sha}, "", false},
         })
        EXPECT_EQ(ModelHub::contentMatches(row.size, row.id, repo / row.file), row.matches) << row.name;
}

// Puts bundles and loose files that match, differ or are unlisted into one folder and expects
// adoption to sort them by the listed entries.
TEST_F(ModelCacheTest, AdoptionKeepsWhatMatchesAndRemovesTheRest) {
    write(repo / "A.mlmodelc/coremldata.bin", "a-data");
    // Holds 19 bytes where the entry below lists the 9 bytes of "a-weights", so this file is wrong
    // while its neighbour coremldata.bin is right.
    write(repo / "A.mlmodelc/weights/weight.bin", "a-weights-truncated");
    write(repo / "B.mlmodelc/coremldata.bin", "b-data");
    write(repo / "vocab.json", "{}");
    write(repo / ".stray", "hidden");
    write(repo / "Old.mlmodelc/coremldata.bin", "old");
    // Leftovers of an unfinished download: late.bin is listed below but was never completed, so
    // both side files are expected to go.
    write(repo / "late.bin.partial", "par");
    write(repo / "late.bin.partial.etag", "\"tag\"");
    std::vector<RemoteFile> entries{
        listed("A.mlmodelc/coremldata.bin", "a-data"),
        listed("A.mlmodelc/weights/weight.bin", "a-weights"),
        listed("B.mlmodelc/coremldata.bin", "b-data"),
        listed("vocab.json", "{}"),
        listed("late.bin", "late"),
    };
    // The scan has to offer the folder before adoption; otherwise the checks that follow would
    // prove nothing.
    ASSERT_TRUE(ModelHub::scanLegacyFolder(repo, kPinned).has_value());
    ModelHub::adoptLegacyFolder(repo, kPinned, entries, std::nullopt);
    EXPECT_FALSE(fs::exists(repo / "A.mlmodelc"));  // one wrong file condemns its bundle
    EXPECT_TRUE(fs::exists(repo / "B.mlmodelc/coremldata.bin"));
    EXPECT_TRUE(fs::exists(repo / "vocab.json"));
    for (const char* gone : {".stray", "Old.mlmodelc", "late.bin.partial", "late.bin.partial.etag"})
        EXPECT_FALSE(fs::exists(repo / gone)) << gone;
    EXPECT_EQ(foundation::readFileText(repo / ModelHub::kRevisionMarkerName), std::string(kPinned) + "\n");
    // Adoption has written the marker for this commit, so the same scan no longer finds anything
    // to adopt.
    EXPECT_FALSE(ModelHub::scanLegacyFolder(repo, kPinned).has_value());
}

// Tries to leave the folder in two ways, through links already inside it and through listed paths
// that climb out or are absolute.
TEST_F(ModelCacheTest, AdoptionNeverReachesOutsideTheFolder) {
    write(temporary.path() / "outside.txt", "keep");
    write(temporary.path() / "elsewhere/secret.bin", "keep");
    write(repo / "local.bin", "local");
    fs::create_symlink(temporary.path() / "elsewhere", repo / "link");
    fs::create_symlink(temporary.path() / "outside.txt", repo / "file-link");
    auto scan = ModelHub::scanLegacyFolder(repo, kPinned);
    ASSERT_TRUE(scan.has_value());
    // Neither the link to a folder nor the link to a file is listed, and nothing behind them is
    // either.
    EXPECT_THAT(scan->files, ElementsAre("local.bin"));
    // From Models/repo, "../../outside.txt" leads to the file written above. The listed contents
    // differ from those on disk, so an adoption that followed these paths would see a mismatch and
    // could remove the files.
    std::vector<RemoteFile> entries{listed("../../outside.txt", "other"),
                                    listed("/etc/x", "other"),
                                    listed("link/secret.bin", "other"),
                                    listed("local.bin", "local")};
    ModelHub::adoptLegacyFolder(repo, kPinned, entries, std::nullopt);
    EXPECT_EQ(foundation::readFileText(temporary.path() / "outside.txt"), "keep");
    EXPECT_EQ(foundation::readFileText(temporary.path() / "elsewhere/secret.bin"), "keep");
    EXPECT_EQ(foundation::readFileText(repo / "local.bin"), "local");
}

// Contrasts the two presence tests: a bundle must be usable to pass isModelMissing, while
// isFileMissing asks merely whether the name exists.
TEST_F(ModelCacheTest, PresenceOfFilesAndBundles) {
    write(repo / "Whole.mlmodelc/coremldata.bin", "x");
    write(repo / "Partial.mlmodelc/coremldata.bin", "x");
    write(repo / "Partial.mlmodelc/weights/weight.bin.partial", "x");
    fs::create_directories(repo / "Hollow.mlmodelc");
    write(repo / "vocab.json", "{}");
    EXPECT_FALSE(ModelHub::isModelMissing("Whole.mlmodelc", repo));
    EXPECT_TRUE(ModelHub::isModelMissing("Partial.mlmodelc", repo));
    EXPECT_TRUE(ModelHub::isModelMissing("Hollow.mlmodelc", repo));
    // Three bundles have been checked by now, but the one without coremldata.bin is alone in
    // logging; a leftover partial file is reported through the result only.
    EXPECT_THAT(log.messages("DownloadUtils"), ElementsAre("Missing coremldata.bin in Hollow.mlmodelc"));
    EXPECT_FALSE(ModelHub::isModelMissing("vocab.json", repo));
    EXPECT_TRUE(ModelHub::isModelMissing("Absent.mlmodelc", repo));
    EXPECT_FALSE(ModelHub::isFileMissing("Hollow.mlmodelc", repo));
    try {
        // The names are given out of order on purpose. Sorted, they are b.bin, vocab.json and
        // z.bin, so b.bin must be the one reported although it comes last here.
        ModelHub::requireFilesPresent(repo, {"vocab.json", "z.bin", "b.bin"});
        // Reached only if nothing was thrown; without it the test would pass silently, because the
        // checks sit in the handler.
        ADD_FAILURE() << "missing files went unnoticed";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Case::modelNotFound);
        EXPECT_EQ(error.subject(), "b.bin");
    }
}

// Callers can tell an absent bundle from a broken one by the code, 4 against 259, so both code and
// text are fixed here.
TEST_F(ModelCacheTest, BundleValidationErrorsAreFileErrors) {
    write(repo / "file.mlmodelc", "x");
    fs::create_directories(repo / "Hollow.mlmodelc");
    struct Row {
        const char* name;
        long code;
        std::string description;
    };
    for (const Row& row : {Row{"None.mlmodelc", 4, "Model file not found: None.mlmodelc"},
                           Row{"file.mlmodelc", 259, "Model path is not a directory: file.mlmodelc"},
                           Row{"Hollow.mlmodelc", 259, "Missing coremldata.bin in model: Hollow.mlmodelc"}}) {
        try {
            ModelHub::validateModelBundle(repo / row.name, row.name);
            ADD_FAILURE() << row.name;
        } catch (const foundation::Error& error) {
            EXPECT_TRUE(error.is(foundation::kCocoaErrorDomain, row.code)) << row.name;
            EXPECT_EQ(error.localizedDescription(), row.description);
        }
    }
    // The outer error has a domain and code that match nothing, so the answer can come only from
    // the ENOENT error wrapped inside it.
    EXPECT_TRUE(ModelHub::isFileNotFoundError(std::make_exception_ptr(foundation::Error(
        "Other", 1, "wrapped", std::nullopt,
        std::make_shared<foundation::Error>(foundation::Error::posix(ENOENT, ""))))));
}

TEST_F(ModelCacheTest, EnsureDirectoryClearsAFileInTheWayOnlyInsideTheCache) {
    write(repo / "a/b", "in the way");
    // Here a/b is a plain file below the cache root, so it gives way to a folder and leaves one
    // warning.
    ModelHub::ensureDirectory(repo / "a/b/c", cache);
    EXPECT_TRUE(fs::is_directory(repo / "a/b/c"));
    EXPECT_THAT(log.messages("DownloadUtils"),
                ElementsAre("Removing file blocking directory creation: " + (repo / "a/b").string()));
    write(temporary.path() / "above", "not ours");
    // Now the plain file is a parent of the cache root itself. The call must throw, and the file
    // must keep its contents.
    EXPECT_THROW(ModelHub::ensureDirectory(temporary.path() / "above/Models/x", temporary.path() / "above/Models"),
                 foundation::Error);
    EXPECT_EQ(foundation::readFileText(temporary.path() / "above"), "not ours");
}

TEST_F(ModelCacheTest, DeletingCachesNeverFails) {
    // The folder does not exist yet, which must be neither an error nor worth a log line.
    ModelHub::deleteCorruptedCache(repo);
    EXPECT_TRUE(log.messages("DownloadUtils").empty());
    write(repo / "x.bin", "x");
    ModelHub::deleteCorruptedCache(repo);
    EXPECT_FALSE(fs::exists(repo));
    testhub::ScopedEnvironment environment;
    // Both variables are redirected before clearCache runs, since it deletes below the home and
    // data folders they determine.
    environment.set("HOME", (temporary.path() / "home").string());
    environment.set("XDG_DATA_HOME", (temporary.path() / "data").string());
    write(temporary.path() / "data/Velomir/Models/r/x.bin", "x");
    write(temporary.path() / "home/.cache/velomir/y", "y");
    // Lies in a models folder other than the default one, so clearing must leave it in place.
    write(cache / "elsewhere/z", "z");
    ModelHub::clearCache();
    EXPECT_FALSE(fs::exists(temporary.path() / "data/Velomir/Models"));
    EXPECT_FALSE(fs::exists(temporary.path() / "home/.cache/velomir"));
    EXPECT_TRUE(fs::exists(cache / "elsewhere/z"));
    EXPECT_THAT(log.messages("DownloadUtils"),
                ElementsAre("Successfully deleted corrupted cache at " + repo.string(),
                            "All model caches cleared"));
}

}  // namespace
}  // namespace velomir
