/*
 * Replaces spoken cues in a text by running one regex pass per snippet over the result of the
 * previous pass.
 */
#include "Sources/Quendra/Vocabulary/SnippetExpansion.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/WholeWordRegex.hpp"

#include <algorithm>

namespace quendra {

std::string expandSnippets(std::string_view text, const std::vector<Snippet>& snippets) {
    std::vector<std::pair<size_t, const Snippet*>> ordered;  // (characters of the trigger, snippet)
    for (const auto& snippet : snippets)
        ordered.emplace_back(unicode::characterCount(snippet.trigger), &snippet);
    // If "link" ran before "calendar link", it would use up the word the longer trigger needs; the
    // stable sort keeps list order between equal lengths.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string current(text);
    for (const auto& [length, snippet] : ordered) {
        auto regex = wholeWordRegex(wordKey(snippet->trigger));
        if (!regex) continue;
        // Escaping keeps a text such as "$1" from being read as a group reference.
        current =
            regex->replaceAll(current, naturallanguage::Regex::escapedTemplate(snippet->text));
    }
    return current;
}

}  // namespace quendra
