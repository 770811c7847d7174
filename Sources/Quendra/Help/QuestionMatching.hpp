#pragma once
// Question matching: a typed question is normalized to lower-case words, a pattern fits when
// each of its groups has an alternative that begins a word of the question, the best how-to
// entry is the one with the longest fitting pattern, and a clarifying choice is asked instead
// when it fits at least as well. Pure functions of their arguments and the built-in answers.
#include "Sources/Quendra/Help/HelpAnswers.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::GetHelp {

// Lower case; "-", "_", "/" and every other character but a–z, 0–9, apostrophe and blank
// become blanks; one blank before and after (nothing trimmed).
std::string matchText(std::string_view text);
// Curly single quotes as apostrophes, then matchText, trimmed, one blank before and after.
std::string normalizeQuestion(std::string_view question);
bool groupFits(std::string_view group, std::string_view normalizedQuestion);
// The group count of the longest fitting pattern; nothing when none fits.
std::optional<size_t> matchScore(const Patterns& patterns, std::string_view normalizedQuestion);
std::optional<size_t> matchScore(const std::optional<Patterns>& patterns, std::string_view normalizedQuestion);

// The best built-in entry; a tie goes to the earlier one.
std::optional<HowTo> scoreEntries(std::string_view question);
std::optional<Choice> choice(std::string_view id);

struct MatchedChoice {
    Choice choice;
    std::vector<int> picks;  // option indexes picked from the question's words
};
std::optional<MatchedChoice> matchChoice(std::string_view question);

// The answer text with the user's command word in place of "Power" (never of the feature name
// "Power listening"); the word goes in as literal text.
std::string wakePhraseMention(std::string_view text, const std::optional<std::string>& commandWord);

}  // namespace quendra::GetHelp
