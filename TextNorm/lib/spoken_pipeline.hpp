#pragma once
// The English spoken-to-written direction over a whole text: the user's rules first, then the
// built-in passes in a fixed order (symbol names, spelled words, times, dates, money, measures,
// decimals, digit strings, addresses, fractions, ordinals, cardinals); the first pass that reads
// the whole trimmed text gives the result, and a text none reads comes back trimmed.
#include <string>
#include <string_view>

namespace textnorm {

std::string itn_normalize(std::string_view text);

}  // namespace textnorm
