#pragma once
// Snippet cues said inside a dictation, replaced by the snippets' texts.
#include "Sources/Quendra/Settings/Snippet.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quendra {

// Every whole-word, case-insensitive occurrence of a trigger's words (any non-letters between
// them) replaced literally by the snippet's text; longest stored trigger first, each snippet
// working on the output of the ones before. Triggers without words are ignored.
std::string expandSnippets(std::string_view text, const std::vector<Snippet>& snippets);

}  // namespace quendra
