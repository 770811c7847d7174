#pragma once
// Scanning UTF-8 text (ICU underneath): runs of letters and digits, upper-casing, trimming.
// Offsets are byte offsets into the given text. Clusters and lower-casing: UnicodeText.hpp.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace unicode {

struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextRange&) const = default;
};

// Byte offsets of the grapheme cluster boundaries, from 0 to text.size().
std::vector<std::size_t> clusterBoundaries(std::string_view text);
// The grapheme clusters of `text` as they are written (not normalized), in text order.
std::vector<std::string_view> graphemeClusters(std::string_view text);

// The maximal runs of grapheme clusters whose first code point is a letter or a number
// (Unicode general categories L* and N*), in text order.
std::vector<TextRange> letterOrDigitRuns(std::string_view text);

// The first grapheme cluster upper-cased (which may give more than one character), the rest
// unchanged.
std::string uppercasingFirstCharacter(std::string_view text);
// Whether the first code point is an upper-case letter.
bool beginsWithUppercase(std::string_view text);

// Trims blanks (general category Zs, the no-break spaces included) and tabs, not line breaks,
// from both ends.
std::string_view trimmingBlanks(std::string_view text);
// Trims blanks, tabs and punctuation (general category P) from both ends.
std::string_view trimmingBlanksAndPunctuation(std::string_view text);

// The non-empty lines of the text, cut at every line break: LF, CR (so CR LF too), VT, FF,
// NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
std::vector<std::string_view> nonEmptyLines(std::string_view text);

}  // namespace unicode
