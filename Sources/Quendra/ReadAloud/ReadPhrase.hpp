#pragma once
// Whether what was heard is a request to read aloud ("power read", "read it out", "say last
// post" and their misheard forms) rather than dictation: the whole text must be made of read
// phrases and fillers; whether live text asks for the voice to warm up; and the answer when
// reading aloud is off. Pure apart from reading the command word in force.
#include <string>
#include <string_view>
#include <vector>

namespace quendra::ReadAloud {

// The accepted spellings of a phrase: with the command word first, every combination of its
// sound-alikes and those of the later words, each joined with spaces and then run together.
std::vector<std::string> spellings(std::string_view phrase);
// The heard text is the user's read phrase, a built-in one (when `includeBuiltIns`), or several
// of them with fillers, from start to end.
bool isReadPhrase(std::string_view heard, std::string_view readPhrase, bool includeBuiltIns);
// A known mishearing of the default read phrase ("Power weed lost", "power rate"): only while the
// user's read phrase is the command word and "read".
bool isCommandRead(std::string_view heard, std::string_view readPhrase);
// What was said after the wake phrase (among the first two words) is a read request.
bool isReadRequest(std::string_view heard, std::string_view wakePhrase, std::string_view readPhrase);
// Whether a dictation's live text already asks for a read, so the natural voice starts loading:
// never while the read phrase is off or before a word was heard; after the wake word a read
// request, else the read phrase (built-in ones too).
bool asksToWarmVoice(std::string_view heard, bool readPhraseActive, bool startedByWake, std::string_view wakePhrase,
                     std::string_view readPhrase);
// The answer to a read phrase while reading aloud is off: "Power Read is off. Turn it on in
// Settings." with the command word in force.
std::string offMessage();

}  // namespace quendra::ReadAloud
