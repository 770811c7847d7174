/*
 * Decides which white space and punctuation around a spoken command goes away with it, and what
 * stands behind the command. segmentBefore joins the parts: it trims the front after an earlier
 * command, and the back by a rule that depends on the mark, through attachesLeft. The trimmed
 * results are views into the caller's text, which must outlive them. Positions are byte offsets,
 * while the character tests work on code points.
 */
#include "Sources/Quendra/Finishing/PowerWordsText.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra::PowerWords {
namespace {

bool isSoftOrSpace(char32_t c) { return unicode::isWhitespace(c) || isSoftPunctuation(c); }

// The byte length of the UTF-8 sequence that starts with `lead`.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    // Stray continuation bytes land here too; the caller cuts the length to what is left.
    return 4;
}

}  // namespace

bool isSoftPunctuation(char32_t c) { return std::u32string_view(U",.;:!?\u2026").find(c) != std::u32string_view::npos; }

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::string_view droppingLeadingSoft(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        auto point = unicode::codePoints(text.substr(at, length));
        if (point.empty() || !isSoftOrSpace(point.front())) break;
        at += length;
    }
    return text.substr(at);
}

std::string_view droppingTrailing(std::string_view text, bool punctuationToo) {
    while (!text.empty()) {
        // Steps back over continuation bytes (10xxxxxx) to the start of the last character, so the
        // three bytes of an ellipsis character go at once.
        size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        auto point = unicode::codePoints(text.substr(start));
        char32_t c = point.empty() ? 0 : point.front();
        if (!(unicode::isWhitespace(c) || (punctuationToo && isSoftPunctuation(c)))) break;
        text = text.substr(0, start);
    }
    return text;
}

bool attachesLeft(const Action& resolved) {
    using K = Action::Kind;
    return resolved.kind == K::left || resolved.kind == K::end || resolved.kind == K::join ||
           resolved.kind == K::enDash;
}

std::string_view segmentBefore(std::string_view text, size_t from, size_t to, bool firstMatch,
                               const Action& resolved) {
    std::string_view segment = text.substr(from, to - from);
    if (!firstMatch) segment = droppingLeadingSoft(segment);
    // A dash after "cool. " takes the full stop along, while an open quote after "He said, "
    // leaves the comma.
    return droppingTrailing(segment, attachesLeft(resolved));
}

bool numberFollows(std::string_view text, size_t from) {
    for (char32_t c : unicode::codePoints(text.substr(from))) {
        if (isSoftOrSpace(c)) continue;
        return unicode::isDigit(c);
    }
    return false;
}

bool sentenceEndFollows(std::string_view text, size_t from) {
    for (char32_t c : unicode::codePoints(text.substr(from))) {
        if (!isSoftOrSpace(c)) return false;
        // Softer marks before it do not matter: ", ." counts, but a letter in between ends the
        // search with false.
        if (c == U'.' || c == U'!' || c == U'?') return true;
    }
    return false;
}

char32_t lastCodePoint(std::string_view text) {
    auto points = unicode::codePoints(text);
    return points.empty() ? 0 : points.back();
}

}  // namespace quendra::PowerWords
