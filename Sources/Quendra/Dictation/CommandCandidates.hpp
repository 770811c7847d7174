#pragma once
// When a hands-free dictation ended on a voice command, the command is read from the final
// transcript first; the live text, which may have heard it better, is the second candidate.
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

// The text ends with a spoken cancel phrase, or holds the command word followed by "cancel",
// "clear" or "never mind" anywhere as whole words.
bool containsSpokenCancel(std::string_view text);

// The live text as a second command candidate: only for a recording finished with the reason
// "command" that has a live text; nothing when the live text cancels, when nothing with letters
// or digits is left after a wake phrase among its first two words, or when it reads (word for
// word, ignoring case and punctuation) as the final candidate. The text after the wake phrase
// (or the whole live text) is given as heard.
std::optional<std::string> liveCommandAlternative(std::string_view reason, const std::optional<std::string>& liveText,
                                                  const std::optional<std::string>& finalCandidate,
                                                  std::string_view wakePhrase);

}  // namespace quendra
