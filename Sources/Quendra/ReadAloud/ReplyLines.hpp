#pragma once
// The small tests the newest-reply picker puts to candidate lines, telling message text from the
// interface around it: short button labels, header lines without a sentence, chips ("Branch:
// main/x"), and the clipping of a long reply to its newest lines. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace quendra::ReadAloud {

inline constexpr size_t kMostReplyCharacters = 1500;

// The non-empty pieces between line breaks (line feed, vertical tab, form feed, carriage return,
// next line, line and paragraph separators).
std::vector<std::string> nonEmptyLines(std::string_view text);
// At least one letter.
bool containsLetter(std::string_view text);
// At most 20 characters and 2 words, no ":" and no final ".", "!" or "?" ("Copy", "Show more").
bool isShortLabel(std::string_view line);
// No sentence end, and few words with letters once "replying to" is left out: at most 10 when
// `loose`, else at most 4 in at most 40 characters.
bool isNotSentence(std::string_view line, bool loose);
// "Label: value" whose one-token value holds a digit, "/", "." or "_", or whose element has a
// class containing "chip" (`classes`: the element's class list).
bool isChipLine(std::string_view line, const std::vector<std::string>& classes);
// The reply's newest lines with a letter, within 1,500 characters (the last one always, however
// long), joined by line feeds.
std::string clippedReplyText(std::string_view text);

}  // namespace quendra::ReadAloud
