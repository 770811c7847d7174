#pragma once
// Unicode text helpers over UTF-8 strings (ICU underneath): user-perceived characters
// (grapheme clusters), runs of letters and digits, case mapping and trimming. Offsets are byte
// offsets into the given UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace naturallanguage {

struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextRange&) const = default;
};

// The grapheme clusters of the text, in order.
std::vector<std::string> graphemeClusters(std::string_view text);

// The maximal runs of grapheme clusters whose first code point is a letter or a number
// (Unicode general categories L* and N*), in text order.
std::vector<TextRange> letterOrDigitRuns(std::string_view text);

// Full Unicode case mapping (root locale).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// The first grapheme cluster upper-cased (which may give more than one character), the rest
// unchanged.
std::string uppercasingFirstCharacter(std::string_view text);
// Whether the first code point is an upper-case letter.
bool beginsWithUppercase(std::string_view text);

// Canonically equivalent texts compare equal (both sides normalized to NFC).
std::string normalizedNFC(std::string_view text);

// Trims spaces and tabs (not line breaks) from both ends.
std::string_view trimmingBlanks(std::string_view text);
// Trims Unicode white space and line breaks from both ends.
std::string_view trimmingWhitespaceAndNewlines(std::string_view text);

}  // namespace naturallanguage
