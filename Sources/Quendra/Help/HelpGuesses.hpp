#pragma once
// The self-tests' aids around the sentence matcher: the guess its distances make, the one
// answer id the keyword patterns give a question, the threshold search, and the phrasings files
// ({"cases": [{"q", "expect", "also"}]}).
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/Help/SentenceMatcher.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::GetHelp {

// Confident on the nearest id within `confident`; else a suggestion of those of the two nearest
// within `suggest`; else nothing.
std::optional<Guess> decideGuess(const std::optional<std::vector<SentenceMatcher::Hit>>& hits, double confident,
                                 double suggest);
// The best (confident, suggest) pair on a 0.01 grid up to 1.5 over scored phrasings; ties keep
// the smaller thresholds.
Thresholds tuneThresholds(const std::vector<ScoredPhrasing>& scored);
std::vector<Phrasing> loadPhrasings(std::string_view bytes);
// The answer the keyword patterns give: a choice's how-to or the choice's id, a how-to entry,
// else the first settings answer whose topic the question is about.
std::optional<std::string> answerID(std::string_view question, std::string_view wakePhrase);

}  // namespace quendra::GetHelp
