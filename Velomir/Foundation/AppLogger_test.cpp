/*
 * Checks which log entries reach the system log and which reach standard error. The fixture swaps
 * in an in-memory system log, and a helper captures standard error around a single log call, so a
 * test can compare both outputs for the same entry. The sink, the minimum level and the console
 * switch are shared by the process, so the fixture sets them before a test and puts them back
 * after it. The tests without the fixture cover the raw level numbers and the subsystem a logger
 * takes at construction.
 */
#include "Velomir/Foundation/AppLogger.hpp"

#include "Platform/Foundation/SystemLog.hpp"

#include <gtest/gtest.h>
#include <regex>

namespace velomir {
namespace {

using foundation::MemorySystemLog;
using foundation::SystemLogType;
using Level = AppLogger::Level;

// Installs an in-memory system log and restores the package-wide configuration afterwards.
class AppLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory = std::make_shared<MemorySystemLog>();
        // setSink hands back the sink it replaces; it is kept so that TearDown can reinstall it.
        previousSink = foundation::SystemLog::setSink(memory);
        AppLogger::setMinimumLevel(Level::debug);
        AppLogger::setMirrorsToConsole(true);
    }
    void TearDown() override {
        foundation::SystemLog::setSink(previousSink);
        AppLogger::setMinimumLevel(Level::debug);
        AppLogger::setMirrorsToConsole(true);
    }
    // The capture spans just this one call, so an empty result means that this entry was not
    // mirrored.
    std::string logAndCaptureStderr(const AppLogger& logger, Level level, const std::string& text) {
        ::testing::internal::CaptureStderr();
        logger.log(level, text);
        return ::testing::internal::GetCapturedStderr();
    }
    std::shared_ptr<MemorySystemLog> memory;
    std::shared_ptr<foundation::SystemLogSink> previousSink;
};

TEST_F(AppLoggerTest, EachLevelReachesTheSystemLogAndOnlyWarningsAndAboveTheConsole) {
    struct Row {
        Level level;
        SystemLogType type;
        const char* word;
        bool mirrored;
    };
    // Warning and error share one system log type, so only the console word tells them apart;
    // notice maps to the default type.
    const Row rows[] = {
        {Level::debug, SystemLogType::debug, "DEBUG", false},
        {Level::info, SystemLogType::info, "INFO", false},
        {Level::notice, SystemLogType::defaultType, "NOTICE", false},
        {Level::warning, SystemLogType::error, "WARN", true},
        {Level::error, SystemLogType::error, "ERROR", true},
        {Level::fault, SystemLogType::fault, "FAULT", true},
    };
    AppLogger logger("ModelHub");
    for (const auto& row : rows) {
        std::string console = logAndCaptureStderr(logger, row.level, "hello");
        ASSERT_FALSE(memory->entries().empty());
        auto entry = memory->entries().back();
        EXPECT_EQ(entry.type, row.type);
        EXPECT_EQ(entry.category, "ModelHub");
        EXPECT_EQ(entry.message, "hello");
        EXPECT_STREQ(AppLogger::consoleWord(row.level), row.word);
        if (row.mirrored) {
            // The time differs from run to run, so only its digit pattern is matched, with the
            // level word spliced in between.
            std::regex shape(std::string(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] \[)") + row.word +
                             R"(\] \[Velomir\.ModelHub\] hello\n$)");
            EXPECT_TRUE(std::regex_match(console, shape)) << console;
        } else {
            EXPECT_EQ(console, "");
        }
    }
    EXPECT_EQ(memory->entries().size(), 6u);
}

TEST_F(AppLoggerTest, MinimumLevelDropsEverythingBelowIt) {
    // The limit is inclusive: with error (4) as the minimum, warning (3) is dropped from both
    // outputs, while error (4) and fault (5) pass.
    AppLogger::setMinimumLevel(Level::error);
    AppLogger logger("Test");
    EXPECT_EQ(logAndCaptureStderr(logger, Level::warning, "dropped"), "");
    EXPECT_TRUE(memory->entries().empty());
    EXPECT_NE(logAndCaptureStderr(logger, Level::error, "kept"), "");
    EXPECT_NE(logAndCaptureStderr(logger, Level::fault, "kept"), "");
    EXPECT_EQ(memory->entries().size(), 2u);
}

TEST_F(AppLoggerTest, ConsoleSwitchOffSilencesStandardErrorOnly) {
    AppLogger::setMirrorsToConsole(false);
    AppLogger logger("Test");
    EXPECT_EQ(logAndCaptureStderr(logger, Level::fault, "quiet"), "");
    EXPECT_EQ(memory->entries().size(), 1u);
}

TEST_F(AppLoggerTest, ConsoleTagIsFixedWhateverTheSubsystem) {
    AppLogger logger("com.velomir.tts", "KokoroSynthesizer");
    std::string line = logAndCaptureStderr(logger, Level::warning, "");
    // An empty message still leaves the space after the tag, followed directly by the line feed.
    EXPECT_NE(line.find("] [Velomir.KokoroSynthesizer] \n"), std::string::npos) << line;
    EXPECT_EQ(memory->entries().back().subsystem, "com.velomir.tts");
}

TEST_F(AppLoggerTest, MultiLineMessageIsWrittenUnchangedWithOneMoreLineFeed) {
    AppLogger logger("Test");
    std::string line = logAndCaptureStderr(logger, Level::error, "one\ntwo");
    EXPECT_TRUE(line.ends_with("] one\ntwo\n")) << line;
}

TEST_F(AppLoggerTest, DisabledSystemLogTypeSkipsOnlyTheSystemLog) {
    // A warning is logged under the error type, so disabling that type is what keeps it out of
    // memory.
    memory->disabledTypes = {SystemLogType::error};
    AppLogger logger("Test");
    EXPECT_NE(logAndCaptureStderr(logger, Level::warning, "still on stderr"), "");
    EXPECT_TRUE(memory->entries().empty());
}

TEST(AppLoggerLevel, RawValues) {
    for (int raw = 0; raw <= 5; ++raw)
        EXPECT_EQ(AppLogger::rawValue(*AppLogger::levelFromRawValue(raw)), raw);
    EXPECT_FALSE(AppLogger::levelFromRawValue(6).has_value());
    EXPECT_FALSE(AppLogger::levelFromRawValue(-1).has_value());
}

TEST(AppLoggerSubsystem, DefaultSubsystemIsCopiedAtConstruction) {
    EXPECT_EQ(AppLogger::defaultSubsystem(), "com.tessolin");
    AppLogger before("A");
    // Only loggers made from here on see the new default; it is set back below because it outlives
    // this test.
    AppLogger::setDefaultSubsystem("com.example.other");
    AppLogger after("B");
    AppLogger::setDefaultSubsystem("com.tessolin");
    EXPECT_EQ(before.subsystem(), "com.tessolin");
    EXPECT_EQ(after.subsystem(), "com.example.other");
}

}  // namespace
}  // namespace velomir
