#pragma once
// Cuts a text into pieces of at most `limit` units for the synthesis engines that speak a text
// piece by piece: after white space or a punctuation mark where it can, inside a word only when
// the word is longer than the limit. Units are Unicode scalars or user-perceived characters.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velomir {

// "," "." ";" ":" "!" "?" "…" and "—", built once.
const std::unordered_set<std::string>& breakCharacters();

// The pieces in text order, each trimmed of white space and line breaks and none empty. Throws
// std::invalid_argument for a limit under 1.
std::vector<std::string> chunkTextForSynthesis(std::string_view text, int limit,
                                               const std::unordered_set<std::string>& breakSet,
                                               bool countScalars);

}  // namespace velomir
