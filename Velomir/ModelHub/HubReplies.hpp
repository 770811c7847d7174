#pragma once
// Readers of hub replies shared by the listing and the file download: the next-page link,
// the HTML test of a body and the server's retry hint.
#include "Platform/Network/HTTPMessage.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velomir {

// The target of the "Link" header's link whose relation list holds "next" (any case).
std::optional<network::URL> nextPageURL(const network::HTTPResponse& response);

// True when the first 512 bytes, white space trimmed, begin an HTML or XML page.
bool looksLikeHTML(std::span<const uint8_t> body);

// The first `limit` bytes decoded as UTF-8 and trimmed at both ends; nothing when those bytes
// are not valid UTF-8.
std::optional<std::string> trimmedLeadingText(std::span<const uint8_t> body, size_t limit);

// The first `count` code points of `text`.
std::string leadingCharacters(const std::string& text, size_t count);

// "Retry-After" in seconds (never below 0): a plain number, or an HTTP date from now.
std::optional<double> retryAfterSeconds(const network::HTTPResponse& response);

}  // namespace velomir
