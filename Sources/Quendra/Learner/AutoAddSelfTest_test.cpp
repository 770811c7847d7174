/*
 * Runs the auto-add suite as one test with its output captured, and looks at the printed lines as
 * well as the result. A second test pins the format of a failed check.
 */
#include "Sources/Quendra/Learner/AutoAddSelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Learner/AutoAddChecks.hpp"

#include <gmock/gmock.h>

namespace quendra::DictionaryAutoAdd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(AutoAddSelfTestTest, EveryCheckPassesAndTheUnbuiltOnesOnlySkip) {
    SelfTest::OutputCapture capture;
    // Without the caller's two functions their checks print skip lines, which must not turn the
    // result false.
    EXPECT_TRUE(selfTest());
    const std::string& out = capture.text();
    EXPECT_THAT(out, Not(HasSubstr("FAIL")));
    // Lines asked for by name show that these checks ran, which a true result alone would not.
    EXPECT_THAT(out, HasSubstr("ok   auto-add: phrase: the notice names the whole phrase and what you corrected\n"));
    EXPECT_THAT(out, HasSubstr("ok   auto-add: weekly: after 7 days, one digest\n"));
    EXPECT_THAT(out, HasSubstr("ok   auto-add: undo: it waits as a suggestion again\n"));
    EXPECT_THAT(out, HasSubstr("skip auto-add: bar: recording bar is click-through"));
    EXPECT_THAT(out, Not(HasSubstr("ok   auto-add: bar:")));
    EXPECT_THAT(out, ::testing::EndsWith("Auto-add checks passed.\n"));
}

TEST(AutoAddSelfTestTest, AFailedCheckShowsBothValues) {
    SelfTest::OutputCapture capture;
    int failures = 0;
    // Only n1 against n2 differs, which is enough to fail.
    selfTestCheck("digest", "Kubernetes/cooper netties n1 new1", "Kubernetes/cooper netties n2 new1", failures);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(capture.text(),
              "FAIL auto-add: digest\n     got:  Kubernetes/cooper netties n1 new1\n     want: Kubernetes/cooper netties n2 new1\n");
}

}  // namespace
}  // namespace quendra::DictionaryAutoAdd
