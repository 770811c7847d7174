#pragma once
// The rule pass: the finishing of a dictation that needs no language model. Its result, the rules
// text, is pasted when no model pass runs and is the reference every model answer is judged by.
// Pure functions of their text; safe on any thread.
#include <string>
#include <string_view>

namespace quendra {

// Fillers, a word said twice in a row, stray and doubled punctuation and runs of white space go;
// sentences start with a capital.
std::string applyRules(std::string_view text);

// A word said twice in a row (ASCII letters and apostrophes, compared without case) keeps its
// first spelling, unless it is one of the words people repeat on purpose ("very very").
std::string removeRepeatedWords(std::string_view text);

// Splits one long block (40 words or more) into paragraphs at topic shifts, after a greeting line
// and when a paragraph grows long; shorter texts come back unchanged.
std::string addParagraphs(std::string_view text);

}  // namespace quendra
