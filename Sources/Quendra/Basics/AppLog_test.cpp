/*
 * Tests the log through its real file, under a temporary home so that the user's own log is
 * untouched. They cover the shape of an entry, the route to standard output, writers on several
 * threads, a log that can't be opened, platform reports and trimming. State that belongs to the
 * whole process, such as the time zone, the output flag, the descriptor and the problem reporter,
 * is put back by the test that changes it.
 */
#include "Sources/Quendra/Basics/AppLog.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quendra {
namespace {

// A log that doesn't exist reads as empty, so a test can compare before and after without a
// special case.
std::string readLog() {
    std::error_code error;
    if (!std::filesystem::exists(appLogFile(), error)) return {};
    return foundation::readFileText(appLogFile());
}

// Standard output goes into a file while the object lives.
class CapturedStandardOutput {
public:
    // Works on the descriptor itself, which is where appLog writes, so no stream needs flushing.
    // The process id keeps test runs in parallel from sharing the file.
    CapturedStandardOutput() : path_(std::filesystem::temp_directory_path() / ("applog-out-" + std::to_string(::getpid()))) {
        saved_ = ::dup(STDOUT_FILENO);
        const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
    }
    ~CapturedStandardOutput() {
        restore();
        std::filesystem::remove(path_);
    }
    // Ends the capture before reading; later output goes to the real standard output again.
    std::string text() {
        restore();
        return foundation::readFileText(path_);
    }

private:
    // Runs from both text() and the destructor. The -1 makes the second call do nothing, so a
    // closed descriptor is not used again.
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::filesystem::path path_;
    int saved_ = -1;
};

TEST(AppLog, FirstEntryCreatesTheFileWithOneUTCLine) {
    testing::TemporaryHome home;
    const char* oldZone = std::getenv("TZ");
    // Copied, because the pointer from getenv may not survive the setenv below.
    std::string savedZone = oldZone ? oldZone : "";
    ::setenv("TZ", "America/Los_Angeles", 1);
    ::tzset();
    // Entries carry whole seconds: one written at 5.7 seconds says 5, which would lie before an
    // unrounded start.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    appLog("speech model: ready");
    const auto after = std::chrono::system_clock::now();
    if (oldZone) ::setenv("TZ", savedZone.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();

    const std::string log = readLog();
    std::smatch match;
    // The whole log must match, so a second entry fails too. An entry in local time would be hours
    // away and miss the range checked below.
    ASSERT_TRUE(std::regex_match(log, match, std::regex(R"(\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)\] speech model: ready\n)")))
        << log;
    auto written = foundation::parseISO8601(match[1].str());
    ASSERT_TRUE(written);
    EXPECT_GE(*written, before);
    EXPECT_LE(*written, after);
}

TEST(AppLog, StandardOutputRouteLeavesTheFileAlone) {
    testing::TemporaryHome home;
    appLog("first");
    const std::string before = readLog();
    std::string printed;
    {
        CapturedStandardOutput capture;
        appLogToStandardOutput = true;
        appLog("abc");
        // Switched off inside the capture, since the flag is shared and later tests expect the
        // file.
        appLogToStandardOutput = false;
        printed = capture.text();
    }
    EXPECT_EQ(printed, "abc\n");
    EXPECT_EQ(readLog(), before);
}

TEST(AppLog, ConcurrentEntriesStayWholeLines) {
    testing::TemporaryHome home;
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 100; ++i) appLog("writer " + std::to_string(t) + " entry " + std::to_string(i));
        });
    for (auto& writer : writers) writer.join();
    std::istringstream lines(readLog());
    size_t count = 0;
    // The pattern must match the entire line, so two mixed entries fail even when the total is
    // right. The date takes 20 characters, as in "2026-01-31T09:15:27Z".
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[[0-9T:Z-]{20}\] writer \d entry \d+)"))) << line;
    // 8 threads with 100 entries each.
    EXPECT_EQ(count, 800u);
}

TEST(AppLog, AnExistingLogThatCannotBeOpenedIsNeverReplaced) {
    testing::TemporaryHome home;
    appLog("history worth keeping");
    const std::string before = readLog();
    // A folder in place of the file stands for a log that exists but cannot be opened for writing
    // (permissions do not stop the root user that tests may run as).
    std::filesystem::remove(appLogFile());
    // The child makes the folder non-empty, so neither a rename over it nor a plain remove could
    // replace it unnoticed.
    std::filesystem::create_directories(appLogFile() / "kept");
    appLog("lost entry");
    EXPECT_TRUE(std::filesystem::is_directory(appLogFile() / "kept"));
    std::filesystem::remove_all(appLogFile());
    foundation::writeFileAtomically(appLogFile(), before);
    ::chmod(appLogFile().c_str(), 0444);
    if (::geteuid() != 0) {
        appLog("lost entry");
        EXPECT_EQ(readLog(), before);
    }
}

// The user defaults live below the application and report through whatever it connects.
TEST(AppLog, ConnectedPlatformReportsAreEntries) {
    testing::TemporaryHome home;
    const auto settingsFile = home.root() / "config" / "Quendra" / "defaults.json";
    // Cut off after 8 bytes, which is why the message below speaks of byte 9, just past the end.
    foundation::writeFileAtomically(settingsFile, std::string_view("{\"cut\": "));
    connectPlatformReports();
    {
        foundation::UserDefaults defaults(settingsFile);
        defaults.set("a", 1);
    }
    // The reporter is static, so it would otherwise stay connected for the tests that follow.
    foundation::UserDefaults::setProblemReporter(nullptr);
    const std::string log = readLog();
    EXPECT_NE(log.find("] user defaults: couldn't read defaults.json (not valid JSON"), std::string::npos) << log;
    EXPECT_NE(log.find("] user defaults: defaults.json could not be read (not valid JSON (at byte 9)); kept it as "
                       "defaults.json.unreadable before saving the settings again\n"),
              std::string::npos)
        << log;
}

TEST(AppLog, LogTail) {
    const std::string entry = "[2026-01-31T09:15:27Z] " + std::string(76, 'x') + "\n";  // 100 bytes
    // Cuts from the front, so the text always ends with a whole entry.
    auto repeated = [&](size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += entry;
        return text.substr(text.size() - bytes);  // starts mid-entry unless a multiple of 100
    };
    // In the mid-entry row the data is 3,000,000 bytes and entries start at offsets ending in 50.
    // The last 1,000,000 bytes begin at 2,000,000, the next entry is at 2,000,050, and 999,950
    // bytes remain. The giant entry has no line feed before a bracket, so all 1,000,000 bytes stay
    // and begin with a "y".
    struct Row {
        const char* name;
        std::string data;
        std::optional<size_t> keptSize;
        bool startsWithEntry;
    } rows[] = {
        {"exactly the limit", repeated(2'000'000), std::nullopt, true},
        // The kept bytes begin at an entry, whose own start is not after a line feed in them.
        {"one byte over", repeated(2'000'001), 999'900, true},
        {"cut mid-entry", repeated(2'999'950) + std::string(49, ' ') + "\n", 999'950, true},
        {"one giant entry", "[" + std::string(2'499'999, 'y'), 1'000'000, false},
    };
    for (const auto& row : rows) {
        auto kept = logTail(row.data, 2'000'000, 1'000'000);
        ASSERT_EQ(kept.has_value(), row.keptSize.has_value()) << row.name;
        if (!kept) continue;
        EXPECT_EQ(kept->size(), *row.keptSize) << row.name;
        EXPECT_EQ(kept->front() == '[', row.startsWithEntry) << row.name;
        // What is kept must be an unchanged end of the data, not just the right size.
        EXPECT_EQ(*kept, row.data.substr(row.data.size() - kept->size())) << row.name;
    }
    // The last 6 of 7 bytes begin with the line feed, which is cut, so the very first match counts
    // too.
    EXPECT_EQ(logTail("a\n[b\n[c", 1, 6), "[b\n[c");  // a bracket after a line feed starts an entry
}

TEST(AppLog, TrimAtLaunch) {
    testing::TemporaryHome home;
    trimLogAtLaunch();  // no file: nothing happens
    EXPECT_FALSE(std::filesystem::exists(appLogFile()));
    std::filesystem::create_directories(appLogFile().parent_path());
    // Entries of 64 bytes bring this to 2,000,064, just over the limit for trimming.
    std::string big;
    while (big.size() <= 2'000'000) big += "[2026-01-31T09:15:27Z] " + std::string(40, 'z') + "\n";
    foundation::writeFileAtomically(appLogFile(), "partial entry\n" + big);
    trimLogAtLaunch();
    const std::string trimmed = readLog();
    EXPECT_LE(trimmed.size(), 1'000'000u);
    EXPECT_EQ(trimmed.front(), '[');
    // Compared with the entries alone, so the partial first line must be gone and the newest
    // entries intact.
    EXPECT_EQ(trimmed, big.substr(big.size() - trimmed.size()));
}

}  // namespace
}  // namespace quendra
