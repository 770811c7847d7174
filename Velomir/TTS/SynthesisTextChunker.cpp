/*
 * Splits the text into units, then moves a window of `limit` units over them, cutting each window
 * after its last white space or break mark. Units stay whole strings, so a cut never falls inside
 * a UTF-8 sequence or, when characters are counted, inside a character.
 */
#include "Velomir/TTS/SynthesisTextChunker.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <stdexcept>

namespace velomir {

namespace {

std::vector<std::string> unitsOf(std::string_view text, bool countScalars) {
    std::vector<std::string> units;
    if (countScalars) {
        for (char32_t scalar : unicode::codePoints(text)) {
            units.emplace_back();
            unicode::appendUTF8(units.back(), scalar);
        }
    } else {
        for (std::string_view character : unicode::graphemeClusters(text)) units.emplace_back(character);
    }
    return units;
}

// Judges a unit by its first scalar, so the single character CR LF counts as white space.
bool isWhitespaceUnit(const std::string& unit) {
    const auto scalars = unicode::codePoints(unit);
    return !scalars.empty() && unicode::isWhitespace(scalars.front());
}

// Trims after the cut, so a piece can be shorter than its window, and a range of white space alone
// adds nothing.
void appendTrimmedChunk(const std::vector<std::string>& units, std::size_t begin, std::size_t end,
                        std::vector<std::string>& chunks) {
    std::string joined;
    for (std::size_t i = begin; i < end; ++i) joined += units[i];
    std::string piece = unicode::trimmedWhitespace(joined);
    if (!piece.empty()) chunks.push_back(std::move(piece));
}

}  // namespace

const std::unordered_set<std::string>& breakCharacters() {
    static const std::unordered_set<std::string> marks{",", ".", ";", ":", "!", "?", "\u2026", "\u2014"};
    return marks;
}

std::vector<std::string> chunkTextForSynthesis(std::string_view text, int limit,
                                               const std::unordered_set<std::string>& breakSet,
                                               bool countScalars) {
    if (limit < 1) throw std::invalid_argument("chunkTextForSynthesis needs a limit of at least 1");
    const auto units = unitsOf(text, countScalars);
    const std::size_t n = units.size(), window = static_cast<std::size_t>(limit);
    std::vector<std::string> chunks;
    if (n == 0) return chunks;
    if (n <= window) {
        appendTrimmedChunk(units, 0, n, chunks);
        return chunks;
    }
    const auto skipWhitespace = [&](std::size_t at) {
        while (at < n && isWhitespaceUnit(units[at])) ++at;
        return at;
    };
    // Skipping before measuring keeps leading white space from using up the window.
    std::size_t start = skipWhitespace(0);
    // start never passes n, so the unsigned subtraction cannot wrap.
    while (n - start > window) {
        const std::size_t end = start + window;
        std::size_t cut = end;  // a hard cut inside a word when no better place is found
        // Searches backwards and leaves out `start` itself. For "Hello, world" with limit 8 the
        // window is "Hello, w"; the space at 6 gives cut 7 and the piece "Hello,". cut is always
        // greater than start, so the loop ends.
        for (std::size_t j = end - 1; j > start; --j)
            if (isWhitespaceUnit(units[j]) || breakSet.contains(units[j])) {
                cut = j + 1;
                break;
            }
        appendTrimmedChunk(units, start, cut, chunks);
        start = skipWhitespace(cut);
    }
    if (start < n) appendTrimmedChunk(units, start, n, chunks);
    return chunks;
}

}  // namespace velomir
