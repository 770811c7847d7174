#pragma once
// The English spoken-to-written direction over a whole text: the user's rules first, then the
// built-in passes in a fixed order (symbol names, spelled words, times, dates, money, measures,
// decimals, digit strings, addresses, fractions, ordinals, cardinals); the first pass that reads
// the whole trimmed text gives the result, and a text none reads comes back trimmed.
//
// The span form rewrites the longest run of tokens some pass reads at each position
// (lib::search_spans, which cuts hyphens and slashes where a spoken number goes on through them),
// with its own order: rules, fixed phrases, symbol names, money, measures, street addresses, then
// (with grouped numbers) digit-group cardinals, dates, times, e-mail and web addresses that are
// the whole span, decimals, fractions, ordinals, codes ("t-zero"), ranges ("five to zero") and
// plain cardinals of at most four words. With `keep_second`, a span that is only the word
// "second" is no ordinal.
#include <cstddef>
#include <string>
#include <string_view>

namespace textnorm::lib {

std::string itn_normalize(std::string_view text);
// A `limit` of 0 reads as 1.
std::string itn_normalize_sentence_with_max_span(std::string_view text, std::size_t limit, bool grouped_numbers, bool keep_second);

}  // namespace textnorm::lib
