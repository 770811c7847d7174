#pragma once
// A website's profile: the text options applied to dictations into pages of one domain. When a
// dictation ends in a browser, the profile that fits the page's host stands in for the
// browser's own app profile for that dictation.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/TextOptions.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct SiteProfile : TextOptions {
    foundation::UUID id;
    std::string domain;  // as entered; normalised again wherever it is used
    bool operator==(const SiteProfile&) const = default;

    // The bare lower-case domain a text names (an address, "www.", a port, a "*." wildcard and
    // trailing dots go), or nothing when it names none. Only ASCII letters, digits, "-" and "."
    // pass; a single label is a domain too.
    static std::optional<std::string> normalizedDomain(std::string_view text);

    // The profile for a page host: among the profiles that set something, the one whose domain
    // is the host or a parent of it by whole labels, the longest domain winning and the earlier
    // profile on a tie. Returned as stored.
    static std::optional<SiteProfile> best(std::string_view host,
                                           const std::vector<SiteProfile>& profiles);

    // The app profile that stands for this website in the browser `bundleID`: a fresh id, named
    // after the normalised domain (or the domain as stored when it does not normalise).
    AppProfile asAppProfile(const std::string& bundleID) const;

    void writeJSON(foundation::JSONWriter& writer) const;
    // "domain" is required; a missing "id" gives a fresh one, a missing flag reads as off.
    static SiteProfile fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
