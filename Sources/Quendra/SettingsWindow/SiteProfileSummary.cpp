/*
 * Turns the options set in a site profile into one display line, gathering a part for each in a
 * fixed order and capitalising only the first letter of the first part.
 */
#include "Sources/Quendra/SettingsWindow/SiteProfileSummary.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SiteProfile.hpp"

#include <vector>

namespace quendra {

std::string siteProfileSummary(const SiteProfile& profile) {
    std::vector<std::string> parts;
    if (profile.lowercase) parts.emplace_back("all lowercase");
    if (profile.noFinalPeriod) parts.emplace_back("no full stop");
    if (profile.pressReturn) parts.emplace_back("presses Return");
    if (profile.cleanup) parts.push_back(std::string(title(*profile.cleanup)) + " cleanup");
    // Returned before front() is used, which on an empty vector would be undefined behaviour.
    if (parts.empty()) return "Nothing set";
    char& first = parts.front()[0];  // every part begins with an ASCII letter
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    return unicode::joined(parts, ", ");
}

}  // namespace quendra
