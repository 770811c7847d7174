#pragma once
// Downloads one hub file into its partial file, resuming what an earlier attempt left when
// the stored validator still names the server's version, and checks the finished file. The
// caller moves the partial file to its final place.
#include "Platform/Network/HTTPSession.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/StreamingDownload.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velomir {

struct FileDownload {
    std::filesystem::path partialFile;    // by convention the final path + ".partial"
    std::filesystem::path validatorFile;  // by convention the partial file's path + ".etag"
    int64_t expectedSize = 0;             // 0 or less: not known
    std::string path;                     // the file's path in the repository, for messages
    int attempt = 1;                      // from the retry loop, for the resume log line
    int64_t minStallBytes = DownloadConfig::defaults().minStallBytes;
    double stallWindow = DownloadConfig::defaults().stallWindow;
    std::optional<network::SessionConfiguration> configuration;  // absent: the hub session's
    DownloadProgressCallback onProgress;
};

// Blocks. Returns the partial file, complete and checked. Throws DownloadError cases
// (networkDisabled, rateLimited, refused with the reply's status and the first line of its body,
// invalidArtifact, stalled), a RetryAfterHint
// around rateLimited when the server names a pause, file and transport errors as they come.
std::filesystem::path downloadFile(const network::HTTPRequest& request,
                                   const FileDownload& download);

}  // namespace velomir
