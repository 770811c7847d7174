#pragma once
// The steps the repository and sub-folder downloads share: the hub entries of a legacy folder's
// files, and the fetch of one listed file into its place.
#include "Platform/Network/HTTPSession.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/HubTreeLister.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/StreamingDownload.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velomir::ModelHub {

// `selection` followed by the hub entries of what a legacy folder (scanLegacyFolder) holds and
// the selection lacks; unchanged for a folder that is not legacy. With `includeRoot` and a
// sub-path, local root files are looked up at the repository root too.
std::vector<RemoteFile> listLegacyEntries(std::vector<RemoteFile> selection,
                                          const std::filesystem::path& folder, Repo repo,
                                          const std::string& revision,
                                          const std::optional<std::string>& subPath,
                                          bool includeRoot, const network::HTTPSession& session);

// Downloads `entry` (resuming its ".partial" file) under withRetry with 4 attempts, then moves
// it to `destination`, replacing what is there.
void fetchRepoFile(const RemoteFile& entry, const std::filesystem::path& destination,
                   const std::string& hubId, const std::string& revision,
                   const DownloadConfig& config,
                   const std::optional<network::SessionConfiguration>& sessionConfiguration,
                   const DownloadProgressCallback& onProgress);

// The sessions a download lists through: its own when given a configuration, else the hub's.
class ListingSession {
public:
    explicit ListingSession(const std::optional<network::SessionConfiguration>& configuration);
    const network::HTTPSession& get() const { return own_ ? *own_ : *shared_; }

private:
    std::optional<network::HTTPSession> own_;
    const network::HTTPSession* shared_ = nullptr;
};

}  // namespace velomir::ModelHub
