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
// A built-in text of 1,300 characters or more: a chat header line (a sender, a message number,
// a time with seconds and its zone, "replying to" another message and a handle), short
// sentences with two 12-digit build numbers (one in parentheses), a 624-character run-on
// sentence of commas and one colon with both numbers, a time and two "#" numbers, then six short
// sentences in turn.
std::string sampleText();

}  // namespace quendra::PocketRead
