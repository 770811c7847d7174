#pragma once
// Small hub files fetched whole into memory, with the reply checks of the file download but
// no resume and no stall watch; a body past 16 MiB (or the caller's own bound) is refused.
#include "Platform/Network/HTTPSession.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velomir {

// The most bytes of a hub file held in memory unless the caller names its own bound.
inline constexpr uint64_t kWholeFileLimit = uint64_t{16} << 20;

// One request; throws like downloadFile (operation "fetchFile(<path>)" when offline).
std::vector<uint8_t> fetchFile(const std::string& path, const network::HTTPSession& session,
                               const network::HTTPRequest& request, uint64_t maximumBytes = kWholeFileLimit);

namespace ModelHub {

// The file at `address` through the hub session with the hub token, under withRetry.
// `maximumBytes` bounds the body (a file whose size the caller knows).
std::vector<uint8_t> fetchFile(const network::URL& address, const std::string& label,
                               int attempts = 4, double baseDelay = 1.0,
                               uint64_t maximumBytes = kWholeFileLimit);

// One authorized request; the body and the reply whatever the status.
std::pair<std::vector<uint8_t>, network::HTTPResponse> fetchWithAuth(const network::URL& address);

}  // namespace ModelHub
}  // namespace velomir
