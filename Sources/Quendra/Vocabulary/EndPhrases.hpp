#pragma once
// Finish, send and read phrases said at the very end of a dictation, also when misheard
// ("Power sand.", "PowerDone.", "tower stand"): an exact match that knows the usual mishearings,
// a fuzzy match by edit distance, a near-miss test for a garbled attempt, and the guard that
// tells when the fuzzy match may be used beside another phrase. The command word in force is
// read afresh on every call; nothing is cached, so any thread may call these.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendra {

struct EndPhraseMatch {
    std::string
        before;  // the text before the phrase, trimmed of blanks, commas, dashes, line feeds
    std::string phrase;  // the phrase as the caller passed it
    bool operator==(const EndPhraseMatch&) const = default;
};

// The heard variants of the later words of a command phrase ("send": "sand", "sent", ...).
const std::vector<std::pair<std::string, std::vector<std::string>>>& endPhraseWordVariants();

// The pattern fragment for word `word` (lower-cased) at `index` of a phrase: the word, and in a
// command phrase its sound-alikes, each form's words joined by `joiner`. `strict` refuses the
// looser forms of "done" used with command words other than "power".
std::string endPhraseWordPattern(size_t index, std::string_view word, bool strict,
                                 bool commandPhrase, std::string_view joiner);

// The longest of `phrases` (by phrase key) that ends the text: after it only non-letters and
// non-digits may follow, and its first word must not continue a word. Its last occurrence wins.
std::optional<EndPhraseMatch> endPhraseMatch(std::string_view text,
                                             const std::vector<std::string>& phrases,
                                             bool strict = false);

// The text before the last words of the text when they are close to the phrase (similarity of
// 0.7 or more over windows of n, n+1 and n-1 words); a window never starts inside "We're".
std::optional<std::string> fuzzyEndPhrase(std::string_view text, std::string_view phrase);

// True when the phrase (two words or more) was begun near the end of the text and then went on
// as something else ("they send us" against "send it").
bool endPhraseNearMiss(std::string_view text, std::string_view phrase);

// Whether the fuzzy match may be used for `phrase` while `other` is in use too: not when both
// share a first word other than the command word and then part ways.
bool fuzzyEndPhraseAllowed(std::string_view other, std::string_view phrase);

}  // namespace quendra
