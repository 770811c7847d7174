/*
 * Runs the log check suite against a CheckoutCopy and judges it by both its returned bool and the
 * text it prints. The first test leaves the copy as it is, looks for sample lines and wants no
 * FAIL. The second damages two files before the run and expects the failures that name them.
 */
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/LogCheck/CheckoutCopy.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

std::pair<bool, std::string> runSuite() {
    // The suite's lines spell out the command word, so the override has to be in place before the
    // suite runs.
    CommandWord::ScopedOverride word("Power");
    SelfTest::OutputCapture capture;
    bool passed = logCheckSuite();
    return {passed, capture.text()};
}

TEST(GetHelpSelfTest, EveryGroupPassesOnTheCheckout) {
    testing::CheckoutCopy checkout;
    auto [passed, printed] = runSuite();
    EXPECT_TRUE(passed) << printed;
    // Each entry is searched for as a substring, so the order of the lines isn't checked. The one
    // ending in "(" leaves whatever follows the bracket open.
    for (const char* line :
         {"ok   get help settings: listening off, \"I said power and it just typed it\": first card\n",
          "ok   get help how-to: can I change the hotkey to something else\n",
          "ok   get help ask first: Ctrl+Alt+W: not changeable yet\n", "ok   get help: Not now hides that lead\n",
          "\nget help match: sentence embedding NOT AVAILABLE on this computer (",
          "\nskip get help match score: no sentence embedding here (Get help answers with keywords only)\n",
          "ok   get help match: no embedding: all 135 questions answered exactly as keywords only\n",
          "ok   log check: the how-to table inside the app are tools/support-preview/howto.json, byte for byte"})
        EXPECT_NE(printed.find(line), std::string::npos) << line;
    EXPECT_EQ(printed.find("FAIL"), std::string::npos);
}

TEST(GetHelpSelfTest, AChangedAnswersCopyOrAMissingSetFails) {
    testing::CheckoutCopy checkout;
    auto answers = checkout.root() / "tools/support-preview/howto.json";
    // One trailing space leaves the JSON's meaning alone but breaks the byte-for-byte comparison.
    foundation::writeFileAtomically(answers, foundation::readFileText(answers) + " ");
    std::filesystem::remove(checkout.root() / "tools/support-preview/help-phrasings-dev.json");
    auto [passed, printed] = runSuite();
    EXPECT_FALSE(passed);
    EXPECT_NE(printed.find("FAIL log check: the how-to table inside the app are tools/support-preview/howto.json"),
              std::string::npos) << printed;
    EXPECT_NE(printed.find("FAIL get help match: the dev set (help-phrasings-dev.json)\n     got:  0\n     want: 25\n"),
              std::string::npos);
    // The text starts after the number, so the count of failed checks isn't fixed here.
    EXPECT_TRUE(printed.ends_with(" log check check(s) failed.\n"));
}

}  // namespace
}  // namespace quendra::GetHelp
