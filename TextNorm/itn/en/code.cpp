/*
 * Splits one word at its dashes and slashes in a single left-to-right scan, writes each piece out
 * as it goes, and gives nothing at the first piece it cannot read.
 */
#include "TextNorm/itn/en/code.hpp"

#include "TextNorm/itn/en/cardinal.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>

namespace textnorm::itn::en::code {

std::optional<std::string> parse(std::string_view text) {
    const std::string word = trimmedText(text);
    if (word.empty() || word.find_first_of(" \t") != std::string::npos || word.find_first_of("-/") == std::string::npos)
        return std::nullopt;
    std::string out;
    bool number = false;
    bool other = false;
    // The bound lets start reach the size, so a mark at the end leaves one empty last piece and
    // "t-" is refused.
    for (std::size_t start = 0; start <= word.size();) {
        const std::size_t end = std::min(word.find_first_of("-/", start), word.size());
        const std::string_view piece = std::string_view(word).substr(start, end - start);
        if (piece.empty()) return std::nullopt;
        const std::string lower = foundation::asciiLowercased(piece);
        // Number words are tried first and in lower case, so "TEN-F" gives "10-F" and "TEN" is not
        // kept as a piece in capitals.
        if (const auto value = unit_value(lower) ? unit_value(lower) : tens_value(lower)) {
            out += decimalText(*value);
            number = true;
        } else if ((piece.size() == 1 && foundation::isAsciiAlpha(piece[0])) ||
                   std::all_of(piece.begin(), piece.end(), foundation::isAsciiUpper)) {
            out += piece;
            other = true;
        } else {
            return std::nullopt;
        }
        if (end == word.size()) break;
        out += word[end];
        start = end + 1;
    }
    if (!number || !other) return std::nullopt;
    return out;
}

}  // namespace textnorm::itn::en::code
