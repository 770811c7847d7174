/*
 * Edits one step's logits from where the model is reading in the text. Each step cuts the new rows
 * to the text columns, appends them to `alignment`, takes a position from the newest row, updates
 * completion and then checks for a bad ending or a repeated token. All of that state carries over,
 * so the steps of one generation must arrive in order on one instance.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxAlignmentAnalyzer.hpp"

#include <algorithm>
#include <array>

namespace velomir {

namespace {

constexpr float suppressed = -32768.0f;
constexpr float forced = 32768.0f;

// The largest value, at least 0, of rows [firstRow, rows) in columns [firstColumn, lastColumn).
float largestIn(const std::vector<std::vector<float>>& rows, std::size_t firstRow, std::size_t firstColumn,
                std::size_t lastColumn) {
    float largest = 0.0f;
    for (std::size_t r = firstRow; r < rows.size(); ++r)
        for (std::size_t c = firstColumn; c < lastColumn && c < rows[r].size(); ++c)
            largest = std::max(largest, rows[r][c]);
    return largest;
}

}  // namespace

ChatterboxAlignmentAnalyzer::ChatterboxAlignmentAnalyzer(int textStart, int textEnd, int eosIndex)
    : textStart(textStart), textEnd(textEnd), eosIndex(eosIndex) {}

void ChatterboxAlignmentAnalyzer::step(std::vector<float>& logits, const std::vector<std::vector<float>>& rows,
                                       std::optional<int> lastToken) {
    const int textColumns = textEnd - textStart;
    const auto columns = static_cast<std::size_t>(std::max(textColumns, 0));
    for (const auto& row : rows) {
        std::vector<float> cut(columns, 0.0f);
        // A row shorter than textEnd leaves its remaining columns at zero.
        const std::size_t end = std::min(row.size(), static_cast<std::size_t>(std::max(textEnd, 0)));
        for (std::size_t j = static_cast<std::size_t>(textStart); j < end; ++j)
            cut[j - static_cast<std::size_t>(textStart)] = row[j];
        // Step n, counted from 0, keeps columns 0 to n only, so the position can't run ahead of
        // the number of steps taken.
        for (int j = currFramePos + 1; j < textColumns; ++j) cut[static_cast<std::size_t>(j)] = 0.0f;
        alignment.push_back(std::move(cut));
    }
    const std::size_t rowCount = alignment.size();

    int position = 0;
    if (!rows.empty()) {
        const auto& newest = alignment.back();
        // max_element returns the first of equal values, so a row masked to all zeros reads as
        // position 0.
        if (!newest.empty())
            position = static_cast<int>(std::max_element(newest.begin(), newest.end()) - newest.begin());
    }
    // From 2, a peak at 8 is accepted and one at 9 leaves textPosition at 2. `position` keeps the
    // raw value for the suppression test below.
    if (const int jump = position - textPosition; jump >= -3 && jump <= 6) textPosition = position;

    if (!started) {
        const float late =
            largestIn(alignment, rowCount >= 2 ? rowCount - 2 : 0, columns >= 2 ? columns - 2 : 0, columns);
        const float early = largestIn(alignment, 0, 0, std::min<std::size_t>(4, columns));
        started = late <= 0.1f && early >= 0.5f;
    }
    // Latches: later steps back don't undo it. Ten columns complete at 7; three or fewer complete
    // on the first step.
    if (!complete) complete = textPosition >= textColumns - 3;

    bool badEnding = false;
    if (complete) {
        // The current rows are already counted, so the sums below begin with the next step's rows.
        if (!completedAt) completedAt = static_cast<int>(rowCount);
        std::array<float, 3> tailSums{};
        float relapse = 0.0f;
        const std::size_t tailStart = columns >= 3 ? columns - 3 : 0;
        for (std::size_t r = static_cast<std::size_t>(*completedAt); r < rowCount; ++r) {
            // Summed afresh per column on each step; five rows of 1.0 in the same column reach the
            // limit.
            for (std::size_t c = tailStart; c < columns; ++c) tailSums[c - tailStart] += alignment[r][c];
            if (textColumns > 5) {
                float largest = 0.0f;
                // The guard above keeps this unsigned subtraction from wrapping. With ten columns
                // it looks at 0 to 4, and six rows peaking there at 1.0 exceed 5.0.
                for (std::size_t c = 0; c < columns - 5; ++c) largest = std::max(largest, alignment[r][c]);
                relapse += largest;
            }
        }
        badEnding = *std::max_element(tailSums.begin(), tailSums.end()) >= 5.0f || relapse > 5.0f;
    }

    if (lastToken) {
        generatedTokens.push_back(*lastToken);
        if (generatedTokens.size() > 8) generatedTokens.erase(generatedTokens.begin());
    }
    const std::size_t kept = generatedTokens.size();
    // Needs a third token in the history, so an equal pair at the very start doesn't count.
    const bool repetition = kept >= 3 && generatedTokens[kept - 1] == generatedTokens[kept - 2];

    const bool eosInRange = eosIndex >= 0 && static_cast<std::size_t>(eosIndex) < logits.size();
    if (textColumns > 5 && position < textColumns - 3 && eosInRange)
        logits[static_cast<std::size_t>(eosIndex)] = suppressed;
    if (badEnding || repetition) {
        // Comes after the suppression, so a forced stop overrides it.
        std::fill(logits.begin(), logits.end(), suppressed);
        if (eosInRange) logits[static_cast<std::size_t>(eosIndex)] = forced;
    }
    ++currFramePos;
}

}  // namespace velomir
