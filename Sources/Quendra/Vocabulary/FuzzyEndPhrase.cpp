/*
 * Compares the last words of a dictation with a phrase by letters alone: both sides are tokenized,
 * folded and joined without blanks before textSimilarity scores them, so it matters little where
 * the recognizer put its blanks. The near-miss test asks the fuzzy match first and looks for a
 * turned-aside start only when that fails.
 */
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <algorithm>

namespace quendra {
namespace {

constexpr double kSimilarEnough = 0.7;

std::vector<std::string> phraseKeyWords(std::string_view phrase) {
    return unicode::splitOmittingEmpty(wordKey(phrase), ' ');
}

std::vector<std::string> wordsFrom(const std::vector<PhraseMatcher::Word>& words, size_t first) {
    std::vector<std::string> result;
    for (size_t i = first; i < words.size(); ++i) result.push_back(words[i].word);
    return result;
}

// Whether the text just before `at` is an apostrophe, so a word starting there is the tail of
// "We're" or "don't".
bool followsApostrophe(std::string_view text, size_t at) {
    std::string_view before = text.substr(0, at);
    return before.ends_with("'") || before.ends_with("\u2019");
}

}  // namespace

std::optional<std::string> fuzzyEndPhrase(std::string_view text, std::string_view phrase) {
    const std::string command = currentCommandWord();
    auto words = phraseKeyWords(phrase);
    std::string target = foldedTarget(words, command);
    size_t n = words.size();
    if (target.empty() || n == 0) return std::nullopt;
    auto textWords = PhraseMatcher::words(text);
    // The phrase's own word count is tried first, then one word more for a split word, then one
    // fewer for words run together; the first window that passes decides, even if a later one
    // would score higher. A one-word phrase makes n - 1 zero, which is skipped.
    for (size_t length : {n, n + 1, n - 1}) {
        if (length == 0 || length > textWords.size()) continue;
        size_t first = textWords.size() - length;
        size_t start = textWords[first].range.begin;
        // For "We're done" against "we done", the window "re done" would score 5/6 and cut after
        // the apostrophe; skipping it lets "we re done" win with 6/8.
        if (start > 0 && followsApostrophe(text, start)) continue;
        if (textSimilarity(foldedTarget(wordsFrom(textWords, first), command), target) >=
            kSimilarEnough)
            return trimmedBeforePhrase(text.substr(0, start));
    }
    return std::nullopt;
}

bool endPhraseNearMiss(std::string_view text, std::string_view phrase) {
    auto words = phraseKeyWords(phrase);
    auto textWords = PhraseMatcher::words(text);
    if (words.size() < 2 || textWords.empty()) return false;
    if (fuzzyEndPhrase(text, phrase)) return false;
    // Reaches back two words more than the phrase has; the comparison keeps the unsigned
    // subtraction from wrapping on shorter texts.
    size_t windowStart =
        textWords.size() > words.size() + 2 ? textWords.size() - (words.size() + 2) : 0;
    for (size_t i = textWords.size(); i-- > windowStart;) {
        if (textWords[i].word != words.front()) continue;
        const std::string command = currentCommandWord();
        return textSimilarity(foldedTarget(wordsFrom(textWords, i), command),
                              foldedTarget(words, command)) < kSimilarEnough;
    }
    return false;
}

bool fuzzyEndPhraseAllowed(std::string_view other, std::string_view phrase) {
    auto a = phraseKeyWords(other);
    auto b = phraseKeyWords(phrase);
    if (a.size() < 2 || b.size() < 2 || a.front() != b.front() || a.front() == currentCommandWord())
        return true;
    const auto& shorter = a.size() <= b.size() ? a : b;
    const auto& longer = a.size() <= b.size() ? b : a;
    return std::equal(shorter.begin(), shorter.end(), longer.begin());
}

}  // namespace quendra
