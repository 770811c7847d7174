/*
 * Feeds pairs of neighbouring windows to removeSeamOverlap and checks the tokens kept, the number
 * removed and the exact debug line. The log line tells which of the two searches matched, which
 * the tokens alone would not show. A second test covers how makeTimedTokens pairs tokens with
 * frames.
 */
#include "Velomir/ASR/Parakeet/TokenSeam.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Ids = std::vector<int>;

class TokenSeamTest : public ::testing::Test {
protected:
    std::vector<std::string> loggedLines() const { return capture.messages(); }

    // Declared before the capture, which is built from this logger's category; members are
    // initialised in the order of their declaration.
    AppLogger logger{"TokenSeamTest"};
    velomir::testing::LogCapture capture{logger.category()};
};

constexpr int sentenceMark = 7883;  // one of the default punctuation ids

TEST_F(TokenSeamTest, RemovesTheRepeatedHeadOfTheWindow) {
    struct Row {
        std::string name;
        Ids previous, current;
        // Empty braces in a row mean no frames at all, which is different from a list of the wrong
        // length, though both leave the positions unknown.
        std::optional<Ids> previousFrames, currentFrames;
        int tolerance = 25;
        int boundarySearch = 20;
        std::optional<std::set<std::int64_t>> punctuation;
        Ids kept;
        std::size_t removed;
        // Empty when nothing may be logged, as when only a sentence mark is dropped.
        std::string line;
    };
    const std::string exact2 = "Found exact suffix-prefix overlap of length 2";
    // The frame rows pin the tolerance: token 3 at frame 20 and again at 50 is 30 apart and stays,
    // while 45 is exactly 25 apart and still counts as a repeat. The search rows pin the boundary:
    // a run that starts at index 2 is missed with a boundary of 2, which covers starts 0 and 1,
    // and found with 3. In the far-repeat row the frames must shrink along with the dropped mark,
    // or 3 and 4 would be removed as tokens of unknown position.
    const Row rows[] = {
        {"exact overlap", {1, 2, 3, 4}, {3, 4, 5}, {}, {}, 25, 20, {}, {5}, 2, exact2},
        {"duplicate after a stray token", {1, 2, 3}, {9, 2, 3, 5}, {}, {}, 25, 20, {}, {5}, 3,
         "Found duplicate sequence length=2 at currStart=1 (boundarySearch=20)"},
        {"duplicate too far into the window", {1, 2, 3}, {9, 9, 2, 3}, {}, {}, 25, 2, {},
         {9, 9, 2, 3}, 0, ""},
        {"duplicate at the last start searched", {1, 2, 3}, {9, 9, 2, 3}, {}, {}, 25, 3, {}, {}, 4,
         "Found duplicate sequence length=2 at currStart=2 (boundarySearch=3)"},
        {"repeat 30 frames later is not a repeat", {1, 2, 3, 4}, {3, 4, 5}, Ids{0, 10, 20, 30},
         Ids{50, 60, 70}, 25, 20, {}, {3, 4, 5}, 0, ""},
        {"repeat within the tolerance", {1, 2, 3, 4}, {3, 4, 5}, Ids{0, 10, 20, 30},
         Ids{45, 55, 70}, 25, 20, {}, {5}, 2, exact2},
        {"frames of another length count as unknown", {1, 2, 3, 4}, {3, 4, 5}, Ids{0, 10},
         Ids{90, 95, 99}, 25, 20, {}, {5}, 2, exact2},
        {"one repeated token is not enough", {1, 2}, {2, 5}, {}, {}, 25, 20, {}, {2, 5}, 0, ""},
        {"sentence mark written twice", {1, 2, sentenceMark}, {sentenceMark, 5, 6}, {}, {}, 25,
         20, {}, {5, 6}, 1, ""},
        {"sentence mark then a duplicate", {1, 2, 3, sentenceMark}, {sentenceMark, 2, 3, 9}, {},
         {}, 25, 20, {}, {9}, 3,
         "Found duplicate sequence length=2 at currStart=0 (boundarySearch=20)"},
        {"the mark's frame goes with it", {3, 4, sentenceMark}, {sentenceMark, 3, 4, 9},
         Ids{10, 15, 20}, Ids{21, 10, 15, 30}, 10, 20, {}, {9}, 3,
         "Found duplicate sequence length=2 at currStart=0 (boundarySearch=20)"},
        {"the mark's frame goes with it: a far repeat stays", {3, 4, sentenceMark},
         {sentenceMark, 3, 4, 9}, Ids{10, 15, 20}, Ids{21, 40, 45, 60}, 10, 20, {}, {3, 4, 9}, 1,
         ""},
        {"a given punctuation set replaces the default", {1, sentenceMark}, {sentenceMark, 5},
         {}, {}, 25, 20, std::set<std::int64_t>{42}, {sentenceMark, 5}, 0, ""},
        {"a given punctuation id", {1, 42}, {42, 5}, {}, {}, 25, 20, std::set<std::int64_t>{42},
         {5}, 1, ""},
        {"a single current token is only bridged", {1, sentenceMark}, {sentenceMark}, {}, {}, 25,
         20, {}, {}, 1, ""},
        {"a single current token", {1, 2}, {2}, {}, {}, 25, 20, {}, {2}, 0, ""},
        {"nothing before", {}, {1, 2}, {}, {}, 25, 20, {}, {1, 2}, 0, ""},
    };
    for (const auto& row : rows) {
        // The capture lives for the whole test and collects the lines of all rows, so the count
        // before the call separates this row's lines from earlier ones.
        const auto before = loggedLines().size();
        // Takes the list by reference because the span only points into it; a copy made for the
        // parameter would be gone before the call below reads it.
        auto optionalSpan = [](const std::optional<Ids>& ids) {
            return ids ? std::optional<std::span<const int>>(*ids) : std::nullopt;
        };
        // The overlap limit of 12 is longer than any list in the rows, so it never decides a
        // result.
        const auto result = removeSeamOverlap(
            row.previous, row.current, 12, optionalSpan(row.previousFrames),
            optionalSpan(row.currentFrames), row.tolerance,
            row.punctuation ? &*row.punctuation : nullptr, row.boundarySearch, logger);
        EXPECT_EQ(result, (SeamOverlapRemoval{row.kept, row.removed})) << row.name;
        const auto lines = loggedLines();
        const std::vector<std::string> added(lines.begin() + static_cast<std::ptrdiff_t>(before),
                                             lines.end());
        // Compares the whole list of new lines, so a second or unexpected message fails the row as
        // well.
        EXPECT_EQ(added, row.line.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{row.line})
            << row.name;
    }
}

TEST(MakeTimedTokensTest, PairsFramesOnlyWhenEveryTokenHasOne) {
    const Ids tokens = {4, 5};
    // One frame for two tokens must leave both unknown, including the first, whose index does have
    // a frame.
    const Ids frames = {7, 9}, tooFew = {7};
    EXPECT_EQ(makeTimedTokens(tokens, frames), (std::vector<TimedToken>{{4, 7}, {5, 9}}));
    EXPECT_EQ(makeTimedTokens(tokens, tooFew), (std::vector<TimedToken>{{4, -1}, {5, -1}}));
    EXPECT_EQ(makeTimedTokens(tokens, std::nullopt), (std::vector<TimedToken>{{4, -1}, {5, -1}}));
}

}  // namespace
}  // namespace velomir
