#pragma once
// One file of a repository fetched whole from the hub's resolve address at revision "main"
// (<registry>/<repo id>/resolve/main/<path>), for the engines that fetch a few files beside the
// bundles themselves: a plain request (no hub token), the body held in memory up to a limit and
// written atomically on a 2xx status. Blocks.
#include "Velomir/ModelHub/Repo.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velomir {
class AppLogger;
}

namespace velomir::ModelHub {

// Logs "Fetching <description> from <address>" at debug level. Throws ModelRegistry::Error for
// an address that does not parse, the session's transport error (dataLengthExceedsMaximum past
// `maximumBodyBytes`), and AssetDownloader::Error::invalidResponse(description, status) for a
// reply outside 200..299 (status -1 when the reply has none). Returns the bytes written.
std::size_t fetchResolvedFile(Repo repo, const std::string& repoPath, const std::filesystem::path& destination,
                              const std::string& description, const AppLogger& logger, std::uint64_t maximumBodyBytes);

}  // namespace velomir::ModelHub
