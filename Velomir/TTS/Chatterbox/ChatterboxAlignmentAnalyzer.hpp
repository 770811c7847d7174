#pragma once
// The multilingual engine's attention watchdog. Before every draw it takes the step's guided
// logits and the newest text-attention rows, tracks which text column the model reads, and
// steers the stop token: suppressed while the reading position is short of the text's end,
// forced after a long tail on the last columns, a relapse into earlier text or a repeated token.
// Owned and stepped by one request.
#include <optional>
#include <vector>

namespace velomir {

struct ChatterboxAlignmentAnalyzer {
    ChatterboxAlignmentAnalyzer(int textStart, int textEnd, int eosIndex);

    // `rows` are attention rows over the key positions filled so far (each at least textStart
    // long, at least one per step); `lastToken` the newest history token.
    void step(std::vector<float>& logits, const std::vector<std::vector<float>>& rows, std::optional<int> lastToken);

    int textStart;
    int textEnd;
    int eosIndex;
    std::vector<std::vector<float>> alignment;  // every row cut to the text columns and masked
    int currFramePos = 0;
    int textPosition = 0;
    bool started = false;
    bool complete = false;
    std::optional<int> completedAt;
    std::vector<int> generatedTokens;  // the last eight
};

}  // namespace velomir
