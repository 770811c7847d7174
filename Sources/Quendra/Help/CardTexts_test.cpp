/*
 * Pins the exact English sentences made from a log check result, from the seen and more lines to
 * the share card's texts. The fixture fixes locale and time zone before each test, so a stamp
 * reads "5 Nov, 10:00" on any machine. The tests build findings by hand and change their counts,
 * evidence or earlier run between expectations, so the order of the lines matters.
 */
#include "Sources/Quendra/Help/CardTexts.hpp"

#include "Sources/Quendra/Help/HelpFixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quendra::GetHelp {
namespace {

using namespace quendra::testing::help;

// Dates in the en_GB style and UTC, whatever the machine says.
class CardTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LC_ALL", "en_GB.UTF-8", 1);
        ::setenv("TZ", "UTC", 1);
    }
    void TearDown() override {
        ::unsetenv("LC_ALL");
        ::unsetenv("TZ");
    }
};

TEST_F(CardTextsTest, TheSeenAndMoreLinesCountTheSightings) {
    LogCheck::Finding f = finding("R3", {"2026-11-05T10:00:00Z"});
    f.weekCount = 2;
    // The week sentence is there because weekCount 2 is above the run's count 1; with both at 3
    // below, it goes.
    EXPECT_EQ(seenLine(f), "Seen once in your last run, newest 5 Nov, 10:00. Twice in the last 7 days.");
    f.count = 3;
    f.weekCount = 3;
    EXPECT_EQ(seenLine(f), "Seen 3 times in your last run, newest 5 Nov, 10:00.");
    f.evidence = {{1, "[a"}, {2, "[b"}, {3, "no stamp"}};
    f.count = 1500;
    // 1,500 sightings less the 3 evidence lines leave 1,497; with a count of 3 nothing is left and
    // there is no line at all.
    EXPECT_EQ(moreLine(f), "and 1,497 more like these in your last run.");
    EXPECT_EQ(seenLine(f), "Seen 1,500 times in your last run.");
    f.count = 4;
    EXPECT_EQ(moreLine(f), "and 1 more like this in your last run.");
    f.count = 3;
    EXPECT_FALSE(moreLine(f));
}

TEST_F(CardTextsTest, EvidenceLinesNameTheRuleAndTheEarlierRun) {
    LogCheck::Finding f = finding("R3", {"2026-11-05T10:00:00Z", "2026-11-05T11:00:00Z"});
    f.evidence[1].n = 1204;
    f.earlier = LogCheck::Earlier{7, "2026-11-01T08:00:00Z", "[2026-11-01T08:00:00Z] earlier", "R8"};
    auto lines = evidenceLines(f, nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].note, "Line 1. Rule R3, name of R3 (certain)");
    EXPECT_EQ(lines[1].note, "Line 1,204");
    // Without rules the id R8 stands in for the rule's name.
    EXPECT_EQ(lines[2].note, "Line 7. Earlier run, 1 Nov, 08:00: rule R8, R8: same cause.");
    EXPECT_EQ(evidenceLines(f, LogCheck::Rules::builtIn().get())[2].note,
              "Line 7. Earlier run, 1 Nov, 08:00: rule R8, " + LogCheck::Rules::builtIn()->rule("R8")->name + ": same cause.");
    f.earlier->viaRule = "R3";
    EXPECT_EQ(evidenceLines(f, nullptr)[2].note, "Line 7. Earlier run, 1 Nov, 08:00: the same problem.");
    EXPECT_EQ(stampText("not a date"), "not a date");
}

TEST_F(CardTextsTest, ARecentFindingLeadsUntilItIsPutAside) {
    // Just outside the 86,400 second window: one second later, 12:00:00, still counts below.
    LogCheck::Result old = result({finding("R3", {"2026-11-04T11:59:59Z"})});
    EXPECT_FALSE(logFindings(old, std::nullopt));
    LogCheck::Result edge = result({finding("R3", {"2026-11-04T12:00:00Z"}), finding("R5", {"2026-11-05T11:00:00Z"})});
    auto lead = logFindings(edge, std::nullopt);
    ASSERT_TRUE(lead);
    EXPECT_EQ(lead->key, "R3@2026-11-04T12:00:00Z");
    EXPECT_EQ(lead->more, 1);
    EXPECT_FALSE(logFindings(edge, lead->key));  // the second finding does not move up
    LogCheck::Result noRun = old;
    noRun.lastRun.reset();
    // With no last run, the finding that was too old above does lead.
    EXPECT_EQ(logFindings(noRun, std::nullopt)->more, 0);
    LogCheck::Finding bare = finding("R1", {});
    EXPECT_FALSE(logFindings(result({bare}), std::nullopt));
}

TEST_F(CardTextsTest, TheShareCardSaysWhatTheLogHolds) {
    LogCheck::Result r = result({});
    ShareCardText text = shareCardText(r, " \n ");
    // A note of white space alone counts as no note, so the copied text is the bare log.
    EXPECT_EQ(text.copy, text.log);
    EXPECT_EQ(text.header, "1 lines from your last run, started 5 Nov, 09:00. Left out: everything you dictated. "
                           "Microphones show as Device A, B; websites as <host>.");
    EXPECT_EQ(shareCardText(r, "  it stops\n").copy, "Your note: it stops\n\n" + text.log);
    // 3,000 lines of 123 bytes are about 369,000 bytes, well over kShareBudgetBytes, so the header
    // has to mention the cut.
    r.lastRun->entries.assign(3000, LogCheck::Line{1, "[2026-11-05T12:00:00Z] " + std::string(100, 'x')});
    EXPECT_NE(shareCardText(r, "").header.find(" (its newest 200 KB). "), std::string::npos);
}

TEST_F(CardTextsTest, FixedLines) {
    EXPECT_EQ(noProblemsLine(), "Your log from the last 7 days shows no known problems.");
    EXPECT_EQ(checksLine(), "Checks up to date, 6 Nov 2026");
    EXPECT_FALSE(logResult(std::nullopt));
    EXPECT_FALSE(logResult(std::string("hello")));
    EXPECT_TRUE(logResult(std::string("[2026-10-01T09:00:00Z] launched pid=1 accessibility=true")));
}

}  // namespace
}  // namespace quendra::GetHelp
