#pragma once
// The updater share: this build's version, the version order, the update service's address and
// its newest release ("v1/version"). There is no update framework on this platform: nothing is
// installed behind the user's back; `--check-update` and the previous-version flow ask the
// service themselves.
#include "Platform/Network/URL.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace network {
class HTTPSession;
}

namespace quendra {
class KeyValueStore;
}

namespace quendra::Updater {

// The short version compiled into this build ("0" when none is).
std::string appVersion();
// The build number compiled into this build ("0" when none is).
std::string appBuild();

// True when the dotted version `a` is newer than `b`: pieces split at "." (empty ones skipped),
// each read as a decimal number (anything else counts as 0), the shorter list padded with 0,
// the first difference decides.
bool isNewer(const std::string& a, const std::string& b);

using QueryItem = std::pair<std::string, std::string>;
// `url` with `items` set: existing items of those names removed, the others kept in order, the
// given ones appended in order (values percent-encoded). A text that does not parse as an
// address comes back unchanged.
network::URL settingQueryItems(const network::URL& url, const std::vector<QueryItem>& items);

// The update service's base address: the user default "updateFeedURL" when it parses as an
// absolute address, else the build's own setting. Always ends in "/".
inline constexpr const char* kFeedURLKey = "updateFeedURL";
network::URL feedBaseURL(const KeyValueStore& defaults);
// The base address with `path` ("v1/version") appended.
network::URL serviceURL(const KeyValueStore& defaults, const std::string& path);

// The random installation number sent with update checks while usage counts may be shared;
// made and stored under "installNumber" on first use.
inline constexpr const char* kInstallNumberKey = "installNumber";
std::string installNumber(KeyValueStore& defaults);

// The reply of "v1/version".
struct Release {
    std::optional<std::string> version, notes, url;
    bool operator==(const Release&) const = default;
};
// Nothing when `body` is not a JSON object or a listed key has another type (null is absent).
std::optional<Release> decodeRelease(const std::string& body);

// An address from the feed as one the application may open: only an absolute https address with
// a host; anything else (http, file, javascript, text that is no address) is none.
std::optional<network::URL> httpsAddress(const std::optional<std::string>& text);

// The address of the newest-release check: "v1/version" with the items version, build, os and,
// only while `shareUsageCounts`, install.
network::URL latestReleaseURL(KeyValueStore& defaults, bool shareUsageCounts);

// GET of the newest release; blocks. Throws foundation::Error for transport failures and for a
// status other than 200 or a reply that does not decode (bad server response).
Release latestRelease(const network::HTTPSession& session, KeyValueStore& defaults,
                      bool shareUsageCounts);

// The one line `--check-update` prints for `release` (none: nothing published).
std::string checkUpdateLine(const std::string& thisVersion, const std::optional<Release>& release);

}  // namespace quendra::Updater
