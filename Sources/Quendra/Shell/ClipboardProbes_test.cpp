/*
 * Checks the probes from outside, by running the built executable as a separate process with the
 * desktop variables blanked and comparing its exit status, output streams and log. The seconds
 * check is the exception and is called directly. The clip-read test involves three processes: this
 * one, the probe it starts and the reader that the probe starts in turn. Tests that read or may
 * write the app's files first set up a temporary home.
 */
#include "Sources/Quendra/Shell/ClipboardProbes.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace quendra {
namespace {

// Outside any graphical session, so a paste reaches no window of the desktop the tests run on.
foundation::ProcessResult runQuendraOutsideSession(std::vector<std::string> arguments, std::optional<std::string> input = {}) {
    // Puts the program path at element 0, where the mode dispatcher expects it, so callers list
    // just the option and its arguments. The vector is a copy, so the caller's stays as it was.
    arguments.insert(arguments.begin(), QUENDRA_EXECUTABLE);
    return foundation::runProcess(
        arguments, {.standardInput = input,
                    .workingDirectory = {},
                    .environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", ""}}});
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final line feed adds no empty line: "a\nb\n" gives two entries, which lets the tests count
    // lines exactly.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(ClipboardProbes, ClipReadTestPrintsOneLinePerDelayFromASecondProcess) {
    testing::TemporaryHome home;
    auto result = runQuendraOutsideSession({"--clip-read-test"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    auto lines = linesOf(result.standardOutput);
    ASSERT_EQ(lines.size(), 4u) << result.standardOutput;
    // The probe prints its delays with two decimals, so 0.1 appears as "0.10".
    const char* delays[] = {"0.00", "0.05", "0.10", "0.20"};
    for (size_t i = 0; i < 4; ++i) {
        // The second read may show either text, because with a longer delay the loan may have
        // ended and given "before" back by then. The first read must show the lent text at any
        // delay.
        const std::regex shape(std::string("reads ") + delays[i] +
                               "s apart: read 1 took [0-9]+\\.[0-9] ms: dictated; read 2 took [0-9]+\\.[0-9] ms: "
                               "(dictated|before) \\| paste: clipboard (restored|cleared|left alone).*");
        EXPECT_TRUE(std::regex_match(lines[i], shape)) << lines[i];
    }
    // Both reads of the first line come well inside the loan's margin after the first read.
    EXPECT_NE(lines[0].find("ms: dictated; read 2 took"), std::string::npos);
    // With no delay the rule is stricter: the second read must still find "dictated", and the
    // clipboard must be restored after 0.2-something seconds.
    EXPECT_NE(lines[0].find("ms: dictated | paste: clipboard restored 0.2"), std::string::npos) << lines[0];
}

TEST(ClipboardProbes, ClipReaderNeedsANumberAndANameThatStaysInItsFolder) {
    // "abc" fails the mode row's own argument test, so no row matches and the dispatcher answers
    // with the unknown-option error, status 2.
    auto notANumber = runQuendraOutsideSession({"--clip-reader", "name", "abc"});
    EXPECT_EQ(notANumber.exitStatus, 2);
    EXPECT_EQ(notANumber.standardError, "Unknown option --clip-reader; not starting the app.\n");

    // This one passes the row, since "0" is a good number, and is refused inside the mode with
    // status 1.
    auto escaping = runQuendraOutsideSession({"--clip-reader", "../name", "0"});
    EXPECT_EQ(escaping.exitStatus, 1);
    EXPECT_EQ(escaping.standardError, "Not a pasteboard name: \"../name\".\n");

    // The input line gets the reader past its wait. Standard output then holds just "ready",
    // because results are written after both reads succeed.
    auto noOwner = runQuendraOutsideSession({"--clip-reader", "nobody.shares.this", "0"}, "go\n");
    EXPECT_EQ(noOwner.exitStatus, 1);
    EXPECT_EQ(noOwner.standardOutput, "ready\n");
    EXPECT_NE(noOwner.standardError.find("No pasteboard named \"nobody.shares.this\" is shared"), std::string::npos)
        << noOwner.standardError;
}

TEST(ClipboardProbes, ClipReaderSecondsAreFiniteAndNotNegative) {
    for (const char* good : {"0", "0.05", "1e-1", "2"}) EXPECT_TRUE(isClipReaderSeconds(good)) << good;
    // "-1", "nan", "inf" and " 1" fail on their first character; "0.1x" starts well and fails
    // because the parse doesn't reach its end.
    for (const char* bad : {"", "abc", "-1", "nan", "inf", "0.1x", " 1"}) EXPECT_FALSE(isClipReaderSeconds(bad)) << bad;
}

TEST(ClipboardProbes, PasteTestWithoutASessionLogsTheInMemoryDesktopAndPostsNoPasteKey) {
    testing::TemporaryHome home;
    auto result = runQuendraOutsideSession({"--paste-test", "hello"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    // Read in this process, so the log's path has to resolve to the same temporary home that the
    // child used.
    std::string log = foundation::readFileText(appLogFile());
    const std::regex shape(
        "\\[[0-9T:Z-]+\\] paste-test: desktop backends: in-memory \\(no graphical session\\); accessibility: none\n"
        "\\[[0-9T:Z-]+\\] paste-test: ax=false postEvent=false front=\\?\n"
        "\\[[0-9T:Z-]+\\] paste: not typed: the clipboard is this process's own, which no app reads; the text is in "
        "History\n");
    // regex_match covers the whole file, so an extra or missing log line fails the test too. The
    // run still exits with 0 although nothing was typed.
    EXPECT_TRUE(std::regex_match(log, shape)) << log;
}

}  // namespace
}  // namespace quendra
