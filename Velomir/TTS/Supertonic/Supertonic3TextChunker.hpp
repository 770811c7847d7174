#pragma once
// Cuts a Supertonic-3 request's text into chunks of at most a limit of characters (grapheme
// clusters), preferring the largest natural unit that fits: paragraphs (never merged), then
// sentences (a period after one of 21 abbreviations such as "Dr." ends none), then the parts
// between commas (joined again with ", "), then words. A single word longer than the limit is a
// chunk of its own. Every chunk is trimmed and non-empty.
#include <string>
#include <string_view>
#include <vector>

namespace velomir::Supertonic3TextChunker {

std::vector<std::string> chunkText(std::string_view text, int maxLength);

// At every blank line (a match of \n\s*\n); the pieces as they stand, empty ones included.
std::vector<std::string> splitParagraphs(std::string_view text);
// After each ., ! or ? followed by whitespace, unless an abbreviation ends the sentence there;
// each sentence keeps its mark and the whitespace after it.
std::vector<std::string> splitSentences(std::string_view text);

// Append the chunks of one over-long unit to `chunks`.
void chunkBySentences(std::string_view text, int maxLength, std::vector<std::string>& chunks);
void chunkByCommas(std::string_view text, int maxLength, std::vector<std::string>& chunks);
void chunkByWords(std::string_view text, int maxLength, std::vector<std::string>& chunks);

}  // namespace velomir::Supertonic3TextChunker
