// What a model writes around its answer: a lead-in before it and comments after it, told from
// the answer by sharing few of the source's words.
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace quendra {
namespace nl = naturallanguage;
namespace {

// Words of four or more characters, or with a digit, lower-cased: the words that carry a text.
std::vector<std::string> carryingWords(std::string_view text) {
    auto runs = unicode::runsWhere(unicode::lowercased(text), [](char32_t c) {
        return unicode::isLetter(c) || unicode::isDigit(c) || c == U'\'';
    });
    std::vector<std::string> words;
    for (auto& run : runs) {
        bool digit = std::any_of(run.begin(), run.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digit || unicode::characterCount(run) >= 4) words.push_back(std::move(run));
    }
    return words;
}

struct Paragraph {
    size_t start, end;  // byte range in the answer
};

// Paragraphs at blank lines; a first line that ends in a colon is one of its own.
std::vector<Paragraph> paragraphsOf(const std::string& text) {
    static const auto blankLine = nl::Regex::compile("\\n[ \\t]*\\n\\s*");
    std::vector<Paragraph> paragraphs;
    size_t start = 0;
    if (blankLine)
        for (const auto& match : blankLine->allMatches(text)) {
            paragraphs.push_back({start, match.range.start});
            start = match.range.end;
        }
    paragraphs.push_back({start, text.size()});
    const Paragraph first = paragraphs.front();
    size_t lineEnd = text.find('\n', first.start);
    if (lineEnd != std::string::npos && lineEnd < first.end) {
        std::string line = unicode::trimmedWhitespace(std::string_view(text).substr(first.start, lineEnd - first.start));
        if (!line.empty() && line.back() == ':') {
            paragraphs.front().end = lineEnd;
            paragraphs.insert(paragraphs.begin() + 1, {lineEnd + 1, first.end});
        }
    }
    return paragraphs;
}

// Whether fewer than half of the paragraph's carrying words are the source's.
bool sharesLittle(std::string_view paragraph, const std::unordered_set<std::string>& sourceWords) {
    auto own = carryingWords(paragraph);
    size_t found = std::count_if(own.begin(), own.end(), [&](const std::string& w) { return sourceWords.count(w) > 0; });
    return !own.empty() && 2 * found < own.size();
}

// A lead-in ends in a colon ("Here is the shorter version:") or is a short exclamation
// ("Sure!", "Certainly!").
bool readsAsLeadIn(std::string_view paragraph) {
    std::string text = unicode::trimmedWhitespace(paragraph);
    if (text.empty()) return false;
    return text.back() == ':' || (text.back() == '!' && carryingWords(text).size() <= 3 && text.find('\n') == std::string::npos);
}

// A comment speaks of the text or to the reader: "This version...", "I replaced...", "Note:...",
// "Let me know...", or stands in brackets.
bool readsAsComment(std::string_view paragraph) {
    static const std::unordered_set<std::string> openers{"this", "these", "i", "i've", "i'd", "i'll", "note", "notes",
                                                         "explanation", "changes", "changed", "let", "feel", "hope", "if"};
    std::string text = unicode::trimmedWhitespace(paragraph);
    if (!text.empty() && text.front() == '(') return true;
    auto words = unicode::runsWhere(unicode::lowercased(text), [](char32_t c) { return unicode::isLetter(c) || c == U'\''; });
    return !words.empty() && openers.count(unicode::replacingOccurrences(words.front(), "\u2019", "'")) > 0;
}

}  // namespace

std::string stripCommentary(std::string_view answer, std::string_view source) {
    const std::string text = unicode::trimmedWhitespace(answer);
    const auto words = carryingWords(source);
    const std::unordered_set<std::string> sourceWords(words.begin(), words.end());
    const auto paragraphs = paragraphsOf(text);
    auto piece = [&](size_t index) {
        return std::string_view(text).substr(paragraphs[index].start, paragraphs[index].end - paragraphs[index].start);
    };
    size_t first = 0, last = paragraphs.size();
    while (last - first > 1 && readsAsLeadIn(piece(first)) && sharesLittle(piece(first), sourceWords)) ++first;
    while (last - first > 1 && readsAsComment(piece(last - 1)) && sharesLittle(piece(last - 1), sourceWords)) --last;
    if (first == 0 && last == paragraphs.size()) return text;
    return unicode::trimmedWhitespace(
        std::string_view(text).substr(paragraphs[first].start, paragraphs[last - 1].end - paragraphs[first].start));
}

}  // namespace quendra
