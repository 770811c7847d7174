/*
 * Cuts text into words in two ways: splitWords() and wordKey() go by letters and digits,
 * blankSeparatedWordCount() by blanks alone. The results differ: "hands-free ended: 3 words kept"
 * has six words for the first and five for the last.
 */
#include "Sources/Quendra/Settings/SplitWords.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cctype>

namespace quendra {

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    // Each word is a copy, so it outlives the temporary lower-cased text that wordKey() passes in.
    for (auto range : unicode::letterOrDigitRuns(text))
        words.emplace_back(text.substr(range.begin, range.end - range.begin));
    return words;
}

std::string wordKey(std::string_view text) {
    std::string key;
    for (const auto& word : splitWords(unicode::lowercased(text))) {
        if (!key.empty()) key += ' ';
        key += word;
    }
    return key;
}

size_t blankSeparatedWordCount(std::string_view text) {
    size_t count = 0;
    bool inWord = false;
    for (char c : text) {
        // isspace() is undefined for negative values other than EOF, which a plain char can hold
        // for non-ASCII bytes, hence the cast.
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank && !inWord) ++count;
        inWord = !blank;
    }
    return count;
}

}  // namespace quendra
