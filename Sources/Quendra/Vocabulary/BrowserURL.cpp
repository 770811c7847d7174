/*
 * Holds the fixed set of browser identifiers and makes two separate decisions about addresses. A
 * parsed URL is reduced to its normalised host, while raw address-bar text gets a plain yes or no.
 * Both paths lead to SiteProfile::normalizedDomain, so a visited host and a typed domain are
 * normalised by the same rule.
 */
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

#include "Platform/Network/URL.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SiteProfile.hpp"

#include <algorithm>

namespace quendra::BrowserURL {

const std::set<std::string>& browsers() {
    static const std::set<std::string> identifiers{
        "com.apple.Safari",
        "com.apple.SafariTechnologyPreview",
        "com.google.Chrome",
        "com.google.Chrome.beta",
        "com.google.Chrome.dev",
        "com.google.Chrome.canary",
        "company.thebrowser.Browser",
        "company.thebrowser.dia",
        "com.brave.Browser",
        "com.brave.Browser.beta",
        "com.brave.Browser.nightly",
        "com.microsoft.edgemac",
        "com.microsoft.edgemac.Beta",
        "com.microsoft.edgemac.Dev",
        "org.mozilla.firefox",
        "org.mozilla.firefoxdeveloperedition",
        "org.mozilla.nightly",
        "com.vivaldi.Vivaldi",
        "com.operasoftware.Opera",
        "org.chromium.Chromium",
        // The same browsers' desktop-file ids on Linux; Debian ships Firefox as "firefox-esr".
        "firefox",
        "firefox-esr",
        "google-chrome",
        "chromium",
        "brave-browser",
        "microsoft-edge",
        "vivaldi-stable",
        "opera",
    };
    return identifiers;
}

std::optional<std::string> webHost(const network::URL& address) {
    // Lower-casing first lets "HTTPS" pass the exact comparisons below.
    const std::string scheme = unicode::lowercased(address.scheme());
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (address.host().empty()) return std::nullopt;
    return SiteProfile::normalizedDomain(address.host());
}

bool looksLikeAddress(std::string_view text) {
    const std::string trimmed = unicode::trimmedWhitespace(text);
    if (trimmed.empty()) return false;
    auto points = unicode::codePoints(trimmed);
    // White space left inside after trimming marks a search: "weather paris" stops here, while "
    // example.com " goes on.
    if (std::any_of(points.begin(), points.end(), unicode::isWhitespace)) return false;
    const std::string lower = unicode::lowercased(trimmed);
    if (lower.starts_with("http://") || lower.starts_with("https://")) return true;
    auto domain = SiteProfile::normalizedDomain(trimmed);
    if (!domain || domain->find('.') == std::string::npos) return false;
    auto labels = unicode::splitOmittingEmpty(*domain, '.');
    if (labels.empty()) return false;
    const std::string& last = labels.back();
    auto letters = unicode::codePoints(last);
    // The last label must be at least two characters, all letters, which turns away "3.14" and
    // "main.c".
    return letters.size() >= 2 && std::all_of(letters.begin(), letters.end(), unicode::isLetter);
}

}  // namespace quendra::BrowserURL
