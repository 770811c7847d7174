#pragma once
// What the test hub knows about the files it serves: content hashes, dates and listings.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testhub {

std::optional<std::string> readWholeFile(const std::filesystem::path& file);
std::string sha256Hex(const std::string& bytes);
std::string gitBlobSHA1Hex(const std::string& bytes);  // SHA-1 of "blob <size>\0<bytes>"
std::string httpDate(std::filesystem::file_time_type time);

// A path made of plain components (no empty, "." or ".." part, not absolute).
bool isPlainRelativePath(const std::string& path);

// The entries of `folder` (relative to `repository`, empty for the root) as listing JSON
// objects, sorted by path; nothing when the folder does not exist. `recursive` lists the whole
// sub-tree as the public hub does: each folder's entry followed by its own entries.
std::optional<std::vector<std::string>> listingEntries(const std::filesystem::path& repository,
                                                       const std::string& folder,
                                                       size_t lfsThreshold, bool recursive = false);

}  // namespace testhub
