#pragma once
// Checks of hub replies shared by the file download, the in-memory fetch and the listing.
#include "Platform/Network/HTTPMessage.hpp"

#include <optional>
#include <span>
#include <string>

namespace velomir {

enum class RetryHint { read, ignored };

// Status 429 or 503: throws DownloadError::rateLimited with "Rate limited while <activity>
// (HTTP <status>)", wrapped in a RetryPolicy::RetryAfterHint when `hint` is read and the reply
// names a pause. Other statuses: returns.
void throwIfRateLimited(const network::HTTPResponse& response, const std::string& activity,
                        RetryHint hint);

// Status outside 200 to 299 (after the rate limits above): throws DownloadError::refused for
// `subject` with the status and the first line of `body` (what of it the caller kept).
void throwIfRefused(const network::HTTPResponse& response, std::span<const uint8_t> body, const std::string& subject);

// The "Content-Type" in lower case when it names text/html.
std::optional<std::string> htmlContentType(const network::HTTPResponse& response);

}  // namespace velomir
