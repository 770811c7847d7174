/*
 * Turns the status of a hub reply into a thrown DownloadError, or returns when there is nothing to
 * object to, and recognises HTML by its declared type. Nothing is kept between calls. Call
 * throwIfRateLimited before throwIfRefused, which would report 429 and 503 as plain refusals.
 */
#include "Velomir/ModelHub/ReplyChecks.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include <algorithm>

namespace velomir {

void throwIfRateLimited(const network::HTTPResponse& response, const std::string& activity,
                        RetryHint hint) {
    int status = response.statusCode;
    if (status != 429 && status != 503) return;
    auto limited = DownloadError::rateLimited(
        status, "Rate limited while " + activity + " (HTTP " + std::to_string(status) + ")", hubName(response.url));
    // The hint wraps the finished error, so whoever catches it has both the pause and the error to
    // rethrow. Without a pause in the reply, the bare error is thrown.
    if (hint == RetryHint::read)
        if (auto pause = retryAfterSeconds(response))
            throw RetryPolicy::RetryAfterHint(std::make_exception_ptr(limited), *pause);
    throw limited;
}

void throwIfRefused(const network::HTTPResponse& response, std::span<const uint8_t> body, const std::string& subject) {
    const int status = response.statusCode;
    if (status >= 200 && status <= 299) return;
    throw DownloadError::refused(subject, status, firstBodyLine(body), hubName(response.url));
}

std::optional<std::string> htmlContentType(const network::HTTPResponse& response) {
    auto type = response.headers.value("Content-Type");
    if (!type) return std::nullopt;
    // "Text/HTML; Charset=UTF-8" therefore matches and comes back as "text/html; charset=utf-8".
    std::string lower = foundation::asciiLowercased(*type);
    if (lower.find("text/html") == std::string::npos) return std::nullopt;
    return lower;
}

}  // namespace velomir
