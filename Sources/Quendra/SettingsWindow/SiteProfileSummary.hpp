#pragma once
// The one-line summary of a website profile's options in the websites list: "All lowercase, no
// full stop, presses Return, Smart cleanup", or "Nothing set".
#include <string>

namespace quendra {

struct SiteProfile;

std::string siteProfileSummary(const SiteProfile& profile);

}  // namespace quendra
