/*
 * Checks how site profiles normalise domains, get picked for a host, turn into app profiles and
 * are read from JSON. The first two tests walk tables of input and wanted result, and stream the
 * input into the failure message so that a broken row can be told from its neighbours. The later
 * ones follow a single profile from a pick or a JSON text to its members.
 */
#include "Sources/Quendra/Settings/SiteProfile.hpp"

#include "Platform/Foundation/JSONReading.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

// Lower-casing is on unless told otherwise, because best() passes over a profile that sets
// nothing; `false` builds such a profile on purpose.
SiteProfile site(std::string domain, bool lowercase = true) {
    SiteProfile profile;
    profile.domain = std::move(domain);
    profile.lowercase = lowercase;
    return profile;
}

TEST(SiteProfileTest, NormalizedDomain) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {"https://Docs.Example.com/path/page?q=1#top", "docs.example.com"},
        {"example.com/some/path", "example.com"},
        {" www.ExAmple.COM:443?x=1 ", "example.com"},
        {"*.example.com", "example.com"},
        {"ex*ample.com", std::nullopt},
        {"*example.com", std::nullopt},
        {"two words.com", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".example.com", "example.com"},
        {"..example.com", std::nullopt},
        {"exa..mple.com", std::nullopt},
        {"-example.com", std::nullopt},
        {"example-.com", "example-.com"},
        {"example.com...", "example.com"},
        {"www.intranet", "www.intranet"},
        {"localhost", "localhost"},
        {"user:pw@mail.example.org:8080/inbox", "mail.example.org"},
        {"example.com/users/@anna", "example.com"},
        {"search.example?u=https://target.example.net/x", "target.example.net"},
        {"192.168.1.10:8080", "192.168.1.10"},
        {"[::1]:80", std::nullopt},
        {"bücher.de", std::nullopt},
        {"under_score.com", std::nullopt},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(SiteProfile::normalizedDomain(text), want) << text;
}

TEST(SiteProfileTest, BestProfileIsTheLongestMatchingDomainByWholeLabels) {
    // The wanted results below are positions in this list, so new profiles belong at its end.
    // Positions 2 and 3 normalise to the same domain and test the tie, 4 sets nothing, 5 matches
    // only once normalised, and 6 names no domain.
    const std::vector<SiteProfile> profiles{
        site("example.com"),    site("mail.example.com"), site("same.org"),
        site("SAME.org"),       site("quiet.net", false), site("HTTPS://Docs.Example.NET/"),
        site("a sentence here")};
    // "myexample.com" ends in the letters of "example.com" but not at a label border, so nothing
    // fits it.
    const std::vector<std::pair<const char*, std::optional<size_t>>> cases{
        {"example.com", 0},
        {"mail.example.com", 1},
        {"www.example.com", 0},
        {"inbox.mail.example.com", 1},
        {"myexample.com", std::nullopt},
        {"example.com.evil.org", std::nullopt},
        {"same.org", 2},
        {"quiet.net", std::nullopt},
        {"docs.example.net", 5},
        {"MAIL.EXAMPLE.COM.", 1},
        {"a sentence here", std::nullopt},
        {"not a host", std::nullopt},
    };
    for (const auto& [host, want] : cases) {
        auto best = SiteProfile::best(host, profiles);
        // The assertion ends the test on a mismatch, so `*best` below is never read from an empty
        // result.
        ASSERT_EQ(best.has_value(), want.has_value()) << host;
        if (want) {
            // The whole profile is compared, with its id and its domain as stored, so a normalised
            // copy would fail.
            EXPECT_EQ(*best, profiles[*want]) << host;
        }
    }
    // A profile covers its domain and what lies below it, not the parent.
    EXPECT_FALSE(SiteProfile::best("example.com", {site("mail.example.com")}));
    EXPECT_FALSE(SiteProfile::best("example.com", {}));
}

TEST(SiteProfileTest, PickedProfileBecomesTheBrowsersAppProfile) {
    auto best = SiteProfile::best("www.docs.example.com", {site("HTTPS://Example.com/")});
    ASSERT_TRUE(best);
    AppProfile profile = best->asAppProfile("org.mozilla.firefox");
    EXPECT_EQ(profile.bundleID, "org.mozilla.firefox");
    EXPECT_EQ(profile.name, "example.com");
    EXPECT_TRUE(profile.lowercase);
    EXPECT_FALSE(profile.noFinalPeriod || profile.pressReturn || profile.cleanup);
    // Each conversion makes its own id, so two app profiles from one site profile are never equal.
    EXPECT_NE(profile.id, best->asAppProfile("org.mozilla.firefox").id);
    EXPECT_EQ(profile.apply("Meet Anna at Noon."), "meet anna at noon.");

    SiteProfile odd = site("not a domain");
    odd.cleanup = CleanupLevel::smart;
    AppProfile fromOdd = odd.asAppProfile("b");
    EXPECT_EQ(fromOdd.name, "not a domain");
    EXPECT_EQ(fromOdd.cleanup, CleanupLevel::smart);
}

TEST(SiteProfileTest, ReadingFillsMissingMembersAndRefusesBadOnes) {
    auto read = SiteProfile::fromJSON(
        nlohmann::json::parse(R"({"domain": "example.com", "lowercase": true})"));
    EXPECT_EQ(read.domain, "example.com");
    EXPECT_TRUE(read.lowercase);
    EXPECT_FALSE(read.noFinalPeriod || read.pressReturn || read.cleanup);
    // A null id counts as a missing one; both reads make a fresh id, hence the two differ.
    auto again = SiteProfile::fromJSON(
        nlohmann::json::parse(R"({"id": null, "domain": "example.com", "lowercase": true})"));
    EXPECT_NE(read.id, again.id);
    // Each text breaks one rule: no domain, a domain that is a number, a flag that is a number, an
    // id that is no UUID, an unknown cleanup name.
    for (const char* bad :
         {R"({"lowercase": true})", R"({"domain": 3})", R"({"domain": "a", "pressReturn": 1})",
          R"({"domain": "a", "id": "nope"})", R"({"domain": "a", "cleanup": "loud"})"})
        EXPECT_THROW(SiteProfile::fromJSON(nlohmann::json::parse(bad)), foundation::JSONReadError)
            << bad;
}

}  // namespace
}  // namespace quendra
