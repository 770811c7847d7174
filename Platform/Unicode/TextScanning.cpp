/*
 * Finds cluster boundaries, runs, lines and trimmed ends in UTF-8 text, using ICU for the
 * character data. The run, cluster and first-character functions build on clusterBoundaries, while
 * trimming and line cutting decode code points directly. Results are byte offsets or views into
 * the caller's text, so that text must outlive them. Offsets pass through int32_t, which limits
 * the length of a text.
 */
#include "Platform/Unicode/TextScanning.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace unicode {
namespace {

bool isLetterOrNumber(UChar32 c) {
    // U8_NEXT yields a negative value for malformed bytes; they count as neither letter nor
    // number.
    if (c < 0) return false;
    int32_t mask = U_GET_GC_MASK(c);
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isBlank(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

bool isLineBreak(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The code point that starts at `at`, and where the next one starts.
UChar32 codePointAt(std::string_view text, std::size_t at, std::size_t& next) {
    int32_t offset = static_cast<int32_t>(at);
    UChar32 c;
    // The macro moves on by at least one byte even over malformed input, so callers that loop on
    // `next` always advance. `at` must lie before the end of the text.
    U8_NEXT(text.data(), offset, static_cast<int32_t>(text.size()), c);
    next = static_cast<std::size_t>(offset);
    return c;
}

UChar32 firstCodePoint(std::string_view text, std::size_t at) {
    std::size_t next = 0;
    return codePointAt(text, at, next);
}

// The code point that ends at `end`, and where it starts.
UChar32 codePointBefore(std::string_view text, std::size_t end, std::size_t& start) {
    int32_t offset = static_cast<int32_t>(end);
    UChar32 c;
    U8_PREV(text.data(), 0, offset, c);
    start = static_cast<std::size_t>(offset);
    return c;
}

// `text` without the code points at either end for which `trims` holds.
template <typename Predicate>
std::string_view trimmingWhere(std::string_view text, Predicate trims) {
    // Both are set by the decoding call in each loop condition before the body uses them.
    std::size_t next = 0, start = text.size();
    while (!text.empty() && trims(codePointAt(text, 0, next))) text.remove_prefix(next);
    while (!text.empty() && trims(codePointBefore(text, text.size(), start)))
        text.remove_suffix(text.size() - start);
    return text;
}

}  // namespace

std::vector<std::size_t> clusterBoundaries(std::string_view text) {
    // The leading 0 is there even for empty text, so callers may subtract one from the size
    // without wrapping.
    std::vector<std::size_t> bounds{0};
    if (text.empty()) return bounds;
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads the UTF-8 in place through this wrapper, so the iterator reports byte offsets and
    // needs no mapping back from UTF-16.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // One status covers both calls above, so a failure of either ends here.
    if (U_FAILURE(status) || !it) {
        utext_close(utext);
        for (std::size_t i = 1; i <= text.size(); ++i) bounds.push_back(i);  // bytes as a last resort
        return bounds;
    }
    it->setText(utext, status);
    // next() starts after offset 0, already in the list, and its last boundary is the text's
    // length.
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
        bounds.push_back(static_cast<std::size_t>(b));
    utext_close(utext);
    return bounds;
}

std::vector<std::string_view> graphemeClusters(std::string_view text) {
    const auto bounds = clusterBoundaries(text);
    std::vector<std::string_view> clusters;
    clusters.reserve(bounds.size() - 1);
    for (std::size_t i = 1; i < bounds.size(); ++i) clusters.push_back(text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]));
    return clusters;
}

std::vector<TextRange> letterOrDigitRuns(std::string_view text) {
    auto bounds = clusterBoundaries(text);
    std::vector<TextRange> runs;
    bool inRun = false;
    // In "don't" the clusters d, o, n give the range 0 to 3, the apostrophe closes it, and t opens
    // a second range, 4 to 5.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        bool word = isLetterOrNumber(firstCodePoint(text, bounds[i]));
        if (word && !inRun) runs.push_back({bounds[i], bounds[i + 1]});
        if (word) runs.back().end = bounds[i + 1];
        inRun = word;
    }
    return runs;
}

std::string uppercasingFirstCharacter(std::string_view text) {
    auto bounds = clusterBoundaries(text);
    // A single boundary means the text is empty.
    if (bounds.size() < 2) return std::string(text);
    return uppercased(text.substr(0, bounds[1])) + std::string(text.substr(bounds[1]));
}

bool beginsWithUppercase(std::string_view text) {
    if (text.empty()) return false;
    // This tests the Uppercase property, which is wider than the category of capital letters: the
    // Roman numeral U+2160 has it too.
    return u_isUUppercase(firstCodePoint(text, 0));
}

std::string_view trimmingBlanks(std::string_view text) { return trimmingWhere(text, isBlank); }

std::string_view trimmingBlanksAndPunctuation(std::string_view text) {
    return trimmingWhere(text, [](UChar32 c) { return isBlank(c) || u_ispunct(c); });
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    for (std::size_t at = 0, next = 0; at < text.size(); at = next) {
        if (!isLineBreak(codePointAt(text, at, next))) continue;
        // With "a\r\nb" the CR at 1 yields "a" and sets lineStart to 2; the LF at 2 then finds
        // nothing before it, so the pair adds no empty line.
        if (at > lineStart) lines.push_back(text.substr(lineStart, at - lineStart));
        lineStart = next;
    }
    if (lineStart < text.size()) lines.push_back(text.substr(lineStart));
    return lines;
}

}  // namespace unicode
