#pragma once
// The partial file of a download and its resume validator (the partial file's path + ".etag"),
// and the checks a finished file must pass before it may be cached.
#include "Platform/Network/HTTPMessage.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velomir {

// The file's size; 0 when it is missing.
int64_t partialFileSize(const std::filesystem::path& file);

// Removes the partial file and its ".etag" file, ignoring failures.
void deletePartial(const std::filesystem::path& partial);

// A strong "ETag", else "Last-Modified", else nothing.
std::optional<std::string> resumeValidator(const network::HTTPResponse& response);

// Keeps the validator file current for a reply: a 206 continues the same version; another 2xx
// writes its validator (or removes the file when it has none); other replies change nothing.
void storeValidator(const network::HTTPResponse& response,
                    const std::filesystem::path& validatorFile);

// Throws DownloadError::invalidArtifact when the file is served as HTML, is empty, begins
// with HTML markup or differs from `expectedSize` (when that is 1 or more).
void validateDownloadedFile(const std::filesystem::path& file,
                            const network::HTTPResponse* response, const std::string& path,
                            int64_t expectedSize);

}  // namespace velomir
