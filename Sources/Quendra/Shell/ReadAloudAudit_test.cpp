/*
 * Pins the exact JSON lines for two sample texts, including key order and unescaped slashes, with
 * a fixed UTC zone and time so the result doesn't depend on the machine.
 */
#include "Sources/Quendra/Shell/ReadAloudAudit.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar/TimeZone.hpp"

namespace quendra {
namespace {

TEST(ReadAloudAudit, OneSortedLinePerTextWithPlainSlashes) {
    const Texts texts = Texts::decode(
        R"({"texts": [{"raw": "Deployed 2026-10-30T18:25:14Z fine."},
                      {"raw": "about $0.50, your AWS account 314727362374, within the $5/day cap"}]})");
    const auto lines =
        readAloudAuditLines(texts, foundation::TimeZone::utc(), *foundation::parseISO8601("2026-10-31T03:00:00Z"));
    // The rewriting drops the timestamp and the 12-digit account number but keeps the amounts
    // $0.50 and $5/day.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"i":0,"off":"Deployed 2026-10-30T18:25:14Z fine.","on":"Deployed fine."})",
                         R"({"i":1,"off":"about $0.50, your AWS account 314727362374, within the $5/day cap",)"
                         R"("on":"about $0.50, your AWS account, within the $5/day cap"})"}));
    // No texts give no lines, not an empty object.
    EXPECT_TRUE(readAloudAuditLines(Texts{}, foundation::TimeZone::utc(), {}).empty());
}

}  // namespace
}  // namespace quendra
