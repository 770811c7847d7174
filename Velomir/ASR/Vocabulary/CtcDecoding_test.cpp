#include "Velomir/ASR/Vocabulary/CtcDecoding.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

// Frames whose best id is the given one (0 elsewhere at -5, the best at -0.1).
CtcFrameMatrix bestIds(const std::vector<int>& ids, std::size_t columns) {
    CtcFrameMatrix rows;
    for (int id : ids) {
        std::vector<float> row(columns, -5.0f);
        row[std::size_t(id)] = -0.1f;
        rows.push_back(row);
    }
    return rows;
}

const TokenVocabulary kPieces = {{0, "\u2581hel"}, {1, "lo"}, {2, "\u2581world"}, {3, "a"}};

TEST(CtcDecodingTest, GreedyCollapsesRepeatsThatNoBlankParts) {
    // a, a, blank, a, b, b: the blank lets the second a through.
    EXPECT_EQ(ctcGreedyDecode(bestIds({3, 3, 4, 3, 1, 1}, 5), kPieces, 4), "aalo");
    EXPECT_EQ(ctcTokensToText({0, 1, 2, 9}, kPieces), "hello world");
    EXPECT_EQ(ctcGreedyDecode(CtcFrameMatrix{}, kPieces, 4), "");
}

TEST(CtcDecodingTest, TheBeamSearchFollowsTheFramesWithoutAModel) {
    const auto rows = bestIds({0, 4, 1, 4, 2, 2}, 5);
    CtcBeamSearchOptions options;
    options.blankId = 4;
    EXPECT_EQ(ctcBeamSearch(rows, kPieces, options), "hello world");
    options.tokenCandidates = 0;
    EXPECT_EQ(ctcBeamSearch(rows, kPieces, options), "");
    EXPECT_EQ(CtcBeam::logAddExp(-INFINITY, -2.0f), -2.0f);
    EXPECT_NEAR(CtcBeam::logAddExp(std::log(0.25f), std::log(0.5f)), std::log(0.75f), 1e-6);
}

TEST(CtcDecodingTest, AWordModelCanOutweighTheAcoustics) {
    // Frame 0 hears "▁hel" a little better than "▁world"; the model knows only "world".
    CtcFrameMatrix rows = {{-0.9f, -5.0f, -1.0f, -5.0f, -5.0f}};
    CtcBeamSearchOptions options;
    options.blankId = 4;
    EXPECT_EQ(ctcBeamSearch(rows, kPieces, options), "hel");
    ARPALanguageModel model;
    model.unigrams["world"] = {-0.5f, 0.0f};
    options.languageModel = &model;
    EXPECT_EQ(ctcBeamSearch(rows, kPieces, options), "world");  // "hel" costs -23.026 × 0.5
    options.lmWeight = 0.0f;
    EXPECT_EQ(ctcBeamSearch(rows, kPieces, options), "hel");
}

}  // namespace
}  // namespace velomir
