#pragma once
// Brings one model repository into the model cache: lists the files of its required names,
// adopts or prepares the folder for its revision, fetches what is not on disk one file after
// another, and checks that every required name arrived. Blocks.
#include "Platform/Network/HTTPSession.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace velomir::ModelHub {

// The folder is `directory` + folderName(repo). Progress fills 0 to 0.5 (loading follows).
// Throws DownloadError (networkDisabled, modelNotFound, the transfer's), ModelRegistry::Error,
// file-system errors.
void downloadRepo(Repo repo, const std::filesystem::path& directory,
                  const std::optional<std::string>& variant,
                  const ModelNames::NameSet& additionalFiles, const DownloadConfig& config,
                  const DownloadProgressHandler& progressHandler = {},
                  const std::optional<network::SessionConfiguration>& sessionConfiguration = {});

// `ModelRegistry::revision` of the repository's hub id, its own revision as fallback.
std::string repoRevision(Repo repo);

}  // namespace velomir::ModelHub
