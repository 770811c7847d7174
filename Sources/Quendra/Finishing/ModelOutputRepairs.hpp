#pragma once
// The repairs and guards between a language model's answer and the paste. Each takes the answer
// with the rules text it was given and decides whether the answer is used, repaired, or replaced
// by the rules text. None calls the model.
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

// True for the terminal apps (compared without case), where answers are flattened to one line.
bool isTerminal(std::string_view app);
// The answer trimmed, without a label the model echoed from its prompt ("Terminal.", "App: Notes",
// "Dictation:"), unless the speaker began with that word.
std::string stripEchoedLabel(std::string_view answer, std::string_view label, std::string_view rules);
// The tidied answer, or the rules text when the answer added or dropped too many words or lost a
// negation: tidyColons, then wordCheckRefusal.
std::string fixColons(std::string_view rules, std::string_view answer);
// The answer with blanks before line ends and runs of blank lines gone, a colon that ends a line
// before prose turned into a full stop, and trimmed of white space and quotation marks.
std::string tidyColons(std::string_view answer);
// Why a tidied answer is refused against its rules text, or nothing when its words pass:
// "refused: empty answer", "refused: 3 words added", "refused: 5 words dropped",
// "refused: 1 content word dropped" (DroppedContent.hpp) or "refused: a negation dropped".
std::optional<std::string> wordCheckRefusal(std::string_view rules, std::string_view tidied);
// The answer without what a model writes around it: lead-ins at its start (a paragraph, or a
// first line, ending in a colon, or a short exclamation: "I would suggest rephrasing it to:",
// "Sure!") and comments at its end (a paragraph opening with "This", "I", "Note", "Let me
// know"... or in brackets: "This version is more formal..."), each only when fewer than half of
// its words of four or more letters or digits are in `source`. At least one paragraph stays.
std::string stripCommentary(std::string_view answer, std::string_view source);
// The number of negation words ("not", "never", any "n't" word...).
int containsNegation(std::string_view text);
// Whether the answer's line breaks stay: list lines, a letter, or a long dictation.
bool keepsLineBreaks(std::string_view answer, std::string_view rules);
// The answer, or throws FactGuard::Changed when it changed the facts of the rules text. With
// QUENDRA_FACT_DEBUG in the environment a trip is also written to standard error: the detail and
// both texts when `logDictatedText` (the user's choice to log dictated text) is on, otherwise only
// the kinds of facts that changed, so no dictated words reach the terminal unasked.
std::string checkFacts(std::string_view answer, std::string_view rules, bool logDictatedText);
// The text on one line: list items joined into the sentence before them, a greeting line joined
// to the next.
std::string flattenForTerminal(std::string_view text);
// The text with its first character lowered, unless the first word is "I" (or a contraction of
// it) or an acronym.
std::string lowercaseStart(std::string_view text);
// A window's answer fitted into the place of the window's rules text `source`: one line, with the
// source's opening capital and closing sentence mark.
std::string fitWindow(std::string_view answer, std::string_view source);

}  // namespace quendra
