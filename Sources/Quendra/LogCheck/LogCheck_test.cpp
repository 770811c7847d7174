#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <gtest/gtest.h>

namespace quendra::LogCheck {
namespace {

// A small rule set: entries are "launch route: ...", "bad N", "good N", "other N"; rule A
// (certain) suppresses B, B's entries pass both its lists, D needs three problems.
std::shared_ptr<const Rules> smallRules() {
    // The "any" shape wants a word, a space and a digit, so test messages need their number to be
    // kept. "X" in the suppresses list names no rule of this set. The "absent" tip looks for a
    // word that the tests don't log, so its text must not turn up.
    return Rules::parse(R"({"line": "^\\[(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z)\\] ",
      "shapes": [{"id": "launch", "re": "^launch route: "}, {"id": "any", "re": "^\\w+ \\d"}],
      "rules": [
        {"id": "L", "certainty": "likely", "bad": ["^late "]},
        {"id": "A", "certainty": "certain", "bad": ["^bad "], "good": ["^good "], "suppresses": ["B", "X"],
         "tips": [{"if": "hint", "text": "the hint"}, {"if": "absent", "text": "never"}]},
        {"id": "B", "certainty": "certain", "bad": ["^both "], "good": ["^both "]},
        {"id": "D", "min": 3, "bad": ["^many "]},
        {"id": "U", "requiresUpdate": true, "bad": ["^stale "]},
        {"id": "I", "certainty": "info", "bad": ["^note "]},
        {"id": "N", "kind": "never", "none": ["^dictated "], "need": "^launch route: "}
      ]})");
}

// The minute isn't carried into the hour, so a list has to stay within 60 messages. With the
// default day the second message is stamped 2026-10-20T09:01:00Z.
std::string log(const std::vector<std::string>& messages, int startDay = 20) {
    std::string text;
    int minute = 0;
    for (const std::string& message : messages) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[2026-10-%02dT09:%02d:00Z] ", startDay, minute++);
        text += stamp + message + "\n";
    }
    return text;
}

std::vector<std::string> ids(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& finding : findings) out.push_back(finding.id);
    return out;
}

// Version and last seen are equal, so a run started by this line doesn't count as an update for
// rule U.
const std::string launch = "launch route: nothing (version 2, last seen 2)";

TEST(LogCheck, TheNewestOfProblemAndGoodDecides) {
    auto rules = smallRules();
    // The good entry is newer than the bad one, so the problem counts as over.
    Result fixed = check(log({launch, "bad 1", "good 1", "dictated 1"}), rules);
    EXPECT_EQ(fixed.verdict, "none");
    // "bad 2" is newer than "good 1", so A holds again. Its count is 2: the good entry in between
    // doesn't reset it.
    Result broken = check(log({launch, "both 1", "bad 1", "good 1", "bad 2", "dictated 1"}), rules);
    ASSERT_EQ(ids(broken.findings), std::vector<std::string>{"A"});
    EXPECT_EQ(broken.verdict, "found");
    EXPECT_EQ(broken.findings[0].count, 2);
    EXPECT_EQ(broken.findings[0].related, std::vector<std::string>{"B"});  // B held too: passing both lists is a problem
    Result four = check(log({launch, "bad 1", "bad 2", "bad 3", "bad 4", "dictated 1"}), rules);
    ASSERT_EQ(four.findings[0].evidence.size(), 3u);
    EXPECT_EQ(four.findings[0].evidence[0].n, 3);
    EXPECT_EQ(four.findings[0].evidence[2].text, "[2026-10-20T09:04:00Z] bad 4");
}

TEST(LogCheck, MinimumsUpdatesAndCertaintyOrder) {
    auto rules = smallRules();
    // Two entries are one short of D's minimum of 3.
    EXPECT_EQ(check(log({launch, "many 1", "many 2", "dictated 1"}), rules).verdict, "none");
    Result three = check(log({launch, "many 1", "many 2", "many 3", "late 1", "dictated 1"}), rules);
    EXPECT_EQ(ids(three.findings), (std::vector<std::string>{"L", "D"}));
    EXPECT_EQ(three.verdict, "likely");
    // One certain finding beside a likely one goes first and turns the verdict to "found".
    Result mixed = check(log({launch, "late 1", "bad 1", "dictated 1"}), rules);
    EXPECT_EQ(ids(mixed.findings), (std::vector<std::string>{"A", "L"}));
    EXPECT_EQ(mixed.verdict, "found");
    // Rule U needs a run whose version differs from the last one seen. Equal versions don't
    // qualify, and neither does "none", a start with nothing seen before; 2 after 1 does.
    EXPECT_EQ(check(log({launch, "stale 1", "dictated 1"}), rules).verdict, "none");
    EXPECT_EQ(check(log({"launch route: nothing (version 2, last seen none)", "stale 1", "dictated 1"}), rules).verdict, "none");
    Result updated = check(log({"launch route: nothing (version 2, last seen 1)", "stale 1", "dictated 1"}), rules);
    EXPECT_EQ(ids(updated.findings), std::vector<std::string>{"U"});
    EXPECT_EQ(updated.lastRun->version, "2");
}

TEST(LogCheck, InformationNeverSetsTheVerdict) {
    Result noted = check(log({launch, "note 1", "dictated 1"}), smallRules());
    EXPECT_EQ(noted.verdict, "none");
    EXPECT_TRUE(noted.findings.empty());
    EXPECT_EQ(ids(noted.info), std::vector<std::string>{"I"});
    EXPECT_EQ(noted.checks, 6);
}

TEST(LogCheck, EarlierRunsAndReplacedRules) {
    auto rules = smallRules();
    // A problem of an earlier run inside the week is "earlier"; one before the week is not.
    Result earlier = check(log({launch, "bad 0", launch, "bad 1", "dictated 1"}), rules);
    ASSERT_TRUE(earlier.findings.at(0).earlier);
    EXPECT_EQ(*earlier.findings[0].earlier, (Earlier{2, "2026-10-20T09:01:00Z", "[2026-10-20T09:01:00Z] bad 0", "A"}));
    // The two parts lie 19 days apart, so the first is outside the week and isn't read at all.
    std::string old = log({launch, "bad 0"}, 1) + log({launch, "bad 1", "dictated 1"}, 20);
    EXPECT_FALSE(check(old, rules).findings.at(0).earlier);
    // With no earlier problem of its own, a replaced rule's earlier problem is taken.
    Result via = check(log({launch, "both 0", launch, "bad 1", "dictated 1"}), rules);
    ASSERT_TRUE(via.findings.at(0).earlier);
    EXPECT_EQ(via.findings[0].earlier->viaRule, "B");
    EXPECT_EQ(via.findings[0].earlier->n, 2);
    EXPECT_EQ(via.runs, 2);
}

TEST(LogCheck, TipsComeFromTheEvidenceOrTheLastRun) {
    auto rules = smallRules();
    // The hint is in another entry of the last run, not in the evidence itself, and still brings
    // the tip.
    Result inRun = check(log({launch, "other 1 hint", "bad 1", "dictated 1"}), rules);
    EXPECT_EQ(inRun.findings.at(0).tips, std::vector<std::string>{"the hint"});
    // The same hint one run earlier no longer counts.
    Result elsewhere = check(log({launch, "other 1 hint", launch, "bad 1", "dictated 1"}), rules);
    EXPECT_TRUE(elsewhere.findings.at(0).tips.empty());
}

TEST(LogCheck, NeverRules) {
    auto rules = smallRules();
    // N needs a launch line and no "dictated" entry. Both launches are counted although they
    // belong to different runs.
    Result twice = check(log({launch, "other 1", launch}), rules);
    ASSERT_EQ(ids(twice.findings), std::vector<std::string>{"N"});
    EXPECT_EQ(twice.findings[0].count, 2);
    // One dictated entry silences N even though it isn't in the last run.
    EXPECT_EQ(check(log({launch, "dictated 1", launch}), rules).verdict, "none");
    // Without a launch line the rule's need isn't met, so the missing dictation proves nothing.
    EXPECT_EQ(check(log({"other 1"}), rules).verdict, "none");
}

TEST(LogCheck, OddTextsSkippedRulesAndWeekRuns) {
    auto rules = smallRules();
    // "[" opens like a stamp but isn't one, so that text has no entries either.
    for (const char* text : {"", "\n\n", "[\n["}) {
        Result result = check(text, rules);
        EXPECT_EQ(result.verdict, "not-a-log");
        EXPECT_EQ(result.checks, 0);
        EXPECT_FALSE(result.lastRun);
    }
    // The third argument skips the rules: "bad 2" gives no finding, but the runs are still read
    // and counted.
    Result skipped = check(log({launch, "bad 1", launch, "bad 2"}), rules, true);
    EXPECT_EQ(skipped.verdict, "none");
    EXPECT_EQ(skipped.checks, 0);
    EXPECT_EQ(skipped.runs, 2);
    EXPECT_TRUE(skipped.lastRun);
    // Exactly seven days before the newest stamp is still inside the week; the second log below
    // starts one second earlier and loses that run.
    std::string atCut = "[2026-10-24T09:00:00Z] " + launch + "\n[2026-10-31T09:00:00Z] " + launch + "\n";
    EXPECT_EQ(check(atCut, rules).weekRuns, 2);
    std::string secondBefore = "[2026-10-24T08:59:59Z] " + launch + "\n[2026-10-31T09:00:00Z] " + launch + "\n";
    EXPECT_EQ(check(secondBefore, rules).weekRuns, 1);
}

TEST(LogCheck, ShareTextKeepsTheNewestLinesWithinTheBudget) {
    Result result;
    // Each line is 10 bytes and is charged one more for a line feed, the last line included. Three
    // lines thus need a budget of 33 although the text has 32 bytes; with 32, two lines of 21
    // bytes remain.
    result.lastRun = LogCheck::Run{"s", std::nullopt, {{1, "aaaaaaaaa1"}, {2, "aaaaaaaaa2"}, {3, "aaaaaaaaa3"}}};
    EXPECT_EQ(result.shareText(33), (ShareText{"aaaaaaaaa1\naaaaaaaaa2\naaaaaaaaa3", 3, 32, false}));
    EXPECT_EQ(result.shareText(32), (ShareText{"aaaaaaaaa2\naaaaaaaaa3", 2, 21, true}));
    // When the newest entry alone is over the budget the text is empty; older lines don't take its
    // place.
    result.lastRun->entries.push_back({4, std::string(300'000, 'x')});
    EXPECT_EQ(result.shareText(200'000), (ShareText{"", 0, 0, true}));
    // Continuation lines count, so this single entry makes 3 lines.
    result.lastRun->entries = {{1, "entry\n  mic-levels: no audio\n  selection: 3 chars"}};
    EXPECT_EQ(result.shareText(200'000).lines, 3);
    EXPECT_EQ(Result{}.shareText(200'000), ShareText{});
}

}  // namespace
}  // namespace quendra::LogCheck
