// "<command word> delete that" (or erase, scratch, undo that, revert) at the end of a dictation.
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/PowerWordsText.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"

#include <algorithm>

namespace quendra::PowerWords {

std::optional<EndActionMatch> endAction(std::string_view text) {
    std::string word = currentCommandWord();
    // Punctuation may stand between the words of the command, but a line break may not. The
    // pattern is tied to the end of the text, so "power delete that now" does not match. "revert"
    // stands alone, without "that".
    auto regex = naturallanguage::Regex::compile(
        "(?i)(?<![\\p{L}\\p{N}])" + CommandWord::greetingPrefixPattern(word) + CommandWord::pattern(word, false) +
        "[^\\p{L}\\p{N}\\n]*(?:(?:delete|erase|scratch|undo)[^\\p{L}\\p{N}\\n]+that|revert)[^\\p{L}\\p{N}]*$");
    if (!regex) return std::nullopt;
    auto match = regex->firstMatch(text);
    if (!match) return std::nullopt;
    std::string_view before = text.substr(0, match->range.start);
    auto beforeWords = words(before);
    if (!beforeWords.empty()) {
        const auto& last = beforeWords.back();
        std::string_view gap = before.substr(last.range.end);
        bool spacesOnly = std::all_of(gap.begin(), gap.end(), [](char c) { return c == ' '; });
        const auto& list = determiners();
        if (spacesOnly && std::find(list.begin(), list.end(), last.word) != list.end()) return std::nullopt;
    }
    // Searching from the start of the match keeps dictated words out of the choice: in "Please
    // undo it. Power delete that" the earlier "undo" is ignored and the result is deleteThat.
    std::string said = unicode::lowercased(text.substr(match->range.start));
    bool undo = said.find("undo") != std::string::npos || said.find("revert") != std::string::npos;
    return EndActionMatch{{match->range.start, match->range.end},
                          trimmedBeforePhrase(before),
                          undo ? EndAction::undoThat : EndAction::deleteThat};
}

std::string endPhrase(bool undo) { return currentCommandWord() + (undo ? " undo that" : " delete that"); }

}  // namespace quendra::PowerWords
