/*
 * Checks how a profile finishes a text and how it sums itself up. The profiles are built from
 * options alone; id, bundleID and name keep their initial values.
 */
#include "Sources/Quendra/Settings/AppProfile.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

AppProfile profile(bool lowercase, bool noFinalPeriod, bool pressReturn = false,
                   std::optional<CleanupLevel> cleanup = std::nullopt) {
    AppProfile p;
    p.lowercase = lowercase;
    p.noFinalPeriod = noFinalPeriod;
    p.pressReturn = pressReturn;
    p.cleanup = cleanup;
    return p;
}

// The rows with outer blanks show both outcomes: the blanks go when a period is dropped and stay
// when there is none. "Wait.." shows that two periods already count as an ellipsis.
TEST(AppProfileTest, ApplyLowerCasesAndDropsOneFinalPeriod) {
    const std::vector<std::tuple<AppProfile, std::string, std::string>> cases{
        {profile(false, true), "Hello.", "Hello"},
        {profile(false, true), "Hello. \n", "Hello"},
        {profile(false, true), "Wait...", "Wait..."},
        {profile(false, true), "Wait..", "Wait.."},
        {profile(false, true), "  no period \n", "  no period \n"},
        {profile(true, true), "Send It.", "send it"},
        {profile(true, false), "ÉCOLE Straße.", "école straße."},
        {profile(false, false), "Keep It.", "Keep It."},
    };
    for (const auto& [p, text, want] : cases) EXPECT_EQ(p.apply(text), want) << text;
}

// A cleanup level alone makes a profile non-empty, even literal, the first value of the enum: what
// counts is that the optional is set.
TEST(AppProfileTest, SummaryAndEmptiness) {
    EXPECT_EQ(profile(true, true, false, CleanupLevel::light).logSummary(), "lowercase,no-period,light");
    EXPECT_EQ(profile(false, false, true).logSummary(), "return");
    EXPECT_EQ(profile(false, false).logSummary(), "");
    EXPECT_TRUE(profile(false, false).isEmpty());
    EXPECT_FALSE(profile(false, false, false, CleanupLevel::literal).isEmpty());
}

}  // namespace
}  // namespace quendra
