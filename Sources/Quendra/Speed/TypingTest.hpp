#pragma once
// The one-minute typing test's scoring: the typed text against a fixed sample, word by word
// (Japanese: character by character), by the cheapest alignment, so a wrong, skipped or extra
// item costs only itself; its speed, countdown and status line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::TypingTest {

// The sample texts (English: 111 words).
const std::string& englishSample();
const std::string& japaneseSample();
// The English sample's words, lower-cased and trimmed of punctuation and symbols at both ends.
const std::vector<std::string>& sampleWords();

struct Score {
    int64_t correct = 0;
    int64_t typos = 0;
    bool operator==(const Score&) const = default;
};

// Typed items against sample items: only the first 4 × max(|sample|, 1) typed items are judged.
Score compare(const std::vector<std::string>& typed, const std::vector<std::string>& sample);
// The typed text scored: English words (the last left out while it may still be being typed),
// or Japanese characters with the blanks taken out.
Score tally(std::string_view typed, bool japanese);
// Correct items per minute, rounded; 0 under 1 s.
int64_t speed(std::string_view typed, bool japanese, double elapsed);
// "0:24 left": the whole seconds left of the minute, rounded up, never below 0.
std::string timeLeftText(double elapsed);
// "4 words · 48 wpm · 0 typos · 0:55 left": the count, the speed from 5 s on, the typos, then
// "Done" or the countdown. A finished test judges its last word too.
std::string statusLine(std::string_view typed, bool japanese, bool finished, double elapsed);

}  // namespace quendra::TypingTest
