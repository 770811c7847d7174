#pragma once
// Repository folders filled before revision markers existed. For a pinned revision such a
// folder is scanned, every file is checked against the hub's listing, what does not match (or
// is not listed) is removed, and the marker is written, so only the rest is downloaded again.
#include "Velomir/ModelHub/HubTreeLister.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velomir::ModelHub {

struct LegacyContents {
    std::set<std::string> bundles;  // ".mlmodelc" folders; "" when the folder itself is one
    std::set<std::string> files;    // regular files outside bundles, partial files left out
};

// Nothing for "main", a folder with a marker, or no folder. Paths are relative to the folder;
// links that resolve outside it are skipped.
std::optional<LegacyContents> scanLegacyFolder(const std::filesystem::path& folder,
                                               const std::string& revision);

// `entries` are the hub's files for the folder (with `subFolder` + "/" in front of their paths
// when given). An entry whose path could leave the folder is never checked or removed. The
// entries must come from a whole listing: whatever they do not name is removed.
void adoptLegacyFolder(const std::filesystem::path& folder, const std::string& revision,
                       const std::vector<RemoteFile>& entries,
                       const std::optional<std::string>& subFolder);

// `path` without `subFolder` + "/" in front, when it starts so.
std::string relativeToSubFolder(const std::string& path, const std::optional<std::string>& subFolder);

}  // namespace velomir::ModelHub
