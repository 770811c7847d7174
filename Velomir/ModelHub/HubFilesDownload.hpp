#pragma once
// Brings named files of any hub repository (a model maker's own, beside the package's
// repositories) into a folder through the hub's protocol: one listing for their sizes and
// digests (descending only into the folders that lead to a named file), then each file fetched
// (resuming its partial file, retried, its size and SHA-256 or git blob hash checked) unless a
// file of that size and digest is already there. Blocks.
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/HubTreeLister.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace velomir::ModelHub {

struct HubFiles {
    std::string repoId;  // "owner/name"
    std::string revision = "main";
    // Paths from the repository root, folders joined by "/" ("onnx/model.onnx"); each lands at
    // the same path below the folder.
    std::vector<std::string> names;
};

// The listed entries of `files.names`, in their order, once every one is in `folder` (created,
// with the files' own folders). Progress reports the files' bytes through `reporter` (its
// weight is the download's share of the job). Throws DownloadError::invalidArtifact for a name
// that is no plain relative path and DownloadError::modelNotFound for one the listing lacks
// (both before anything is fetched), networkDisabled in offline mode, the listing's and the
// transfers' errors.
std::vector<RemoteFile> downloadHubFiles(const HubFiles& files, const std::filesystem::path& folder,
                                         const DownloadConfig& config, const ProgressReporter& reporter);

}  // namespace velomir::ModelHub
