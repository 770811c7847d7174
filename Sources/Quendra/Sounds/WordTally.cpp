/*
 * Counts the words of live text seen only through a moving window. The text is cut into tokens,
 * which are normalized unless single characters are counted, then aligned with the tokens kept
 * from the call before, and a forward shift is added to the bank. The state carries over between
 * calls, so windows must arrive in the order they were shown.
 */
#include "Sources/Quendra/Sounds/WordTally.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"

#include <algorithm>

namespace quendra {
namespace {

std::string withoutLeadingEllipses(std::string text) {
    for (;;) {
        if (text.rfind("…", 0) == 0) text.erase(0, std::string_view("…").size());
        else if (text.rfind("...", 0) == 0) text.erase(0, 3);
        else return text;
    }
}

// A word compared by its letters and numbers, lower-cased: "WORD," and "word" are one token.
std::string normalizedWord(const std::string& word) {
    std::string kept;
    for (char32_t c : unicode::codePoints(unicode::lowercased(word)))
        if (unicode::isLetter(c) || unicode::isNumber(c)) unicode::appendUTF8(kept, c);
    return kept;
}

}  // namespace

std::vector<std::string> WordTally::tokens(std::string_view text, bool inCharacters) {
    std::string window = withoutLeadingEllipses(unicode::trimmedWhitespace(text));
    if (inCharacters) return nonBlankCharacters(window);
    std::vector<std::string> words;
    for (auto& piece : unicode::splitAtWhitespace(window))
        if (holdsLetterOrNumber(piece)) words.push_back(std::move(piece));
    return words;
}

std::optional<int64_t> WordTally::scrolledOff(const std::vector<std::string>& previous,
                                              const std::vector<std::string>& current, size_t minimumRun) {
    const size_t m = previous.size(), n = current.size();
    if (m == 0 || n == 0) return std::nullopt;
    const size_t need = std::min({n, m, minimumRun});
    // Runs ending at previous[i] and current[j], two rows of n + 1 counters.
    std::vector<size_t> above(n + 1, 0), row(n + 1, 0);
    size_t bestLength = 0;
    int64_t bestOffset = 0;
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < n; ++j) {
            bool same = !previous[i].empty() && previous[i] == current[j];
            // A run grows from the diagonal neighbour, and a mismatch resets it to 0. For a b c d
            // e against c d e f g, the run reaches 3 at i = 4, j = 2, giving offset 2.
            row[j + 1] = same ? above[j] + 1 : 0;
            size_t length = row[j + 1];
            if (length < need) continue;
            int64_t offset = static_cast<int64_t>(i) - static_cast<int64_t>(j);  // both starts move back alike
            if (length > bestLength || (length == bestLength && offset < bestOffset)) {
                bestLength = length;
                bestOffset = offset;
            }
        }
        // Stale counters left in row do no harm: the next pass rewrites every cell except index 0,
        // which stays 0.
        std::swap(above, row);
    }
    if (bestLength == 0) return std::nullopt;
    return bestOffset;
}

int64_t WordTally::update(std::string_view visibleText) {
    const bool inCharacters = looksJapanese(visibleText);
    auto current = tokens(visibleText, inCharacters);
    if (!inCharacters)
        for (auto& token : current) token = normalizedWord(token);
    if (!previous.empty()) {
        // A negative shift banks nothing, so a window that seems to move back never lowers the
        // bank.
        if (auto shift = scrolledOff(previous, current, inCharacters ? 4 : 3)) banked += std::max<int64_t>(*shift, 0);
    }
    previous = std::move(current);
    // With 2 banked and 5 tokens visible this shows 7; an empty window next gives only 2, and the
    // maximum keeps 7.
    shown = std::max(shown, banked + static_cast<int64_t>(previous.size()));
    return shown;
}

}  // namespace quendra
