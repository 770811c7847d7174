/*
 * Writes corrections to a log in a temporary home and reads the file back: the first line as exact
 * text, the later ones as parsed JSON. The steps share one file and build on each other, so their
 * order matters.
 */
#include "Sources/Quendra/Learning/ContextLog.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendra::ContextLog {
namespace {

// All corrections get the same neighbours; the slash in the right marker also shows up escaped in
// the expected line.
Learner::Correction correction(std::string heard, std::string term, bool everyday = false) {
    Learner::Correction made;
    made.heard = std::move(heard);
    made.term = std::move(term);
    made.left = "use";
    made.right = "</s>";
    made.everyday = everyday;
    return made;
}

TEST(ContextLogTest, AppendsOneCompactLinePerCorrection) {
    testing::TemporaryHome home;
    const auto folder = home.root() / "data";
    const auto file = folder / fileName;
    // The .750 does not come back in the expected lines: the log holds whole seconds, cut off at
    // 09 and not rounded up to 10.
    const auto date = *foundation::parseISO8601("2026-03-01T14:05:09.750Z");
    append({}, "Notes", {}, folder, date);
    EXPECT_FALSE(std::filesystem::exists(file));  // an empty batch touches nothing

    DictionaryEntry entry;
    entry.term = "hello";
    // The space after the comma and the capital H are part of the check: the undo flag below needs
    // this list split, trimmed and compared without regard to case.
    entry.soundsLike = "other, Helo";
    append({correction("helo", "hello", true), correction("hello", "helo"), correction("a/b", "A/B")}, "Notes / Mail",
           {entry}, folder, date);
    const std::string text = foundation::readFileText(file);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              R"({"date":"2026-03-01T14:05:09Z","app":"Notes \/ Mail","heard":"helo","term":"hello","left":"use",)"
              R"("right":"<\/s>","everyday":true,"undo":false})");
    std::vector<nlohmann::json> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1]["undo"].get<bool>());  // typed back what "hello" had replaced
    EXPECT_EQ(lines[2]["term"], "A/B");
    for (auto& line : lines) EXPECT_EQ(line["date"], "2026-03-01T14:05:09Z");

    // A second call on an existing file, so three lines become four.
    append({correction("x", "X")}, "Notes", {}, folder, date);
    const std::string longer = foundation::readFileText(file);
    EXPECT_EQ(longer.substr(0, text.size()), text);  // earlier lines stay
    EXPECT_EQ(std::count(longer.begin(), longer.end(), '\n'), 4);
}

}  // namespace
}  // namespace quendra::ContextLog
