/*
 * Checks the decisions made before text goes to the model: how long a call may take, why a text
 * needs one, and which sentence ranges are sent. The time limit and the window switch are set
 * through free functions and outlast the call that sets them, so the tests that change them also
 * put them back.
 */
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"

#include "Platform/Foundation/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace quendra {
namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test processes that run at the same time apart. TearDown
// passes an error code, so a failed removal does not throw.
class TimeLimit : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("qdr-timelimit-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        setTimeLimitOverride(std::nullopt);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(TimeLimit, ReadsTheUserDefaultAndTheOverrideWins) {
    struct Row {
        std::optional<foundation::DefaultsValue> stored;
        double want;
    };
    // A stored 0.0 is a real limit and not a missing one. A whole number is read as a double, and
    // a string falls back to 3.5 as an absent value does.
    const Row rows[] = {
        {std::nullopt, 3.5},
        {foundation::DefaultsValue(0.0), 0.0},
        {foundation::DefaultsValue(6.25), 6.25},
        {foundation::DefaultsValue(int64_t{2}), 2.0},
        {foundation::DefaultsValue("soon"), 3.5},
    };
    for (const auto& row : rows) {
        foundation::UserDefaults defaults(folder_ / "defaults.json");
        if (row.stored) defaults.set("formatterTimeLimit", *row.stored);
        else defaults.remove("formatterTimeLimit");
        EXPECT_EQ(timeLimit(defaults), row.want);
        setTimeLimitOverride(1.5);
        EXPECT_EQ(timeLimit(defaults), 1.5);
        setTimeLimitOverride(std::nullopt);
    }
}

TEST(ModelPassDecision, TheWindowsSwitchSendsTheWholeText) {
    const char* text = "We start now. The red one, no wait, the blue one is better. We go on later.";
    // Shows first that this text does get windows, so the false below can only come from the
    // switch.
    ASSERT_TRUE(editWindows(text, false));
    setEditWindowsDisabled(true);
    EXPECT_FALSE(editWindows(text, false));
    setEditWindowsDisabled(false);
}

TEST(ModelPassDecision, ReasonsInTheirOrder) {
    struct Row {
        const char* text;
        bool smart;
        bool corrections;
        std::optional<std::string> want;
    };
    // The first two rows differ only in the corrections flag: with it "sorry" is reported before
    // "first", without it "first" is what remains.
    const Row rows[] = {
        {"Sorry, first, the soil.", false, true, "\"sorry\""},
        {"Sorry, first, the soil.", false, false, "\"first\""},
        {"Put it in list format: eggs, milk", false, true, "\"list format\""},
        {"Step one is the hardest.", false, true, "numbered items"},
        {"That was step one.", false, true, std::nullopt},
        {"Hi Anna, the plan is ready.", true, true, "list shape"},
        {"Hi Anna, the plan is ready.", false, true, std::nullopt},
        {"We need eggs, some milk, two apples, and bread.", true, true, "list shape"},
        {"Call me, maybe later, actually never.", true, true, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(aiReason(row.text, row.smart, row.corrections), row.want) << row.text;
}

TEST(ModelPassDecision, SentenceRangesSkipTheGaps) {
    // The ranges are half-open: "One." is 0 to 4, "Two!" 6 to 10 and "Three" 11 to 16.
    const std::string text = "One.  Two!\nThree";
    auto ranges = sentenceRanges(text);
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(text.substr(ranges[1].start, ranges[1].end - ranges[1].start), "Two!");
    EXPECT_EQ(ranges[2].end, text.size());
    EXPECT_TRUE(sentenceRanges("").empty());
    EXPECT_EQ(windowNote("a b. c d", {{0, 4}, {5, 8}}), "sent 4 of 4 words in 2 windows");
}

}  // namespace
}  // namespace quendra
