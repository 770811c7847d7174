/*
 * Runs reconcileWordSeam over tables of small seams and compares both counts with the expected
 * pair. Rows are written as pieces with frames; side turns them into the parallel lists the
 * function takes, and one id map per row gives equal pieces equal ids on all sides. A second table
 * breaks the preconditions one at a time and expects nothing to be dropped.
 */
#include "Velomir/ASR/Parakeet/WordSeam.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace velomir {
namespace {

struct TimedPiece {
    std::string piece;
    int frame;
};
using TimedPieces = std::vector<TimedPiece>;

// Token lists with one id per distinct piece, as a vocabulary gives them.
struct SeamSide {
    // The three lists run in parallel: index i is the same token in each.
    std::vector<int> tokens, frames;
    std::vector<std::string> pieces;
};

// The map is shared by reference between calls. With a separate map for each side, equal pieces
// could get different ids and the matching by id would mean nothing.
SeamSide side(const TimedPieces& timedPieces, std::map<std::string, int>& ids) {
    SeamSide out;
    for (const auto& [piece, frame] : timedPieces) {
        // A known piece keeps its id, and a new one gets the map's size before insertion, so ids
        // run 0, 1, 2 in order of first appearance.
        auto [it, added] = ids.try_emplace(piece, static_cast<int>(ids.size()));
        out.tokens.push_back(it->second);
        out.frames.push_back(frame);
        out.pieces.push_back(piece);
    }
    return out;
}

// The rows' frames are chosen around these limits. In the last row "can" at 24 is within slack of
// the last word (20 + 5) but 14 frames from its first place at 10, so tolerance alone keeps it.
constexpr int slack = 5, tolerance = 10;

TEST(WordSeamTest, RemovesExactlyTheRepeatedWords) {
    struct Row {
        std::string name;
        TimedPieces previous;
        // Set by hand, so it must be changed along with the pieces of previous. The last word may
        // span several pieces, as in the apostrophe row, where it covers indexes 1 to 3.
        std::size_t lastWordStart;
        TimedPieces current, suppressed;
        WordSeamDrops expected;
    };
    // The first four rows separate the grounds for replacing a last word. "recogn" is a prefix of
    // "recognition", so it goes with or without a stray tail. "recon" is not, so it goes only
    // while the window starts on a word; with "n" at 20 in front, that ground is gone, and 20 is
    // not before the last word's frame 20 either.
    const Row rows[] = {
        {"a last word cut by the previous window is replaced by the whole word",
         {{"▁the", 10}, {"▁recogn", 20}}, 1,
         {{"▁recognition", 19}, {"▁works", 30}}, {}, {1, 0}},
        {"a window starting on a word replaces a misheard cut last word",
         {{"▁the", 10}, {"▁recon", 20}}, 1,
         {{"▁recognition", 21}, {"▁works", 30}}, {}, {1, 0}},
        {"after a stray tail only a word that continues the last word replaces it",
         {{"▁the", 10}, {"▁recogn", 20}}, 1,
         {{"n", 20}, {"▁recognition", 21}, {"▁works", 30}}, {}, {1, 1}},
        {"a stray tail and another word keep the previous last word",
         {{"▁the", 10}, {"▁recon", 20}}, 1,
         {{"n", 20}, {"▁recognition", 21}, {"▁works", 30}}, {}, {0, 1}},
        {"the window's copy of the last word goes",
         {{"▁i", 3}, {"▁think", 8}}, 1,
         {{"▁think", 9}, {"▁so", 14}}, {}, {0, 1}},
        {"an earlier word and the last word are both repeated",
         {{"▁we", 0}, {"▁can", 10}, {"▁go", 20}}, 2,
         {{"▁can", 11}, {"▁go", 19}, {"▁now", 30}}, {}, {0, 2}},
        {"case and trailing punctuation do not hide a repeat",
         {{"▁i", 3}, {"▁think", 8}}, 1,
         {{"▁Think", 9}, {",", 10}, {"▁so", 14}}, {}, {0, 1}},
        {"the previous sentence mark after the repeated word goes with it",
         {{"▁hello", 2}, {"▁world", 8}, {".", 9}}, 1,
         {{"▁world", 9}, {".", 15}, {"▁next", 20}}, {}, {0, 2}},
        {"the tail of a word cut by the window start goes with the repeat",
         {{"▁we", 0}, {"▁can", 10}, {"▁go", 20}}, 2,
         {{"n", 11}, {"▁go", 19}, {"▁now", 30}}, {}, {0, 2}},
        {"a repeat spelled with other pieces goes by its key",
         {{"▁i", 3}, {"▁think", 8}}, 1,
         {{"▁th", 9}, {"ink", 10}, {"▁so", 14}}, {}, {0, 2}},
        {"not when the decoder already heard the last word before its boundary",
         {{"▁i", 3}, {"▁think", 8}}, 1,
         {{"▁th", 9}, {"ink", 10}, {"▁so", 14}}, {{"▁think", 7}}, {0, 0}},
        {"tokens identical to kept ones near their frames go by id",
         {{"▁ok", 0}, {"▁yes", 8}, {"!", 9}}, 1,
         {{"▁yes", 9}, {"!", 10}, {"▁sure", 20}}, {{"▁yes", 3}}, {0, 2}},
        {"the same word said again later is kept",
         {{"▁i", 3}, {"▁think", 8}}, 1,
         {{"▁think", 30}, {"▁so", 35}}, {}, {0, 0}},
        {"a word that only looks like the last word is kept",
         {{"▁i", 3}, {"▁think", 8}}, 1,
         {{"▁thing", 9}, {"▁so", 12}}, {}, {0, 0}},
        {"an apostrophe makes another word",
         {{"▁we", 0}, {"▁don", 5}, {"’", 6}, {"t", 7}}, 1,
         {{"▁dont", 6}, {"▁go", 9}}, {}, {0, 0}},
        {"an earlier word heard far from its first place is kept",
         {{"▁we", 0}, {"▁can", 10}, {"▁go", 20}}, 2,
         {{"▁can", 24}, {"▁go", 25}}, {}, {0, 0}},
    };
    for (const auto& row : rows) {
        std::map<std::string, int> ids;
        const auto previous = side(row.previous, ids);
        const auto current = side(row.current, ids);
        const auto suppressed = side(row.suppressed, ids);
        // Streaming the row's name shows which case failed, and the loop goes on to the remaining
        // rows.
        EXPECT_EQ(reconcileWordSeam(previous.tokens, previous.frames, row.lastWordStart,
                                    current.tokens, current.frames, current.pieces,
                                    previous.pieces, suppressed.pieces, suppressed.frames, slack,
                                    tolerance),
                  row.expected)
            << row.name;
    }
}

// With lastWordStart 1 and complete lists these inputs would give {0, 1}, since "think" at 9
// copies "think" at 8. A zero result for a broken row is therefore not just a seam without
// repeats.
TEST(WordSeamTest, InconsistentInputsDropNothing) {
    std::map<std::string, int> ids;
    const auto previous = side({{"▁i", 3}, {"▁think", 8}}, ids);
    const auto current = side({{"▁think", 9}, {"▁so", 14}}, ids);
    const std::vector<int> shortFrames = {9};
    const std::vector<std::string> none;
    const std::vector<int> noFrames;
    struct Row {
        std::string name;
        std::size_t lastWordStart;
        // These are views, so the vectors they point into are declared before the rows and must
        // outlive them.
        std::span<const int> previousFrames, currentFrames;
        std::span<const int> currentTokens;
    };
    const Row rows[] = {
        {"last word at the first piece", 0, previous.frames, current.frames, current.tokens},
        {"last word past the end", 2, previous.frames, current.frames, current.tokens},
        {"previous frames missing", 1, noFrames, current.frames, current.tokens},
        {"current frames short", 1, previous.frames, shortFrames, current.tokens},
        {"empty window", 1, previous.frames, noFrames, {}},
    };
    for (const auto& row : rows) {
        // The empty window gets empty pieces as well. Its lists then agree in length, and the row
        // tests emptiness, not a mismatch.
        const std::span<const std::string> currentPieces =
            row.currentTokens.empty() ? std::span<const std::string>(none) : current.pieces;
        EXPECT_EQ(reconcileWordSeam(previous.tokens, row.previousFrames, row.lastWordStart,
                                    row.currentTokens, row.currentFrames, currentPieces,
                                    previous.pieces, none, noFrames, slack, tolerance),
                  WordSeamDrops{})
            << row.name;
    }
}

}  // namespace
}  // namespace velomir
