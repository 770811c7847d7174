/*
 * Runs the whole history suite in a controlled environment and checks what it returns, prints and
 * leaves on disk. runSuite() sets the variables, captures the output and restores TMPDIR, then
 * hands everything over as a SuiteRun; the first two tests compare a normal run with a red one
 * through it. The last test calls the suite's CSV reader directly.
 */
#include "Sources/Quendra/History/HistorySelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace quendra::SelfTest {
namespace {

namespace fs = std::filesystem;

// A run of the suite with TMPDIR pointing into a private folder, so what it leaves is seen.
struct SuiteRun {
    bool passed = false;
    std::string printed;
    // Names still in the private temporary folder after the run; empty when the suite removed its
    // own folder.
    std::vector<std::string> leftBehind;
};

// Null runs the suite with the red switch unset; any other value is passed on as it is.
SuiteRun runSuite(const char* redValue) {
    testing::TemporaryHome home;
    const fs::path temporary = home.root() / "tmp";
    fs::create_directories(temporary);
    const char* oldTemporary = std::getenv("TMPDIR");
    // Copied before setenv(), which may invalidate what getenv() returned. Later the pointer is
    // only tested for null, to tell an unset TMPDIR from an empty one.
    const std::string savedTemporary = oldTemporary ? oldTemporary : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    if (redValue) ::setenv("QUENDRA_HISTORY_RED", redValue, 1);
    else ::unsetenv("QUENDRA_HISTORY_RED");

    SuiteRun run;
    {
        // The text is copied into run inside this scope, while the capture still exists.
        OutputCapture capture;
        run.passed = historyChecks();
        run.printed = capture.text();
    }
    for (const auto& entry : fs::directory_iterator(temporary)) run.leftBehind.push_back(entry.path().filename());

    ::unsetenv("QUENDRA_HISTORY_RED");
    if (oldTemporary) ::setenv("TMPDIR", savedTemporary.c_str(), 1);
    else ::unsetenv("TMPDIR");
    return run;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(HistorySelfTest, EveryCheckPassesOnRealFilesAndTheFolderGoes) {
    // The value "true" has to act like no value at all: it must not turn the blocks red.
    for (const char* value : {static_cast<const char*>(nullptr), "true"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        const SuiteRun run = runSuite(value);
        EXPECT_TRUE(run.passed) << run.printed;
        const auto printed = lines(run.printed);
        // 46 check lines and one summary. A mismatch ends the test here, so the indexing, front()
        // and back() below stay in range.
        ASSERT_EQ(printed.size(), 47u) << run.printed;
        for (size_t i = 0; i < 46; ++i) EXPECT_TRUE(printed[i].starts_with("ok   history: ")) << printed[i];
        EXPECT_EQ(printed.front(), "ok   history: limit: 250 dictations at 100 keep 100");
        EXPECT_EQ(printed.back(), "history: all checks passed");
        EXPECT_TRUE(run.leftBehind.empty());
    }
}

TEST(HistorySelfTest, TheRedSwitchTurnsEveryBlockRed) {
    const SuiteRun run = runSuite("1");
    EXPECT_FALSE(run.passed);
    for (const char* block : {"limit", "confirm", "older", "migration", "append", "export"})
        EXPECT_NE(run.printed.find(std::string("FAIL history: ") + block + ": "), std::string::npos) << block;
    // The leading line feed makes the text match only at the start of a line.
    EXPECT_NE(run.printed.find("\nhistory red: every block went red (limit, confirm, older, migration, append, export)\n"),
              std::string::npos)
        << run.printed;
    EXPECT_NE(run.printed.find("\nhistory: 16 failed\n"), std::string::npos) << run.printed;
    // A failing check names its block and shows both printed forms.
    EXPECT_NE(run.printed.find("FAIL history: confirm: 10,000 back to 1,000 holding 4,500\n     got:  apply\n"
                               "     want: confirm(deleting: 3500)\n"),
              std::string::npos);
    EXPECT_TRUE(run.leftBehind.empty());
}

TEST(HistorySelfTest, TheCSVReaderReadsFieldsAsASpreadsheetWould) {
    struct Case {
        std::string text;
        std::vector<std::vector<std::string>> rows;
    };
    // A comma opens another field, so "," is one row of two empty fields. A line feed closes a
    // row, so "\n" is one row with one empty field, while empty text has no rows.
    const std::vector<Case> cases{
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"\"x, \"\"y\"\"\nz\",w\n", {{"x, \"y\"\nz", "w"}}},
        {"a,\n", {{"a", ""}}},
        {",", {{"", ""}}},
        {"", {}},
        {"\n", {{""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(readCSV(c.text), c.rows) << c.text;
}

}  // namespace
}  // namespace quendra::SelfTest
