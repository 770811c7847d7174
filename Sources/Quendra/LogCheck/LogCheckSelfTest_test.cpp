/*
 * Runs the self-test suite as a whole and judges it by the text it prints as well as by its pass
 * flag. The first three tests each set up a CheckoutCopy, change at most one thing in it and then
 * call runSuite; the change has to come first, because the suite reads the checkout while it runs.
 * The last test skips the suite and hands caseProblems a result straight from check.
 */
#include "Sources/Quendra/LogCheck/LogCheckSelfTest.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/LogCheck/CheckoutCopy.hpp"
#include "Sources/Quendra/LogCheck/LogCheckSummary.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendra::LogCheck {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::CheckoutCopy;

// The capture opens before selfTest and is read before it goes out of scope, so the text covers
// the whole run.
std::pair<bool, std::string> runSuite() {
    SelfTest::OutputCapture capture;
    bool passed = selfTest();
    return {passed, capture.text()};
}

TEST(LogCheckSelfTest, TheGoldCasesPassAndWebsiteComparisonIsSkippedWithoutResults) {
    CheckoutCopy checkout;
    auto [passed, printed] = runSuite();
    EXPECT_TRUE(passed) << printed;
    EXPECT_NE(printed.find("\nlog check: gold cases right 20/20\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("skip log check: no website results"), std::string::npos);
    EXPECT_NE(printed.find("ok   log check: with no rules every problem case fails (the check can go red)\n"), std::string::npos);
    EXPECT_NE(printed.find("ok   log check odd input \"\\n\\n\"\n"), std::string::npos);
    // The skip must be complete: no comparison line for a single case may slip out beside it.
    EXPECT_EQ(printed.find("same as the website"), std::string::npos);
    EXPECT_TRUE(printed.ends_with("Log check checks passed.\n"));
}

// The website's results are made here from the checker's own summaries, so all the cases agree
// until one number is moved.
TEST(LogCheckSelfTest, AWebsiteResultThatDiffersFails) {
    CheckoutCopy checkout;
    json cases = json::object();
    for (const auto& file : fs::directory_iterator(checkout.cases())) {
        if (file.path().extension() != ".log") continue;
        std::string name = file.path().stem().string();
        cases[name] = summary(check(foundation::readFileText(file.path()), Rules::builtIn()));
    }
    // One more kept line stays an integer, so the report names .kept and 19 of 20 cases still
    // match.
    cases["r04-no-audio"]["kept"] = cases["r04-no-audio"]["kept"].get<int>() + 1;
    foundation::writeFileAtomically(checkout.results(), json{{"cases", cases}}.dump());
    auto [passed, printed] = runSuite();
    EXPECT_FALSE(passed);
    EXPECT_NE(printed.find("FAIL log check same as the website: r04-no-audio\n     .kept: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("ok   log check same as the website: r05-ax-off\n"), std::string::npos);
    EXPECT_NE(printed.find("same result as the website's log check 19/20\n"), std::string::npos);
    // Coverage is a check of its own and still passes, since a value differs but no case is
    // absent.
    EXPECT_NE(printed.find("ok   log check: the JavaScript's results cover every gold case"), std::string::npos);
}

TEST(LogCheckSelfTest, ACaseWithoutItsAnswerFileFails) {
    CheckoutCopy checkout;
    // The .log stays behind, so 20 cases are wanted and 19 answers found.
    fs::remove(checkout.cases() / "r14-login-item.json");
    auto [passed, printed] = runSuite();
    EXPECT_FALSE(passed);
    EXPECT_NE(printed.find("FAIL log check: every gold case has its answer file\n     got:  19\n     want: 20\n"),
              std::string::npos) << printed;
}

TEST(LogCheckSelfTest, CaseProblemsNameWhatIsWrong) {
    std::string text = "[2026-10-31T09:00:00Z] launch route: nothing (version 1, last seen 1)\n"
                       "[2026-10-31T09:01:00Z] paste: ax=false postEvent=true for bo@example.com\n";
    Result result = check(text, Rules::builtIn());
    // The expectation is wrong in several ways at once, to see each problem named and in which
    // order. It has no "primary", hence the message that ends in "expected " with nothing after
    // it. Of the two secrets only "paste" is reported, which shows that the address was masked.
    json expect = {{"kind", "likely"}, {"rules", {"R5"}}, {"tip", "nothing"}, {"secrets", {"bo@example.com", "paste"}},
                   {"expectDevices", true}};
    EXPECT_EQ(SelfTestCases::caseProblems(text, expect, result),
              (std::vector<std::string>{"verdict found, expected likely", "first finding R5, expected ",
                                        "findings [\"R5\", \"R22\"], expected [\"R5\"]", "no tip about nothing",
                                        "leaked \"paste\"", "device names not pseudonymised as Device A (AirPods)"}));
    // A clean case gives one problem that lists the findings, not one for each.
    EXPECT_EQ(SelfTestCases::caseProblems(text, json{{"kind", "clean"}}, result),
              std::vector<std::string>{"verdict found [\"R5\", \"R22\"]"});
    Result shifted = result;
    shifted.findings[0].evidence[0].n = 1;
    EXPECT_EQ(SelfTestCases::caseProblems(text, json{{"kind", "certain"}, {"primary", "R5"}}, shifted),
              std::vector<std::string>{"R5 evidence line 1 isn't that line of the log"});
}

}  // namespace
}  // namespace quendra::LogCheck
