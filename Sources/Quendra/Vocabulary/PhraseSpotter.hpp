#pragma once
// Finding a spoken phrase (the wake phrase above all, also the send, read and command phrases)
// among the first words of a short transcript, however the recognizer shaped it: words run
// together ("PowerSend"), split ("hey quen ny"), a letter off ("Powe") or the command word heard
// as one of its wake sound-alikes ("Powell"). Pure functions of their arguments, the command word
// in force and the fixed sound-alike tables; any thread may call them.
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <cstddef>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

// One place where the phrase was heard.
struct PhraseMatch {
    std::string rest;              // the text after the phrase, leading separators dropped
    bool sameFirstLetter = false;  // a close match that begins with the phrase's first letter
    bool wholeText = false;        // the phrase's words are all the words of the text
    bool operator==(const PhraseMatch&) const = default;
};

// `within` for a phrase that may begin at any word.
inline constexpr size_t kAnyStartWord = std::numeric_limits<size_t>::max();

// The text's lower-cased words; those joined by single blanks; those joined with nothing.
std::vector<std::string> phraseWords(std::string_view text);
std::string joinedWords(std::string_view text);
std::string phraseLetters(std::string_view text);

// Each known command word (lower case) with the words heard for it in the wake phrase, and with
// those heard for it when it is the whole text. Built once.
using SoundAlikeTable = std::map<std::string, std::set<std::string>>;
const SoundAlikeTable& wakeSoundAlikeTable();
const SoundAlikeTable& loneWakeSoundAlikeTable();

// The windows of n-1, n and n+1 words (n = the phrase's word count) at each of the first
// `within` words that spell the phrase's letters closely (similarity 0.75 or more) or, for a
// one-word window, are a wake sound-alike of it; by start, then by length.
std::vector<PhraseMatch> matchPhraseWindows(std::string_view text, const std::vector<PhraseMatcher::Word>& words,
                                            const std::vector<std::string>& phrase, size_t within);

// Every place among the first `within` words where the phrase was heard. With a command word
// other than "power", a wake phrase of a greeting and the command word is also heard as the bare
// command word, and a leading greeting does not use up a start word of the bare command word.
std::vector<PhraseMatch> spotPhrase(std::string_view text, std::string_view phrase, size_t within);

}  // namespace quendra
