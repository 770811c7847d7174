#pragma once
// One transfer of a hub file into its partial file, chunk by chunk as the body arrives, with a
// stall watchdog. A 206 reply is appended only when its range starts where the partial file
// ends; any other partial reply is refused with ResumeRangeMismatch so the caller can start
// over instead of caching a spliced file.
#include "Platform/Network/HTTPSession.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

// Bytes in the partial file so far (the resumed part included), and the expected size of the
// whole file or -1.
using DownloadProgressCallback = std::function<void(int64_t written, int64_t expectedTotal)>;
using ResponseCallback = std::function<void(const network::HTTPResponse&)>;

class ResumeRangeMismatch : public std::exception {
public:
    const char* what() const noexcept override {
        return "partial reply does not continue the partial file";
    }
};

struct StreamDownloadOptions {
    int64_t resumeOffset = 0;   // bytes already in the partial file that a 206 continues
    std::string path;           // the file's path in the repository, for messages
    int64_t minStallBytes = 0;  // below 1: no watchdog
    double stallWindow = 0;     // seconds; 0 or less: no watchdog
    int64_t maximumSize = 0;    // the most the partial file may hold; below 1: no limit
    std::optional<network::SessionConfiguration> configuration;  // absent: the hub session's
    DownloadProgressCallback onProgress;
    ResponseCallback onResponse;
};

// The final reply, and for one outside 200 to 299 (whose body goes to no file) the start of its
// body, at most kFirstLineBytes: what a message quotes of a refusal.
struct StreamedReply {
    network::HTTPResponse response;
    std::vector<uint8_t> refusalBody;
};

// Blocks until the transfer ends and returns the final reply, whatever its status. A 2xx reply
// that announces or sends more than `maximumSize` in all is called off at once and fails with
// DownloadError::invalidArtifact ("size mismatch"). Fails with
// DownloadError::stalled, the file error of a failed write, ResumeRangeMismatch, the transport
// error, foundation::CancellationError when the current token was cancelled before the
// transfer began, or a URL error "cancelled" when it was cancelled during the transfer.
StreamedReply streamDownload(const network::HTTPRequest& request, const std::filesystem::path& to,
                             const StreamDownloadOptions& options);

}  // namespace velomir
