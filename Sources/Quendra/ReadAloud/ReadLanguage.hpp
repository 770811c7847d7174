#pragma once
// The sentences of a text and the language it is written in, for choosing the reading voice and
// for cutting a read into pieces. Pure apart from the user's preferred languages the caller hands
// in; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {
class LanguagePreferences;
}

namespace quendra::ReadAloud {

// The text's sentences (Unicode sentence boundaries), each trimmed of white space and line breaks,
// empty ones dropped; when none is left, a list holding the whole text unchanged.
std::vector<std::string> sentences(std::string_view text);

// The language part ("de" of "de-AT") of the user's first preferred language; when there is none,
// the first two characters of the system voice's current language ("en" of "en-US").
std::string preferredLanguageCode(const foundation::LanguagePreferences& preferences,
                                  std::string_view systemVoiceLanguage);

// The language recognizer's best guess when it is at least 0.9 sure, else nothing.
std::optional<std::string> dominantLanguage(std::string_view text);

// The language to read `text` in: a confident guess from its lower-case words (names, sentence
// starts and capitalised nouns left out) when they hold 30 letters or more; else a confident guess
// of the whole text backed by at least two of that language's common words (German, French,
// Spanish); else `preferred`.
std::string language(std::string_view text, std::string_view preferred);

}  // namespace quendra::ReadAloud
