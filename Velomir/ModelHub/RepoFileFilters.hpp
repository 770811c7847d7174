#pragma once
// Which entries of a hub listing a download takes: those of a repository's required files,
// those matching what a legacy folder holds, and those a load diagnosis asks for.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velomir {

// One per required name: sub-path + "/" + name + "/" with a sub-path, else name + "/".
std::vector<std::string> requiredPrefixes(const std::set<std::string>& requiredNames,
                                          const std::optional<std::string>& subPath);

// Takes the required names' files (and loose ".json"/".txt" files at the root, or ".json",
// ".model" and ".bin" files below a sub-path) and enters the folders that lead to them.
bool requiredFileFilter(const std::string& path, bool isDirectory,
                        const std::optional<std::string>& subPath,
                        const std::vector<std::string>& prefixes);

// Whether the entry is one of `folders` below the sub-path (or the root without one), or lies
// inside one: the folders whose files their own readers fetch (ModelNames::foldersFetchedApart).
bool insideFolderFetchedApart(const std::string& path, const std::optional<std::string>& subPath,
                              const std::set<std::string>& folders);

// Takes what corresponds to a legacy folder's bundles and files and enters folders that hold
// them.
bool legacyEntryFilter(const std::string& path, bool isDirectory,
                       const std::optional<std::string>& subPath,
                       const std::set<std::string>& bundles, const std::set<std::string>& localFiles);

namespace ModelHub {

// Takes a file equal to or below a wanted path; enters a folder that is, lies below or holds one.
bool matchesRequestedPath(const std::string& path, bool isDirectory,
                          const std::set<std::string>& wanted);

}  // namespace ModelHub
}  // namespace velomir
