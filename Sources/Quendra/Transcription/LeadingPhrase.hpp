#pragma once
// A stray wake word: said on its own just before the dictation key was pressed, it opens the
// recognized text ("Power, can you check the build?") and is taken off again.
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

// The text without the leading `phrase` when the recording was started by the key (not by the
// wake phrase), the silence before the key is known and at most 3 s, and the phrase stands on
// its own (followed by punctuation or the end); its first letter upper-cased. Nothing when
// nothing is to be removed, or when the rest begins with a formatting command.
std::optional<std::string> removeLeadingPhrase(std::string_view text, std::string_view phrase,
                                               bool startedByWake, std::optional<double> silence);

}  // namespace quendra
