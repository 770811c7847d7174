#pragma once
// Whether a short transcript begins with a phrase (the wake phrase above all), how surely, and
// what follows it; the send phrase said on its own after the wake phrase; the later sentence
// that begins with a phrase. Built on spotPhrase; pure, any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

enum class PhraseStart { clear, loose, none };

// `clear`: a close match with the phrase's first letter begins at the first or second word;
// `loose`: the whole text is a sound-alike or a close match with another first letter; `none`
// also when the text begins with one of `others` (the finish, send, read, cancel phrases).
PhraseStart startsWithPhrase(std::string_view text, std::string_view phrase, const std::vector<std::string>& others);

// A loose start, or a clear one whose close match begins at the first word.
bool opensWithPhrase(std::string_view text, std::string_view phrase, const std::vector<std::string>& others);

// The text is nothing but the wake phrase followed by the phrase ("PowerSend.", "Power sent.").
bool saidOnItsOwn(std::string_view text, std::string_view phrase, std::string_view wakePhrase);

// The text from the start of a later sentence that begins with the phrase (the last such break
// first), or only after the first word with `firstBreakOnly`; a break is a gap holding ".", "?"
// or "!".
std::optional<std::string> sentenceWithPhrase(std::string_view text, std::string_view phrase, bool firstBreakOnly);

// The text after the phrase at the first word, or after it at the start of the second sentence.
std::optional<std::string> textAfterWakePhrase(std::string_view text, std::string_view phrase);

// The first word is one of the phrase's wake sound-alikes ("powell" for "power").
bool startsWithWakeSoundAlike(std::string_view text, std::string_view phrase);

}  // namespace quendra
