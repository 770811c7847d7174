#pragma once
// The model cache on disk: a repository folder per repository under the models folder, its
// revision marker ".velomir-revision" (written only for pinned revisions), and the tests and
// removals the downloads and loaders run on it. File-system failures pass up as
// foundation::Error values.
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <exception>
#include <filesystem>
#include <string>

namespace velomir::ModelHub {

// Whether prepareRevisionFolder keeps what `folder` holds for `revision`: a marker equal to it
// (trimmed, UTF-8), or no readable marker while "main" is wanted.
bool revisionFolderIsCurrent(const std::filesystem::path& folder, const std::string& revision);

// Empties (or creates) `folder` unless it is current for `revision`; writes the marker for a
// pinned revision.
void prepareRevisionFolder(const std::filesystem::path& folder, const std::string& revision);

// Cocoa 4 or 260, POSIX ENOENT, or one of those anywhere in the chain of underlying errors.
bool isFileNotFoundError(const std::exception_ptr& error);

bool isFileMissing(const std::string& name, const std::filesystem::path& folder);
// A bundle (".mlmodelc") counts as missing when it fails validateModelBundle or still holds a
// ".partial" file; any other name when nothing exists there.
bool isModelMissing(const std::string& name, const std::filesystem::path& folder);
// Throws DownloadError::modelNotFound for the first missing name in ascending order.
void requireFilesPresent(const std::filesystem::path& folder, const ModelNames::NameSet& names);
// Throws a Cocoa file error: 4 when nothing is there, 259 when it is no folder or lacks
// "coremldata.bin" (that case also logs an error line).
void validateModelBundle(const std::filesystem::path& bundle, const std::string& name);

// Makes `folder` with its parents. A plain file in the way is removed (with a warning) only when
// it lies below `cacheRoot`; above it, the creation fails instead.
void ensureDirectory(const std::filesystem::path& folder, const std::filesystem::path& cacheRoot);

// Empties the way for a forced download: `folder` is removed when it is a real folder (a link is
// not ours to empty, so it stays). Throws std::filesystem::filesystem_error("Cannot remove the
// <what>") when the folder cannot be removed.
void removeFolderForForcedDownload(const std::filesystem::path& folder, const std::string& what);

// Never fail: what cannot be removed is overwritten by the next download.
void deleteCorruptedCache(const std::filesystem::path& folder);
void removeRepositoryCache(Repo repo, const std::filesystem::path& modelsFolder);
// The default models folder and ~/.cache/velomir; a models folder elsewhere is not touched.
void clearCache();

}  // namespace velomir::ModelHub
