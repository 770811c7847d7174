#pragma once
// When a dictation wants the language model after the rule pass, and what to send it. The model
// is slow and every rewrite is a risk to the facts, so it is asked only for what rules cannot do:
// a spoken self-correction, a spoken list request, ordinals or numbered items, a restarted phrase,
// and at the smart level a long dictation or one shaped like a list or a letter. A text whose only
// reason is a self-correction sends just the sentences around each correction (windows).
//
// The cleanup level reaches these functions as `atSmartLevel`: only the smart level differs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/NaturalLanguage/Regex.hpp"

namespace foundation { class UserDefaults; }

namespace quendra {

using TextRange = naturallanguage::TextRange;  // byte offsets into the text

// The reason to ask the model, as a short text for the log ("\"no wait\"", "restart",
// "long dictation"), or nothing.
std::optional<std::string> aiReason(std::string_view rulesText, bool atSmartLevel,
                                    bool countSelfCorrections);
// The self-correction cues that ask for the model, in the order they are tried ("no wait",
// "scratch that", ...); lower case.
std::vector<std::string_view> correctionCues();
// Where the speaker began a phrase, stopped and said it again: a word triple of `words` that
// comes back 3 to 6 words later, as the index of its first saying and of its return. The words
// between the end of the first saying and the return were abandoned.
struct Restart {
    size_t first, again;
};
std::vector<Restart> restarts(const std::vector<std::string>& words);
// The list-or-letter shape test, on a lower-cased text and its letter words.
bool looksLikeList(std::string_view lowered, const std::vector<std::string>& words);
// Whether the dictation asks for list or paragraph formatting (the longer model instructions).
bool wantsFormatting(std::string_view text);
// The sentences of a text; the white space after a sentence mark belongs to none.
std::vector<TextRange> sentenceRanges(std::string_view text);
// The stretches around self-corrections to send instead of the whole text, in text order, never
// touching; nothing when the whole text should go.
std::optional<std::vector<TextRange>> editWindows(std::string_view rulesText, bool atSmartLevel);
// "sent <n> of <m> words in <k> window(s)".
std::string windowNote(std::string_view text, const std::vector<TextRange>& windows);

// The seconds to wait for the model: the override when set, else the user default
// "formatterTimeLimit", else 3.5. A value of 0 or less means no limit.
double timeLimit();
double timeLimit(const foundation::UserDefaults& defaults);

// Process-wide switches of the self-tests and benchmarks.
void setTimeLimitOverride(std::optional<double> seconds);
void setEditWindowsDisabled(bool disabled);

// Maximal runs of letters and the straight apostrophe, as written.
std::vector<std::string> letterWords(std::string_view text);

}  // namespace quendra
