/*
 * Sorts lines of text by simple signs, such as sentence ends, word counts and "label: value"
 * shapes, and cuts a reply down to its last lines. The patterns are compiled on first use and then
 * shared by later calls; apart from them the functions keep no state.
 */
#include "Sources/Quendra/ReadAloud/ReplyLines.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra::ReadAloud {
namespace {

using naturallanguage::Regex;

// The mark needs a letter or number before it and whitespace or the end after it, so the point in
// "3.5" ends no sentence.
const Regex& sentenceEnd() {
    static const Regex compiled = *Regex::compile(R"([\p{L}\p{N}][.!?…](\s|$))");
    return compiled;
}
const Regex& replyingTo() {
    static const Regex compiled = *Regex::compile("(?i)replying to");
    return compiled;
}
const Regex& shortLabelEnd() {
    static const Regex compiled = *Regex::compile("[.!?]$");
    return compiled;
}
const Regex& chipLabel() {
    static const Regex compiled = *Regex::compile(R"(^[A-Za-z][A-Za-z ]{0,19}:\s+)");
    return compiled;
}

// "\r\n" counts as two breaks; the empty line between them is dropped by nonEmptyLines.
bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

bool containsLetter(std::string_view text) {
    for (char32_t c : unicode::codePoints(text))
        if (unicode::isLetter(c)) return true;
    return false;
}

bool isShortLabel(std::string_view line) {
    const std::string trimmed = unicode::trimmedSpaces(line);
    // "New tab" passes with two words; "Open new tab" has three and does not.
    return unicode::characterCount(trimmed) <= 20 && unicode::splitOmittingEmpty(trimmed, ' ').size() < 3 &&
           trimmed.find(':') == std::string::npos && !shortLabelEnd().search(trimmed);
}

bool isNotSentence(std::string_view line, bool loose) {
    if (sentenceEnd().search(line)) return false;
    size_t words = 0;
    // "Replying to" is taken out first, so "Replying to Ann Lee" counts two words. Words without a
    // letter, such as "42", count for nothing.
    for (const auto& word : unicode::splitAtWhitespace(replyingTo().replaceAll(line, "")))
        words += containsLetter(word) ? 1 : 0;
    if (loose) return words <= 10;
    return words <= 4 && unicode::characterCount(line) <= 40;
}

bool isChipLine(std::string_view line, const std::vector<std::string>& classes) {
    const std::string trimmed = unicode::trimmedSpaces(line);
    const auto label = chipLabel().firstMatch(trimmed);
    if (!label) return false;
    const std::string_view value = std::string_view(trimmed).substr(label->range.end);
    if (value.empty()) return false;
    const std::u32string points = unicode::codePoints(value);
    for (char32_t c : points)
        if (unicode::isWhitespace(c)) return false;
    // A value like "src/main" is enough by itself; a plain word, as in "Status: done", also needs
    // a class containing "chip".
    for (char32_t c : points)
        if (unicode::isDigit(c) || c == U'/' || c == U'.' || c == U'_') return true;
    for (const auto& name : classes)
        if (name.find("chip") != std::string::npos) return true;
    return false;
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::u32string current;
    for (char32_t c : unicode::codePoints(text)) {
        if (isLineBreak(c)) {
            if (!current.empty()) lines.push_back(unicode::utf8(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last line has no break after it, so it is added here.
    if (!current.empty()) lines.push_back(unicode::utf8(current));
    return lines;
}

std::string clippedReplyText(std::string_view text) {
    const std::vector<std::string> lines = nonEmptyLines(text);

    std::vector<std::string> kept;
    size_t total = 0;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!containsLetter(*line)) continue;
        const size_t length = unicode::characterCount(*line);
        // Stops at the first line that does not fit instead of trying shorter ones above, so no
        // lettered line is missing from the middle. The last lettered line is kept however long it
        // is.
        if (!kept.empty() && total + length > kMostReplyCharacters) break;
        // Lines are visited from the end, so inserting at the front restores their order.
        kept.insert(kept.begin(), *line);
        total += length;
    }
    return unicode::joined(kept, "\n");
}

}  // namespace quendra::ReadAloud
