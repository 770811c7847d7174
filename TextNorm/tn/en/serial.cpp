/*
 * Filters a text by its characters and shape, tries it as a rate per letter, and otherwise cuts it
 * at "-" and "/" and words it piece by piece. The pieces share one output string, and the spacing
 * of each new item depends on how that string ends. They must therefore be handled from left to
 * right, each separator being appended right after its piece. A piece that can't be read voids the
 * whole answer.
 */
#include "TextNorm/tn/en/serial.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace textnorm::tn::en::serial {
namespace {

// Matched as prefixes because some symbols are longer than one byte in UTF-8. No entry is a prefix
// of another, so their order is free.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> SYMBOL_WORDS = {{
    {"#", "hash"}, {"$", "dollar"}, {"%", "percent"}, {"&", "and"}, {"*", "asterisk"}, {"+", "plus"},
    {"=", "equals"}, {"@", "at"}, {"£", "pound"}, {"¥", "yen"}, {"₩", "won"}, {"€", "euro"},
}};

// The symbol at the start of `text`, or nothing.
const std::pair<std::string_view, std::string_view>* symbolAt(std::string_view text) {
    const auto known = std::ranges::find_if(SYMBOL_WORDS, [&](const auto& entry) { return text.starts_with(entry.first); });
    return known == SYMBOL_WORDS.end() ? nullptr : &*known;
}

void appendItem(std::string& output, std::string_view item) {
    // No space at the start or after a kept separator: "COVID", "-" and "nineteen" close up, while
    // "MP" and "three" are parted.
    if (!output.empty() && !output.ends_with('-') && !output.ends_with('/')) output += ' ';
    output += item;
}

// The words of a digit run: cardinal for a count, digit by digit for a code ("0123", "A380").
std::optional<std::string> digitRunWords(std::string_view run, bool withLetters) {
    // A leading zero always means digit by digit. Without letters, up to four digits make a
    // cardinal, so "12345" is spelled. With letters, only one or two digits do, or a digit
    // followed by zeros alone: "F16" is "sixteen", "A300" "three hundred", but "A380" is spelled.
    // The run must not be empty.
    bool cardinal;
    if (run.front() == '0') cardinal = false;
    else if (!withLetters) cardinal = run.size() <= 4;
    else cardinal = run.size() <= 2 || run.find_first_not_of('0', 1) == std::string_view::npos;
    if (!cardinal) return spell_digits(run);
    const auto value = parse_int64(run);
    // Only a long round number next to letters can overflow here, as the other cardinals have four
    // digits at most.
    if (!value) return std::nullopt;
    return number_to_words(*value);
}

}  // namespace

// An empty piece succeeds and adds nothing, which lets "-5" start with a separator. On failure the
// output may already hold the words of earlier items, so the caller must drop it.
bool code_piece_words(std::string_view piece, std::string& output) {
    // Judged for this piece alone: the 19 of "COVID-19" has no letters beside it.
    const bool withLetters = std::ranges::any_of(piece, foundation::isAsciiAlpha);
    for (std::size_t i = 0; i < piece.size();) {
        std::size_t end = i;
        if (foundation::isAsciiAlpha(piece[i])) {
            while (end < piece.size() && foundation::isAsciiAlpha(piece[end])) ++end;
            appendItem(output, piece.substr(i, end - i));
        } else if (foundation::isAsciiDigit(piece[i])) {
            while (end < piece.size() && foundation::isAsciiDigit(piece[end])) ++end;
            const auto words = digitRunWords(piece.substr(i, end - i), withLetters);
            if (!words) return false;
            appendItem(output, *words);
        } else if (const auto* symbol = symbolAt(piece.substr(i))) {
            appendItem(output, symbol->second);
            end = i + symbol->first.size();
        } else {
            return false;
        }
        i = end;
    }
    return true;
}

std::optional<std::string> parse(std::string_view text) {
    const std::string written = unicode::trimmedWhitespace(text);
    const std::string_view s = written;
    if (s.empty() || !std::ranges::any_of(s, foundation::isAsciiDigit)) return std::nullopt;
    // Rejects a foreign character before any wording starts; an inner space or dot ends the pass
    // here. Symbols advance by their whole byte length.
    for (std::size_t i = 0; i < s.size();) {
        if (foundation::isAsciiAlphanumeric(s[i]) || s[i] == '-' || s[i] == '/') ++i;
        else if (const auto* symbol = symbolAt(s.substr(i))) i += symbol->first.size();
        else return std::nullopt;
    }
    // "F1", "AB2": capitals and a final 0, 1 or 2 are names, not codes.
    if (s.size() > 1 && std::ranges::all_of(s.substr(0, s.size() - 1), foundation::isAsciiUpper) &&
        (s.back() == '0' || s.back() == '1' || s.back() == '2'))
        return std::nullopt;
    if (const auto slash = s.find('/'); slash != std::string_view::npos) {
        const auto count = s.substr(0, slash);
        const auto unit = s.substr(slash + 1);
        // Only a one-letter unit makes a rate; "5/xy" falls through to the pieces and gives
        // "five/xy".
        if (all_digits(count) && unit.size() == 1 && foundation::isAsciiAlpha(unit[0])) {
            const auto value = parse_int64(count);
            // A count beyond 64 bits ends the pass and is not spelled out instead.
            if (!value) return std::nullopt;
            return number_to_words(*value) + " per " + ascii_uppercased(unit);
        }
    }
    std::string output;
    for (std::size_t start = 0;;) {
        const auto end = s.find_first_of("-/", start);
        if (!code_piece_words(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), output))
            return std::nullopt;
        if (end == std::string_view::npos) break;
        output += s[end];
        start = end + 1;
    }
    if (output == s) return std::nullopt;
    return output;
}

}  // namespace textnorm::tn::en::serial
