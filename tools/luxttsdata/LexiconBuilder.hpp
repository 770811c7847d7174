#pragma once
// The LuxTTS lexicon from a word list and espeak-ng's readings. Every headword's `mid` is its
// reading inside running speech (before a word such as "cat"; said alone, espeak-ng reads "a"
// as the letter and drops the plural of "CDs"; capitals are read alone). A word that reading
// leaves without a primary stress (the weak forms of the function words: "the", "a", "to",
// "of", "and", "for" and the like) also gets the positions where English says it differently:
// `final` and `pause`, its stressed form said on its own (a clause's end, before a break),
// `unstr`, the weak form itself, and `vowel` and `rvar`, how it sounds before a word that begins
// with a vowel ("the" before "apple") or with "ɹ", when that differs. Every other position stays
// empty.
#include "tools/luxttsdata/LuxTtsSymbols.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace luxttsdata {

struct ReadingSources {
    // The reading of a text inside running speech.
    std::function<std::string(std::string_view text)> running;
    // The stressed readings of words said on their own, one per word, in order.
    std::function<std::vector<std::string>(const std::vector<std::string>& words)> clauseFinal;
};

// The headwords of a word list (one word a line, as the wamerican lists are): the words of
// ASCII letters and apostrophes, case kept, without the possessive "'s" forms (the G2P forms
// those from their stems), then `extra` words the list lacks; each once, in that order.
std::vector<std::string> headwords(std::string_view wordList, const std::vector<std::string>& extra = {});

struct LexiconRow {
    std::string headword, mid, final, unstr, vowel, pause, start, rvar;
};

// Rows for the words that espeak-ng reads (a word it gives no phonemes is left out), every
// reading mapped into the voice's symbols.
std::vector<LexiconRow> lexiconRows(const std::vector<std::string>& words, const ReadingSources& sources,
                                    SymbolMapper& symbols);

// The rows as the lexicon file holds them: tab-separated, empty trailing fields left off, one
// line each, line-feed ended.
std::string lexiconText(const std::vector<LexiconRow>& rows);

}  // namespace luxttsdata
