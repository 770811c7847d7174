/*
 * Finds the profile that applies to a web host. Host and profile domains both pass through
 * normalizedDomain, so they are compared in one form however they were typed, and best picks the
 * longest domain that matches.
 */
#include "Sources/Quendra/Settings/SiteProfile.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra {
namespace {

// Takes lower case only, since the text is lowercased first. A domain with other letters, such as
// "bücher.example", is refused.
bool isDomainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> SiteProfile::normalizedDomain(std::string_view text) {
    std::string domain = unicode::lowercased(unicode::trimmedWhitespace(text));
    // The scheme is looked for in the whole text before the path is cut.
    if (size_t scheme = domain.find("://"); scheme != std::string::npos)
        domain.erase(0, scheme + 3);
    // Goes before the user part: in "example.com/@team" the "@" belongs to the path, and cutting
    // there first would leave "team".
    if (size_t path = domain.find_first_of("/?#"); path != std::string::npos) domain.erase(path);
    if (size_t user = domain.rfind('@'); user != std::string::npos) domain.erase(0, user + 1);
    // Goes after the user part, which may hold a colon of its own.
    if (size_t port = domain.find(':'); port != std::string::npos) domain.erase(port);
    while (domain.ends_with('.')) domain.pop_back();
    if (domain.starts_with("*.")) domain.erase(0, 2);
    if (domain.starts_with('.')) domain.erase(0, 1);
    if (domain.starts_with("www.") && domain.find('.', 4) != std::string::npos) domain.erase(0, 4);
    if (domain.empty()) return std::nullopt;
    for (char c : domain)
        if (!isDomainCharacter(c)) return std::nullopt;
    if (domain.find("..") != std::string::npos || domain.starts_with('-') ||
        domain.starts_with('.'))
        return std::nullopt;
    return domain;
}

std::optional<SiteProfile> SiteProfile::best(std::string_view host,
                                             const std::vector<SiteProfile>& profiles) {
    auto normalizedHost = normalizedDomain(host);
    if (!normalizedHost) return std::nullopt;
    const SiteProfile* pick = nullptr;
    size_t pickLength = 0;
    for (const auto& profile : profiles) {
        // Skipped before matching, so a profile that sets nothing cannot hide a shorter one that
        // does.
        if (!profile.setsSomething()) continue;
        auto domain = normalizedDomain(profile.domain);
        if (!domain) continue;
        // The added dot keeps "notexample.org" from matching "example.org".
        bool matches = *normalizedHost == *domain || normalizedHost->ends_with("." + *domain);
        // For "mail.example.org" a profile of that name (16 characters) beats "example.org" (11).
        // Between equal lengths the earlier profile stays.
        if (matches && (!pick || domain->size() > pickLength)) {
            pick = &profile;
            pickLength = domain->size();
        }
    }
    if (!pick) return std::nullopt;
    return *pick;
}

}  // namespace quendra
