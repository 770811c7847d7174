#pragma once
// The update service's "v1/version" reply read, and the checks every value from the service
// passes before it is shown or used: its version and its address.
#include "Platform/Network/URL.hpp"

#include <optional>
#include <string>

namespace quendra::Updater {

// A version that may be shown and name files: 1 to 64 of [0-9A-Za-z._-], not "." or "..".
bool isSafeVersion(const std::string& version);
// An address releases may come from: https, or http to a loopback host; no user information.
bool isTrustedAddress(const network::URL& url);

// The reply of "v1/version".
struct Release {
    std::optional<std::string> version, notes, url;
    bool operator==(const Release&) const = default;
};
// Nothing when `body` is not a JSON object or a listed key has another type (null is absent).
std::optional<Release> decodeRelease(const std::string& body);
// Why no part of the release may be used: a version that isn't safe.
std::optional<std::string> versionProblem(const Release& release);
// Why the release may not be offered as an update to fetch: its versionProblem, or an address
// that isn't trusted.
std::optional<std::string> releaseProblem(const Release& release);

}  // namespace quendra::Updater
