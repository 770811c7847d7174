/*
 * Checks the row searches on small tables whose ties, padding, NaN and empty inputs have answers
 * that can be worked out by hand. The argmax tests fill arrays by logical index and vary layout
 * and element type, so a search that confuses storage offsets with indices gives wrong results.
 * The span test labels its cases, so that a failure names the one that broke.
 */
#include "Velomir/Foundation/RowSearch.hpp"

#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

using Type = coreml::MLMultiArrayDataType;

TEST(ArgmaxPerRow, FindsTheFirstMaximumOfEachRow) {
    // The first row ties at 1 and 2 and the third at 0 and 2, where the lower index must win. The
    // second is all negative, which would catch a search that starts its best value at zero.
    const std::vector<std::vector<double>> rows = {{0.1, 0.9, 0.9}, {-3, -1, -2}, {5, 1, 5}};
    // The three types take the three branches of argmaxPerRow: read in place, converted in bulk,
    // and read element by element.
    for (auto type : {Type::float32, Type::float16, Type::float64}) {
        auto logits = ANEMemoryUtils::createAlignedArray({1, 3, 3}, type, true);  // padded rows
        for (std::int64_t r = 0; r < 3; ++r)
            for (std::int64_t c = 0; c < 3; ++c) {
                const std::int64_t index[] = {0, r, c};
                logits->setValue(index, rows[r][c]);
            }
        EXPECT_EQ(argmaxPerRow(*logits, 3), (std::vector<int>{1, 1, 0})) << coreml::rawValue(type);
        EXPECT_EQ(argmaxPerRow(*logits, 2), (std::vector<int>{1, 1}));
        EXPECT_EQ(argmaxPerRow(*logits, 9).size(), 3u);  // at most the array's rows
        EXPECT_TRUE(argmaxPerRow(*logits, 0).empty());
    }
    EXPECT_THROW(argmaxPerRow(*coreml::MLMultiArray::make({3, 3}, Type::float32), 1),
                 std::invalid_argument);
}

TEST(ArgmaxOfAll, FindsTheFirstMaximumOverEveryElementOfAnyLayout) {
    // The largest value, 7, stands at 2 and again at 4, so the answer must be 2.
    const std::vector<double> values = {0.5, -1, 7, 3, 7, -2};
    for (const bool padded : {false, true})
        for (auto type : {Type::float32, Type::float16}) {
            auto logits = ANEMemoryUtils::createAlignedArray({1, 2, 3}, type, padded);
            for (std::size_t i = 0; i < values.size(); ++i) logits->setValue(i, values[i]);
            EXPECT_EQ(argmaxOfAll(*logits), 2u) << padded << " " << coreml::rawValue(type);
        }
    // The 0 for an empty array names no element, so a caller that may have one must check the
    // count itself.
    EXPECT_EQ(argmaxOfAll(*coreml::MLMultiArray::make({0}, Type::float32)), 0u);
}

TEST(ZeroVoteSpans, KeepsLongEnoughRunsOfSilentSingleSpeakerFrames) {
    // The count of 2 at frame 3 splits the six frames into 0 to 3 and 4 to 6.
    const std::vector<std::int64_t> counts = {1, 1, 1, 2, 1, 1};
    const std::vector<std::vector<double>> zeros(6, {0, 0});
    // A single non-zero vote at frame 2 shortens the first run to 0 to 2.
    auto withRow2 = zeros;
    withRow2[2] = {0, 0.5};
    struct Case {
        const char* label;
        std::vector<std::int64_t> counts;
        std::vector<std::vector<double>> votes;
        double frame, minimum;
        std::vector<FrameRun> expected;
    };
    // With the raised minimum, both runs last 2 * 0.1 = 0.2 s, less than 0.25, so neither is kept.
    // The zero and negative durations come with a minimum of 0, so it is the duration alone that
    // empties the result.
    const std::vector<Case> cases = {
        {"minimum exactly met", counts, zeros, 0.1, 0.2, {{0, 3}, {4, 6}}},
        {"vote breaks a run", counts, withRow2, 0.1, 0.2, {{0, 2}, {4, 6}}},
        {"raised minimum", counts, withRow2, 0.1, 0.25, {}},
        {"zero frame duration", counts, zeros, 0.0, 0.0, {}},
        {"negative frame duration", counts, zeros, -0.1, 0.0, {}},
        {"NaN frame duration", counts, zeros, NAN, 0.0, {}},
        {"zero minimum keeps single frames",
         {1, 2, 1},
         {{0}, {0}, {0}},
         0.1,
         0.0,
         {{0, 1}, {2, 3}}},
        {"NaN minimum keeps nothing", counts, zeros, 0.1, NAN, {}},
        {"negative zero counts", {1}, {{-0.0}}, 1, 1, {{0, 1}}},
        {"NaN vote does not", {1}, {{NAN}}, 1, 0, {}},
        {"empty row counts as zero", {1}, {{}}, 1, 1, {{0, 1}}},
        {"shorter list bounds the frames",
         std::vector<std::int64_t>(12, 1),
         std::vector<std::vector<double>>(10, {0}),
         1,
         1,
         {{0, 10}}},
        {"empty input", {}, {}, 1, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeroVoteSpans(c.counts, c.votes, c.frame, c.minimum), c.expected) << c.label;
}

TEST(CosineArgmax, BestCandidateOrNothing) {
    auto match = cosineArgmax({1, 0}, {{1, 0}, {0, 1}, {1, 0}});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->index, 0u);
    EXPECT_EQ(match->cosines, (std::vector<double>{1, 0, 1}));
    // Both cosines are negative, so the best must start below -1 for the first candidate to count;
    // the second then wins with -0.7071 over -1.
    match = cosineArgmax({1, 0}, {{-1, 0}, {-1, 1}});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->index, 1u);
    EXPECT_EQ(match->cosines, (std::vector<double>{-1, -0.7071067811865475}));

    // In the second and last rows the first candidate matches perfectly, yet the bad one after it
    // must still void the result. The first row fails because a zero vector has no direction.
    const std::vector<std::pair<std::vector<double>, std::vector<std::vector<double>>>> nothing = {
        {{0, 0}, {{1, 0}}},
        {{1, 0}, {{1, 0}, {0, 0}}},
        {{1, NAN}, {{1, 0}}},
        {{1, INFINITY}, {{1, 0}}},
        {{1, 0}, {}},
        {{}, {{1, 0}}},
        {{1, 0}, {{1, 0}, {1, 0, 0}}},
    };
    for (const auto& [vector, candidates] : nothing)
        EXPECT_EQ(cosineArgmax(vector, candidates), std::nullopt) << candidates.size();
}

}  // namespace
}  // namespace velomir
