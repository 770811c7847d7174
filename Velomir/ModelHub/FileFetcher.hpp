#pragma once
// Small hub files fetched whole into memory, with the reply checks of the file download but
// no resume and no stall watch; a body past 16 MiB is refused.
#include "Platform/Network/HTTPSession.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velomir {

// One request; throws like downloadFile (operation "fetchFile(<path>)" when offline).
std::vector<uint8_t> fetchFile(const std::string& path, const network::HTTPSession& session,
                               const network::HTTPRequest& request);

namespace ModelHub {

// The file at `address` through the hub session with the hub token, under withRetry.
std::vector<uint8_t> fetchFile(const network::URL& address, const std::string& label,
                               int attempts = 4, double baseDelay = 1.0);

// One authorized request; the body and the reply whatever the status.
std::pair<std::vector<uint8_t>, network::HTTPResponse> fetchWithAuth(const network::URL& address);

}  // namespace ModelHub
}  // namespace velomir
