/*
 * Cuts text by going down through levels: chunkText hands an over-long paragraph to
 * chunkBySentences, which hands an over-long sentence to chunkByCommas, which hands an over-long
 * part to chunkByWords. The last three share pack and differ in the units they give it, the
 * separator and the function for the next level. Each level appends to the same vector owned by
 * the caller, so chunks come out in text order.
 */
#include "Velomir/TTS/Supertonic/Supertonic3TextChunker.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <optional>

namespace velomir::Supertonic3TextChunker {

namespace {

constexpr std::array<std::string_view, 21> kAbbreviations{
    "Dr.", "Mr.", "Mrs.", "Ms.", "Prof.", "Sr.", "Jr.", "St.", "Ave.", "Rd.", "Blvd.",
    "Dept.", "Inc.", "Ltd.", "Co.", "Corp.", "etc.", "vs.", "i.e.", "e.g.", "Ph.D."};

std::size_t length(std::string_view text) { return unicode::characterCount(text); }

// A case-sensitive suffix test: "Dr." matches, "dr." does not.
bool endsWithAbbreviation(std::string_view text) {
    for (const auto abbreviation : kAbbreviations)
        if (text.ends_with(abbreviation)) return true;
    return false;
}

// The scheme every level shares: units packed into chunks joined by `separator`; a unit over
// the limit goes down one level (`lower`), flushing the chunk being packed first.
template <typename Lower>
void pack(const std::vector<std::string>& units, int maxLength, std::string_view separator, Lower lower,
          std::vector<std::string>& chunks) {
    // A negative limit cast straight to size_t would become a huge one and nothing would be cut.
    // As 0 it makes every non-empty unit over-long, so the text falls apart into single words.
    const auto limit = static_cast<std::size_t>(maxLength < 0 ? 0 : maxLength);
    std::string current;
    // Does nothing when no text is pending, so it can be called without a check. Clearing matters
    // because `current` is reused for the next chunk.
    const auto flush = [&] {
        std::string trimmed = unicode::trimmedWhitespace(current);
        if (!trimmed.empty()) chunks.push_back(std::move(trimmed));
        current.clear();
    };
    for (const auto& raw : units) {
        const std::string unit = unicode::trimmedWhitespace(raw);
        if (unit.empty()) continue;
        // Measured in characters, while separator.size() below counts bytes; the two agree because
        // the separators passed in are ASCII.
        const std::size_t unitLength = length(unit);
        if (unitLength > limit) {
            // Text packed so far stands before this unit, so it must go out first. The unit's last
            // piece is not reopened afterwards: the next unit starts a new chunk even if both
            // would fit together.
            flush();
            lower(unit, maxLength, chunks);
        } else if (!current.empty() && length(current) + unitLength + separator.size() > limit) {
            // With limit 70, a 58-character chunk, a 13-character unit and ", " would make 73, so
            // the chunk is closed and the unit opens the next. A sum of exactly 70 still fits.
            flush();
            current = unit;
        } else if (!current.empty()) {
            // The units were trimmed, so the separator replaces whatever whitespace stood between
            // them: a line break between two sentences becomes a space.
            current += std::string(separator) + unit;
        } else {
            current = unit;
        }
    }
    // Without this the last chunk would be lost, since the loop flushes only when a later unit
    // forces it.
    flush();
}

}  // namespace

std::vector<std::string> splitParagraphs(std::string_view text) {
    static const auto blankLine = naturallanguage::Regex::compile("\\n\\s*\\n");
    // If the pattern does not compile, the text stays one paragraph.
    if (!blankLine) return {std::string(text)};
    std::vector<std::string> paragraphs;
    std::size_t end = 0;
    for (const auto& match : blankLine->allMatches(text)) {
        paragraphs.emplace_back(text.substr(end, match.range.start - end));
        end = match.range.end;
    }
    // Text that ends in a blank line adds no empty last piece. Empty text has no match and gives
    // one empty piece.
    if (end < text.size()) paragraphs.emplace_back(text.substr(end));
    else if (paragraphs.empty()) paragraphs.emplace_back(text);
    return paragraphs;
}

std::vector<std::string> splitSentences(std::string_view text) {
    static const auto sentenceEnd = naturallanguage::Regex::compile("([.!?])\\s+");
    if (!sentenceEnd) return {std::string(text)};
    const auto matches = sentenceEnd->allMatches(text);
    if (matches.empty()) return {std::string(text)};
    std::vector<std::string> sentences;
    std::size_t start = 0;
    for (const auto& match : matches) {
        // The match begins at the mark, so the candidate is the text since the last cut plus the
        // mark, without the whitespace after it; that whitespace would defeat the suffix test.
        const std::string candidate = unicode::trimmedSpaces(text.substr(start, match.range.start - start)) +
                                      std::string(match.group(text, 1));
        // `start` stays where it is, so the text after the abbreviation joins the same sentence:
        // "Dr. Who came. " is one piece.
        if (endsWithAbbreviation(candidate)) continue;
        sentences.emplace_back(text.substr(start, match.range.end - start));
        start = match.range.end;
    }
    // What follows the last cut has no mark, a mark with no whitespace after it, or an
    // abbreviation at its end.
    if (start < text.size()) sentences.emplace_back(text.substr(start));
    else if (sentences.empty()) sentences.emplace_back(text);
    return sentences;
}

void chunkByWords(std::string_view text, int maxLength, std::vector<std::string>& chunks) {
    // A word over the limit is a chunk of its own: there is no level below.
    pack(unicode::splitAtWhitespace(text), maxLength, " ",
         [](const std::string& word, int, std::vector<std::string>& out) { out.push_back(word); }, chunks);
}

void chunkByCommas(std::string_view text, int maxLength, std::vector<std::string>& chunks) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The comma belongs to neither part. pack puts ", " back between parts that share a chunk, so
    // a cut at a comma leaves none at the chunk's end.
    for (std::size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1)
        parts.emplace_back(text.substr(start, comma - start));
    parts.emplace_back(text.substr(start));
    pack(parts, maxLength, ", ",
         [](const std::string& part, int limit, std::vector<std::string>& out) { chunkByWords(part, limit, out); },
         chunks);
}

void chunkBySentences(std::string_view text, int maxLength, std::vector<std::string>& chunks) {
    pack(splitSentences(text), maxLength, " ",
         [](const std::string& sentence, int limit, std::vector<std::string>& out) {
             chunkByCommas(sentence, limit, out);
         },
         chunks);
}

std::vector<std::string> chunkText(std::string_view text, int maxLength) {
    const std::string trimmed = unicode::trimmedWhitespace(text);
    std::vector<std::string> chunks;
    if (trimmed.empty()) return chunks;
    const auto limit = static_cast<std::size_t>(maxLength < 0 ? 0 : maxLength);
    for (const auto& raw : splitParagraphs(trimmed)) {
        std::string paragraph = unicode::trimmedWhitespace(raw);
        if (paragraph.empty()) continue;
        // A paragraph that fits skips pack and so keeps its inner line breaks.
        if (length(paragraph) > limit) chunkBySentences(paragraph, maxLength, chunks);
        else chunks.push_back(std::move(paragraph));
    }
    return chunks;
}

}  // namespace velomir::Supertonic3TextChunker
