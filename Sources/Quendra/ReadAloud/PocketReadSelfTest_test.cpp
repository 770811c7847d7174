// The natural-reading suite: it passes, leaves neither its clip folder nor its clip variable, and
// its list checks print lists as code writes them.
#include "Sources/Quendra/ReadAloud/PocketReadSelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadChecks.hpp"
#include "Sources/Quendra/ReadAloud/ReadAloudSelfTest.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

namespace quendra::PocketRead {
namespace {

using ::testing::HasSubstr;

TEST(PocketReadSelfTest, PassesAndRemovesItsClipFolderAndVariable) {
    // The suite makes its clip folder under TMPDIR. Pointing that at a folder of the test's own
    // lets the final emptiness check see anything left behind.
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    environment.set("TMPDIR", folder.path().string());
    // A value is set beforehand so that the null result at the end proves the suite removed the
    // variable, not merely that it was never there.
    environment.set("QUENDRA_CLIP_DIR", "/nowhere/else");
    CommandWord::ScopedOverride word("Power");
    SelfTest::OutputCapture capture;
    EXPECT_TRUE(selfTest()) << capture.text();
    const std::string& text = capture.text();
    EXPECT_THAT(text, HasSubstr("ok   reading clip: cached, the clip is played\n"));
    EXPECT_THAT(text, HasSubstr("ok   voice missing: Read Aloud on, voice gone: switched off\n"));
    EXPECT_THAT(text, HasSubstr("\ninfo pocket playback: device change mid-read: ended "));
    EXPECT_THAT(text, HasSubstr("\ninfo pocket playback: dead output after a device change: ended "));
    EXPECT_THAT(text, ::testing::EndsWith("\npocket read selftest: all passed\n"));
    // This also matches "FAILED", so it covers the summary line as well as the single checks.
    EXPECT_EQ(text.find("FAIL"), std::string::npos);
    EXPECT_EQ(std::getenv("QUENDRA_CLIP_DIR"), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(PocketReadSelfTest, TheReadAloudGroupsPass) {
    SelfTest::OutputCapture capture;
    // Both groups add to the same count, so the captured text is needed to tell which one failed.
    int failures = 0;
    ReadAloud::callModeSelfTest(failures);
    ReadAloud::warmSelfTest(failures);
    EXPECT_EQ(failures, 0) << capture.text();
    EXPECT_THAT(capture.text(), HasSubstr("ok   read warm: log, warm before the read\n"));
}

TEST(PocketReadChecks, ListsPrintAsWrittenInCodeAndAFailureShowsBoth) {
    EXPECT_EQ(printedList(std::vector<std::string>{"a", "say \"hi\""}), "[\"a\", \"say \\\"hi\\\"\"]");
    EXPECT_EQ(printedList(std::vector<int>{7, 12}), "[7, 12]");
    // Floats print in their short form: 1.0 keeps its decimal point, and 0.1f does not show the
    // digits it gains when widened to double.
    EXPECT_EQ(printedList(std::vector<float>{0.5f, 1.0f, 0.1f}), "[0.5, 1.0, 0.1]");
    EXPECT_EQ(printedList(std::vector<int>{}), "[]");
    SelfTest::OutputCapture capture;
    int failures = 0;
    // One mismatch and one match: only the first may raise the count, and only the first prints
    // both lists. Two empty lists count as equal.
    readTestCheckValue("tags", std::vector<int>{7, 8}, std::vector<int>{7}, failures);
    readTestCheckValue("skipped", std::vector<std::string>{}, std::vector<std::string>{}, failures);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(capture.text(), "FAIL tags\n     got:  [7, 8]\n     want: [7]\nok   skipped\n");
}

}  // namespace
}  // namespace quendra::PocketRead
