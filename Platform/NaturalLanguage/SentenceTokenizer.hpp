#pragma once
// A text cut into sentences by ICU's sentence break rules (Unicode's sentence boundaries: "." "?"
// "!" followed by space and a capital or a line break end a sentence; "e.g." and decimals do not).
// Ranges are byte offsets into the UTF-8 text, in order, covering the whole text with the white
// space after each sentence; an empty text has none.
#include <string_view>
#include <vector>

#include "Platform/NaturalLanguage/Regex.hpp"

namespace naturallanguage {

std::vector<TextRange> sentenceRanges(std::string_view text);

}  // namespace naturallanguage
