#pragma once
// The punctuation clean-up both Chatterbox engines put a text through before tokenizing it,
// with each engine's own replacement table and sentence enders: an empty text becomes the
// engines' fixed sentence; otherwise a lower-case first letter is capitalized, white space
// (line breaks included) collapsed to single blanks with both ends trimmed, the replacements
// applied in order, trailing blanks removed and a period appended unless the text ends in a
// sentence ender. A text that cleans to nothing becomes `emptyResult`. Never fails.
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace velomir {

struct ChatterboxPunctuationRules {
    std::span<const std::pair<std::string_view, std::string_view>> replacements;  // find, replace with
    std::span<const std::string_view> sentenceEnders;
    std::string_view emptyResult;
};

inline constexpr std::string_view chatterboxEmptyTextSentence = "You need to add some text for me to talk.";

std::string cleanChatterboxPunctuation(std::string_view text, const ChatterboxPunctuationRules& rules);

// Every occurrence of `find` (not empty) replaced, left to right.
std::string replacingAllOccurrences(std::string text, std::string_view find, std::string_view replacement);

}  // namespace velomir
