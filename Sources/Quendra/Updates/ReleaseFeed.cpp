/*
 * Reads the update service's reply into optional fields, then gives the first reason a release
 * can't be used, as text. Decoding looks only at the shape of the JSON; the problem functions
 * judge the values, version before address, and an absent field is never a problem.
 */
#include "Sources/Quendra/Updates/ReleaseFeed.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/JSONReading.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quendra::Updater {

std::optional<Release> decodeRelease(const std::string& body) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line turns into an empty result.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    try {
        return Release{foundation::jsonread::optionalString(json, "version"),
                       foundation::jsonread::optionalString(json, "notes"),
                       foundation::jsonread::optionalString(json, "url")};
    } catch (const foundation::JSONReadError&) {
        return std::nullopt;
    }
}

bool isSafeVersion(const std::string& version) {
    // "." and ".." would pass the character test below, yet as a path part they name the current
    // and the parent folder.
    if (version.empty() || version.size() > 64 || version == "." || version == "..") return false;
    return std::all_of(version.begin(), version.end(), [](char c) {
        return foundation::isAsciiAlphanumeric(c) || c == '.' || c == '_' || c == '-';
    });
}

bool isTrustedAddress(const network::URL& url) {
    if (url.host().empty() || url.hasUserInfo()) return false;
    return url.scheme() == "https" || (url.scheme() == "http" && url.isLoopback());
}

std::optional<std::string> versionProblem(const Release& release) {
    if (release.version && !isSafeVersion(*release.version))
        return "a version that isn't 1 to 64 letters, digits, \".\", \"_\" or \"-\"";
    return std::nullopt;
}

std::optional<std::string> releaseProblem(const Release& release) {
    if (auto problem = versionProblem(release)) return problem;
    // An absent address is accepted here, so a caller that needs one to fetch from must still test
    // `url` itself.
    if (!release.url) return std::nullopt;
    auto url = network::URL::parse(*release.url);
    if (!url || !isTrustedAddress(*url)) return std::string("an address that isn't https");
    return std::nullopt;
}

}  // namespace quendra::Updater
