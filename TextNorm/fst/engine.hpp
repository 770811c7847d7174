#pragma once
// Applies one grammar to one text: the output of the best path over the text's bytes, as UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::openfst {
class Grammar;
}

namespace textnorm::fst {

// Nothing when no path accepts the text or the best path's output is empty; a malformed byte
// sequence in the output comes back as U+FFFD. Reentrant: grammars are read-only.
std::optional<std::string> apply_grammar(const openfst::Grammar& grammar, std::string_view text);
// The same, the answers for short texts remembered by the grammar: for the texts that come again
// and again (a verbalizer's tokens: the words of a text recur).
std::optional<std::string> apply_grammar_remembering(const openfst::Grammar& grammar, std::string_view text);

}  // namespace textnorm::fst
