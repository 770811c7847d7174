/*
 * Checks both addresses against ProductHosts::website instead of a written-out host, so a change
 * of host needs no change here; the log page is compared part by part.
 */
#include "Sources/Quendra/Help/SupportPages.hpp"

#include "Sources/Quendra/Basics/ProductHosts.hpp"

#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

TEST(SupportPages, AreTheWebsitesSupportPathsOverHttps) {
    EXPECT_EQ(supportPageURL().absoluteString(), "https://" + std::string(ProductHosts::website) + "/support/");
    EXPECT_EQ(logSupportPageURL().scheme(), "https");
    EXPECT_EQ(logSupportPageURL().host(), ProductHosts::website);
    EXPECT_EQ(logSupportPageURL().path(), "/support/log/");
}

}  // namespace
}  // namespace quendra::GetHelp
