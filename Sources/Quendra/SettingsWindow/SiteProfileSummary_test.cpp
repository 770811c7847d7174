/*
 * Checks the summary against a table of option combinations, from nothing set to everything set,
 * comparing whole strings so that order, separators and the capital letter are all covered.
 */
#include "Sources/Quendra/SettingsWindow/SiteProfileSummary.hpp"

#include "Sources/Quendra/Settings/SiteProfile.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

// The domain only rounds off the profile; the summary doesn't read it.
SiteProfile options(bool lowercase, bool noFinalPeriod, bool pressReturn, std::optional<CleanupLevel> cleanup) {
    SiteProfile profile;
    profile.domain = "example.com";
    profile.lowercase = lowercase;
    profile.noFinalPeriod = noFinalPeriod;
    profile.pressReturn = pressReturn;
    profile.cleanup = cleanup;
    return profile;
}

TEST(SiteProfileSummary, NamesTheOptionsInOrderWithTheFirstCapitalised) {
    struct Case { SiteProfile profile; const char* want; };
    const std::vector<Case> cases{
        {options(false, false, false, std::nullopt), "Nothing set"},
        {options(false, false, true, std::nullopt), "Presses Return"},
        {options(false, false, false, CleanupLevel::light), "Light cleanup"},
        {options(true, true, true, CleanupLevel::smart), "All lowercase, no full stop, presses Return, Smart cleanup"},
        {options(false, true, false, CleanupLevel::literal), "No full stop, Turbo cleanup"},
    };
    // EXPECT_EQ carries on after a mismatch, so the later cases are still compared.
    for (const auto& c : cases) EXPECT_EQ(siteProfileSummary(c.profile), c.want);
}

}  // namespace
}  // namespace quendra
