#include "Velomir/ASR/Vocabulary/CtcDPAlgorithm.hpp"
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

using namespace CtcDPAlgorithm;

// T frames of V columns at NEG, the blank (column 0) at 0, and `tokens` at 0 in their frames.
Matrix lattice(std::size_t T, std::size_t V, std::vector<std::pair<std::size_t, int>> tokens) {
    Matrix rows(T, std::vector<float>(V, NEG));
    for (auto& row : rows) row[0] = 0.0f;
    for (const auto& [frame, token] : tokens) rows[frame][std::size_t(token)] = 0.0f;
    return rows;
}

TEST(CtcDPAlgorithmTest, AOneTokenKeywordIsFoundAtThePlateausLastRow) {
    const auto rows = lattice(10, 4, {{3, 2}});
    EXPECT_EQ(findDetections(rows, {2}, true, 0, 0.0f), (std::vector<Detection>{{0.0f, 3, 4}}));
    EXPECT_TRUE(findDetections(rows, {3}, true, 0, -1.0f).empty());  // never said: unreachable
}

TEST(CtcDPAlgorithmTest, RepeatedTokensNeedABlankBetweenThem) {
    // [k, k] over three frames k, blank, k completes; over two frames k, k it cannot.
    EXPECT_GT(fillTables(lattice(3, 3, {{0, 1}, {2, 1}}), {1, 1}, 0).score[3][2], unreachable);
    Matrix twoFrames = lattice(2, 3, {{0, 1}, {1, 1}});
    for (auto& row : twoFrames) row[0] = NEG;
    EXPECT_LE(fillTables(twoFrames, {1, 1}, 0).score[2][2], unreachable);
    Matrix different = lattice(2, 3, {{0, 1}, {1, 2}});
    for (auto& row : different) row[0] = NEG;
    EXPECT_EQ(fillTables(different, {1, 2}, 0).score[2][2], 0.0f);
}

TEST(CtcDPAlgorithmTest, AWildcardMatchesAnyFramesForFreeAndDoesNotCount) {
    Matrix rows(6, std::vector<float>(4, -1.0f));
    rows[0][1] = -0.5f;
    rows[4][2] = -0.5f;
    EXPECT_EQ(nonWildcardCount({1, -1, 2}), 2u);
    EXPECT_EQ(expand({1, -1}), (std::vector<ExpandedSymbol>{{SymbolKind::blank}, {SymbolKind::token, 1},
                                                           {SymbolKind::blank}, {SymbolKind::wildcard},
                                                           {SymbolKind::blank}}));
    // 1 at frame 0, the wildcard over frames 1 to 3, 2 at frame 4: (-0.5 + -0.5) / 2.
    const auto window = scoreWindow(rows, {1, -1, 2}, 0, 5, 0);
    EXPECT_EQ(window, (Detection{-0.5f, 0, 5}));
    // One wildcard costs nothing from its first frame on; two need a blank frame between them.
    const auto onlyWildcard = fillTables(rows, {-1}, 0);
    for (std::size_t t = 1; t <= rows.size(); ++t) EXPECT_EQ(onlyWildcard.score[t][1], 0.0f) << t;
    EXPECT_EQ(findDetections(rows, {-1}, true, 0, 0.0f), (std::vector<Detection>{{0.0f, 0, 6}}));  // the earliest start stays
    const auto twoWildcards = fillTables(rows, {-1, -1}, 0);
    EXPECT_LE(twoWildcards.score[2][2], unreachable);
    EXPECT_EQ(twoWildcards.score[3][2], -1.0f);
}

TEST(CtcDPAlgorithmTest, EachPeakAlongTimeIsADetectionAndOverlapsMerge) {
    // A one-token keyword likeliest at frames 9, 19 and 29; each blank frame costs 0.5.
    Matrix rows(31, std::vector<float>{-0.5f, -20.0f});
    rows[9][1] = -2.0f;
    rows[19][1] = -1.0f;
    rows[29][1] = -3.0f;
    const std::vector<Detection> peaks = {{-2, 9, 10}, {-1, 19, 20}, {-3, 29, 30}};
    EXPECT_EQ(findDetections(rows, {1}, false, 0, -10.0f), peaks);
    EXPECT_EQ(findDetections(rows, {1}, true, 0, -10.0f), peaks);  // none overlaps another
    EXPECT_EQ(findDetections(rows, {1}, true, 0, -2.5f), (std::vector<Detection>{{-2, 9, 10}, {-1, 19, 20}}));
    EXPECT_EQ(mergeOverlapping({{-1, 8, 20}, {-2, 0, 10}, {-3, 25, 30}}),
              (std::vector<Detection>{{-1, 8, 20}, {-3, 25, 30}}));
    EXPECT_EQ(mergeOverlapping({{-1, 0, 10}, {-1, 10, 12}}), (std::vector<Detection>{{-1, 0, 12}}));
}

TEST(CtcDPAlgorithmTest, WindowsTooShortForTheTermScoreMinusInfinity) {
    const auto rows = lattice(10, 4, {{3, 2}});
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(scoreWindow(rows, {1, 2, 3}, -4, 2, 0), (Detection{minusInfinity, 0, 0}));
    EXPECT_EQ(scoreWindow(rows, {2}, 12, 20, 0), (Detection{minusInfinity, 12, 12}));
    EXPECT_EQ(scoreWindow(rows, {}, 0, 10, 0), (Detection{minusInfinity, 0, 0}));
    EXPECT_EQ(scoreWindow(rows, {2}, 2, 6, 0), (Detection{0.0f, 3, 4}));
}

TEST(CtcDPAlgorithmTest, ABlankIdOutsideTheRowsMakesBlankFramesFree) {
    Matrix rows(5, std::vector<float>{-5.0f, -0.5f});
    // Blank column 2 does not exist: only the token frame costs.
    EXPECT_EQ(findDetections(rows, {1}, true, 2, -1.0f).front().score, -0.5f);
}

TEST(CtcKeywordSpotterTest, TheThresholdDropsOneForEachTokenPastTheThird) {
    EXPECT_EQ(CtcKeywordSpotter::threshold(-10.0f, 5), -12.0f);
    EXPECT_EQ(CtcKeywordSpotter::threshold(-10.0f, 3), -10.0f);
    EXPECT_EQ(CtcKeywordSpotter::threshold(std::nullopt, 9), -15.0f);
}

TEST(CtcKeywordSpotterTest, LogSoftmaxNormalizesEachRowThenBiasesTheBlank) {
    const auto rows = CtcKeywordSpotter::applyLogSoftmax({{2.0f, 2.0f, 2.0f, 2.0f}, {}, {0.0f, 4.0f}}, 0, 2.0f, 0.5f);
    for (std::size_t v = 0; v < 4; ++v) EXPECT_NEAR(rows[0][v], std::log(0.25f) - (v == 0 ? 0.5f : 0.0f), 1e-6) << v;
    EXPECT_TRUE(rows[1].empty());
    EXPECT_NEAR(rows[2][1], 2.0f - (2.0f + std::log(1.0f + std::exp(-2.0f))), 1e-6);
}

}  // namespace
}  // namespace velomir
