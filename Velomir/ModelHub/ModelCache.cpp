/*
 * Decides whether cached model files can be used and clears away what cannot. A download first has
 * its revision folder prepared, which keeps or empties it by the marker inside; loaders then ask
 * for presence or validate a bundle, and removals take out damaged or unwanted folders. Nothing is
 * held in memory: the state is the folder tree itself, read afresh on each call. File-system calls
 * use the error-code forms, so each function chooses whether a failure is thrown, logged or
 * ignored.
 */
#include "Velomir/ModelHub/ModelCache.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/DataFolder.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/ErrorChain.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include <cerrno>

namespace velomir::ModelHub {
namespace fs = std::filesystem;
namespace {

// Decodes the text and encodes it again; bytes that do not come back unchanged count as invalid.
bool isValidUTF8(const std::string& text) { return unicode::utf8(unicode::codePoints(text)) == text; }

void createFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    throwIfFileError(error, "Cannot create the folder", folder);
}

foundation::Error cocoaFileError(long code, const fs::path& path, const std::string& text) {
    return foundation::Error(foundation::kCocoaErrorDomain, code, text, path);
}

// Looks at the entry itself without following a link, so a dangling link still counts as
// something. A path that cannot be examined counts as nothing there.
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

bool revisionFolderIsCurrent(const fs::path& folder, const std::string& revision) {
    std::string marker;
    try {
        marker = foundation::readFileText(folder / kRevisionMarkerName);
    } catch (const foundation::Error&) {
        // Without a readable marker nobody can tell which commit the files came from, so a pinned
        // revision must not accept them.
        return !isPinnedRevision(revision);
    }
    // A marker that is readable but not valid UTF-8 matches no revision, so it condemns the folder
    // even when "main" is wanted.
    return isValidUTF8(marker) && unicode::trimmedWhitespace(marker) == revision;
}

void prepareRevisionFolder(const fs::path& folder, const std::string& revision) {
    if (revisionFolderIsCurrent(folder, revision)) {
        // A folder that does not exist yet has no marker and is therefore current for an unpinned
        // revision, so it may still have to be made here. An existing marker is left as it is.
        createFolder(folder);
        return;
    }
    std::error_code error;
    fs::remove_all(folder, error);
    throwIfFileError(error, "Cannot empty the folder", folder);
    createFolder(folder);
    // Written into the emptied folder, before any model file arrives. For an unpinned revision the
    // absence of a marker is itself the record that the next check accepts.
    if (isPinnedRevision(revision))
        foundation::writeFileAtomically(folder / kRevisionMarkerName, revision + "\n");
}

bool isFileNotFoundError(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const fs::filesystem_error& e) {
        // A standard file-system exception is settled by its own code; other exceptions go on to
        // the chain walk below.
        return e.code() == std::errc::no_such_file_or_directory;
    } catch (...) {
    }
    return anyErrorInChain(error, [](const foundation::Error& e) {
        return e.is(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileNoSuchFile) ||
               e.is(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadNoSuchFile) ||
               e.is(foundation::kPOSIXErrorDomain, ENOENT);
    });
}

bool isFileMissing(const std::string& name, const fs::path& folder) {
    // Existence is enough here: an empty bundle folder is present for this test, though
    // isModelMissing would call it missing.
    return !somethingAt(folder / name);
}

bool isModelMissing(const std::string& name, const fs::path& folder) {
    fs::path url = folder / name;
    if (!name.ends_with(".mlmodelc")) return !somethingAt(url);
    try {
        // This also writes the error line about coremldata.bin when a bundle folder lacks that
        // file, so a mere presence check can log.
        validateModelBundle(url, name);
    } catch (const foundation::Error&) {
        return true;
    }
    std::error_code error;
    // Searches at any depth, since an interrupted download may have left something like
    // weights/weight.bin.partial although coremldata.bin is complete.
    fs::recursive_directory_iterator walk(url, error), end;
    for (; !error && walk != end; walk.increment(error))
        if (walk->path().extension() == ".partial") return true;
    return false;
}

void requireFilesPresent(const fs::path& folder, const ModelNames::NameSet& names) {
    // The set is ordered, so the first missing name is the one that sorts first.
    for (const auto& name : names)
        if (isFileMissing(name, folder)) throw DownloadError::modelNotFound(name);
}

void validateModelBundle(const fs::path& bundle, const std::string& name) {
    std::error_code error;
    // Follows links, so a link to a bundle folder passes and a dangling link is reported as not
    // found.
    auto status = fs::status(bundle, error);
    if (!fs::exists(status))
        throw cocoaFileError(foundation::CocoaErrorCode::fileNoSuchFile, bundle,
                             "Model file not found: " + name);
    if (!fs::is_directory(status))
        throw cocoaFileError(foundation::CocoaErrorCode::fileReadCorruptFile, bundle,
                             "Model path is not a directory: " + name);
    if (!somethingAt(bundle / "coremldata.bin")) {
        downloadLogger().error("Missing coremldata.bin in " + name);
        throw cocoaFileError(foundation::CocoaErrorCode::fileReadCorruptFile,
                             bundle / "coremldata.bin",
                             "Missing coremldata.bin in model: " + name);
    }
}

void ensureDirectory(const fs::path& folder, const fs::path& cacheRoot) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    fs::path soFar = folder.root_path();
    // Walks from the root downwards to find the first obstacle. With a plain file at a/b and a/b/c
    // wanted, a is passed over, b is replaced by a folder, and c is then found absent and created.
    for (const auto& component : folder.relative_path()) {
        // A path that ends in a separator has an empty last component, which names no folder.
        if (component.empty()) continue;
        soFar /= component;
        auto status = fs::symlink_status(soFar, error);
        if (status.type() == fs::file_type::not_found) {
            // Nothing below an absent component can be in the way, so the whole remainder is made
            // at once.
            createFolder(folder);
            return;
        }
        if (fs::is_directory(fs::status(soFar, error))) continue;
        // Only something inside the cache may be cleared out of the way.
        if (!liesWithin(soFar, cacheRoot) || liesWithin(cacheRoot, soFar))
            throw foundation::Error::posix(ENOTDIR, "A file is in the way of the folder", soFar);
        downloadLogger().warning("Removing file blocking directory creation: " + soFar.string());
        // Removes this single entry and nothing recursively; for a link, that is the link and not
        // its target.
        fs::remove(soFar, error);
        throwIfFileError(error, "Cannot remove the file", soFar);
        // Made at once because this may be the last component, after which the loop ends without
        // another chance to create it.
        fs::create_directory(soFar, error);
        throwIfFileError(error, "Cannot create the folder", soFar);
    }
}

void deleteCorruptedCache(const fs::path& folder) {
    // Returns without a log line when there is nothing to delete.
    if (!somethingAt(folder)) return;
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error) {
        downloadLogger().info("Successfully deleted corrupted cache at " + folder.string());
        return;
    }
    if (error == std::errc::no_such_file_or_directory) return;
    downloadLogger().warning("Failed to delete cache: " +
                             foundation::Error::posix(error.value(), "", folder).localizedDescription());
    downloadLogger().info("Will attempt to overwrite during re-download");
}

void removeFolderForForcedDownload(const fs::path& folder, const std::string& what) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) return;
    fs::remove_all(folder, error);
    if (error) throw fs::filesystem_error("Cannot remove the " + what, folder, error);
}

void removeRepositoryCache(Repo repo, const fs::path& modelsFolder) {
    std::error_code ignored;
    fs::remove_all(modelsFolder / folderName(repo), ignored);
}

void clearCache() {
    std::error_code ignored;
    try {
        fs::remove_all(MLModelConfigurationUtils::defaultModelsDirectory(), ignored);
    } catch (const DataFolderError&) {  // no data folder: no models folder in it either
    }
    // Stands outside the try block so that this folder is cleared even when no data folder can be
    // determined.
    fs::remove_all(foundation::Folders::home() / ".cache" / "velomir", ignored);
    downloadLogger().info("All model caches cleared");
}

}  // namespace velomir::ModelHub
