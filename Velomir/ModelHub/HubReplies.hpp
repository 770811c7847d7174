#pragma once
// Readers of hub replies shared by the listing and the file download: the next-page link,
// the HTML test of a body and the server's retry hint.
#include "Platform/Network/HTTPMessage.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velomir {

// The "Link" header's link whose relation list holds "next" (any case): its target as written
// and the address it names, resolved against `page` (the address of the page that carries it;
// a relative target is read as RFC 3986 says). No address when the target is none.
struct NextPageLink {
    std::string target;
    std::optional<network::URL> address;
};
std::optional<NextPageLink> nextPageLink(const network::HTTPResponse& response, const network::URL& page);

// True when the first 512 bytes, white space trimmed, begin an HTML or XML page.
bool looksLikeHTML(std::span<const uint8_t> body);

// The first `limit` bytes decoded as UTF-8 and trimmed at both ends; nothing when those bytes
// are not valid UTF-8.
std::optional<std::string> trimmedLeadingText(std::span<const uint8_t> body, size_t limit);

// The first line of a reply's body as a message shows it: blank lines before it skipped, cut at
// the next line break and after 200 characters (marked "…"), trimmed, its control characters and
// malformed bytes as U+FFFD. Only the first kFirstLineBytes bytes are looked at; "" for none.
inline constexpr size_t kFirstLineBytes = 1024;
std::string firstBodyLine(std::span<const uint8_t> body);

// The first `count` code points of `text`.
std::string leadingCharacters(const std::string& text, size_t count);

// "Retry-After" in seconds (never below 0): a plain number, or an HTTP date from now.
std::optional<double> retryAfterSeconds(const network::HTTPResponse& response);

}  // namespace velomir
