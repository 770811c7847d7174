#pragma once
// Fetches every file under one folder of a model repository (a language pack, a voice, a model
// variant, one model bundle) into the local cache, several files at a time. Blocks.
#include "Platform/Network/HTTPSession.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velomir::ModelHub {

// Given an entry's path: true leaves it (and, for a folder, all inside) out.
using ExcludePredicate = std::function<bool(const std::string& path)>;

// A file with repository path p lands at `directory` + p; the revision marker and the legacy
// adoption apply to `directory` + `subfolder`. At most config.maxConcurrentFiles transfers run
// at once (one when it is 0 or less). The first failure cancels the other transfers, which are
// awaited, and is thrown. A listing the lister refuses fails the download before anything is
// written.
void downloadSubfolder(Repo repo, const std::string& subfolder,
                       const std::filesystem::path& directory, const DownloadConfig& config,
                       const DownloadProgressHandler& progressHandler = {},
                       const ExcludePredicate& exclude = {},
                       const std::optional<network::SessionConfiguration>& sessionConfiguration = {});

// One model folder of the repository, `name` (a bundle such as "X.mlmodelc") at the top of the
// case's own files (below its sub-path, when it has one), into `destination` + name, which the
// revision marker and the legacy adoption apply to. Offline: DownloadError::networkDisabled
// ("download(<folderName>/<name>)"). A name that is no plain relative path fails with
// DownloadError::invalidArtifact before any request. Otherwise as downloadSubfolder.
void downloadModel(Repo repo, const std::string& name, const std::filesystem::path& destination,
                   const DownloadConfig& config, const DownloadProgressHandler& progressHandler = {});

// Whether every name in `required` (paths below `directory`) is cached as isModelMissing judges
// it: a bundle that lacks "coremldata.bin" or still holds ".partial" files is not. Loaders fetch
// their subfolder again while it is not, so an interrupted download is completed (files already
// whole are kept).
bool subfolderIsCached(const std::filesystem::path& directory, const ModelNames::NameSet& required);

}  // namespace velomir::ModelHub
