/*
 * Checks the difference finder on small JSON pairs and the summary command on files in a temporary
 * home. The command's output is examined twice: parsed, for the values, and as raw text, for what
 * parsing hides, such as slashes and line feeds.
 */
#include "Sources/Quendra/LogCheck/LogCheckSummary.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendra::LogCheck {
namespace {

using nlohmann::json;

TEST(LogCheckSummary, FirstDifferences) {
    struct Row {
        const char* got;
        const char* want;
        std::optional<std::string> difference;
    };
    // The rows start with pairs that count as equal despite key order or true against 1. In the
    // row with "c" and "b" both keys are one-sided, and "b" is named because it sorts first.
    const Row rows[] = {
        {R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})", std::nullopt},
        {R"({"truncated":true})", R"({"truncated":1})", std::nullopt},
        {R"({"x":null})", R"({"x":null})", std::nullopt},
        {R"({"a":1,"c":2})", R"({"a":1,"b":2})", ".b missing on one side"},
        {R"({"f":[[1,"a"],[2,"b"]]})", R"({"f":[[1,"a"],[2,"c"]]})", ".f[1][1]: \"b\", expected \"c\""},
        {R"({"f":[1]})", R"({"f":[1,2]})", ".f: 1 items, expected 2"},
        {R"({"n":3})", R"({"n":4})", ".n: 3, expected 4"},
        {R"({"n":false})", R"({"n":1})", ".n: 0, expected 1"},
        {R"({"e":null})", R"({"e":[1]})", ".e: null vs [1]"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(firstDifference(json::parse(row.got), json::parse(row.want), ""), row.difference) << row.got;
    // 100 characters are cut to 80 while "y" stays whole: the limit holds for each side by itself.
    std::string longText(100, 'x');
    EXPECT_EQ(firstDifference(json(longText), json("y"), ".t"), ".t: \"" + std::string(80, 'x') + "\", expected \"y\"");
}

TEST(LogCheckSummary, TheCommandPrintsOneSortedLinePerCall) {
    // No paths at all is a success with an empty object.
    EXPECT_EQ(summaryCommand({}).printed, "{}\n");
    testing::TemporaryHome home;
    // Two folders with the same file name inside, to make the keys collide.
    auto d1 = home.root() / "d1", d2 = home.root() / "d2";
    std::filesystem::create_directories(d1);
    std::filesystem::create_directories(d2);
    foundation::writeFileAtomically(d1 / "x.log", std::string_view(""));
    foundation::writeFileAtomically(d2 / "x.log", std::string_view("[2026-10-31T09:00:00Z] model load failed (/home/alice/notes)\n"));
    // 0xC3 opens a two-byte UTF-8 sequence and "(" can't continue it, so the text is invalid.
    foundation::writeFileAtomically(home.root() / "bad.log", std::string_view("\xC3("));
    CommandOutcome both = summaryCommand({(d1 / "x.log").string(), (d2 / "x.log").string()});
    ASSERT_TRUE(both.succeeded);
    json printed = json::parse(both.printed);
    ASSERT_EQ(printed.size(), 1u);
    // The empty file would have kept 0, so this 1 shows that the later file won.
    EXPECT_EQ(printed["x.log"]["kept"], 1);
    EXPECT_NE(both.printed.find("/home/~/notes"), std::string::npos);  // slashes as they are
    EXPECT_EQ(both.printed.find("alice"), std::string::npos);
    EXPECT_EQ(std::count(both.printed.begin(), both.printed.end(), '\n'), 1);
    EXPECT_LT(both.printed.find("\"before\""), both.printed.find("\"checks\""));
    CommandOutcome empty = summaryCommand({(d1 / "x.log").string()});
    json emptySummary = json::parse(empty.printed)["x.log"];
    // An empty file is readable, so the command succeeds and the verdict carries the news.
    EXPECT_EQ(emptySummary["verdict"], "not-a-log");
    EXPECT_EQ(emptySummary["before"], 0);
    EXPECT_TRUE(emptySummary["lastRun"].is_null());
    // A good file goes first each time, to show that its summary isn't printed once a later path
    // fails.
    for (const std::string& path : {std::string("/nonexistent/a.log"), (home.root() / "bad.log").string()}) {
        CommandOutcome failed = summaryCommand({(d1 / "x.log").string(), path});
        EXPECT_FALSE(failed.succeeded);
        EXPECT_EQ(failed.printed, "can't read " + path + "\n");
    }
}

}  // namespace
}  // namespace quendra::LogCheck
