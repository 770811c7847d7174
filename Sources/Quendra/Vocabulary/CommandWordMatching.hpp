#pragma once
// How the command word is heard and matched: its known mishearings and the pattern pieces every
// phrase matcher builds on. The word in force is read with Settings/CommandWord.
#include <string>
#include <string_view>
#include <vector>

namespace quendra::CommandWord {

// How the recognizer tends to hear a known command word, all lower case.
struct Variants {
    std::vector<std::string> inPhrase;           // before further words of a phrase; ordered
    std::vector<std::string> beforePunctuation;  // before a spoken formatting command
    std::vector<std::string> everyday;           // ordinary words that need their reader's guard
    std::vector<std::string> wake;               // inside the wake phrase
    std::vector<std::string> loneWake;           // as the wake word heard on its own
    bool operator==(const Variants&) const = default;

    // The row of a known word ("power", "quenny"), else all fields empty.
    static Variants of(std::string_view word);
    // The words the table has a row for, in lookup form.
    static std::vector<std::string> knownWords();
};

// The words that may stand before the command word as a greeting: "hey", "hay", "hi".
const std::vector<std::string>& greetings();

// The word's lookup form followed by its in-phrase sound-alikes, in order.
std::vector<std::string> spellings(std::string_view word);

// A pattern fragment (no anchors, no flags) for the word as it may be heard: its lookup form,
// and with `soundAlikes` its in-phrase sound-alikes, the words of a spelling joined by any run
// of non-letters.
std::string pattern(std::string_view word, bool soundAlikes);

// A fragment for an optional greeting said in front of the word, to be placed right before
// `pattern`; empty for "power", where a greeting never belongs to a command.
std::string greetingPrefixPattern(std::string_view word);

// The lower-cased words with a leading spelling of the lower-cased command word (longest first)
// folded into the one token "power"; a one-word spelling glued to what follows folds its
// prefix. Unchanged for an empty list, for "power" and when no spelling leads.
std::vector<std::string> foldLeadingWord(std::vector<std::string> words, std::string_view word);

// The text without a greeting left alone at its very end ("See you. Hey" gives "See you.");
// unchanged for "power".
std::string dropTrailingGreeting(std::string_view text, std::string_view word);

}  // namespace quendra::CommandWord
