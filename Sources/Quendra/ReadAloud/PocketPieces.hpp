#pragma once
// The natural voice's pieces: a prepared text cut into sentences and each sentence into pieces
// whose weight (units the voice's cache holds: 3 for a number or a symbol, 1 for a letter, a
// blank or plain punctuation, per character) stays within a limit; clauses are cut at their
// marks, heavy clauses at blanks, long words between characters, and short parts are packed
// back together. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace quendra::PocketRead {

// The limit the speaker's reads cut with.
inline constexpr int readingWeight = 180;

int weight(std::string_view text);
// The pieces of a whole text, in order, none empty.
std::vector<std::string> pieces(std::string_view text, int maxWeight);
// The pieces of one sentence.
std::vector<std::string> cut(std::string_view sentence, int maxWeight);
// A built-in text of 1,300 characters or more: a chat header, a stamp with its zone and a
// mention, prose with a run-on sentence of 600 characters or more full of commas, then six
// short sentences in turn.
std::string sampleText();

}  // namespace quendra::PocketRead
