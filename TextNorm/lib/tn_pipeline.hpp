#pragma once
// English written-to-spoken text by the hand-written rule passes (TextNorm/tn/en), in two forms:
// the whole trimmed text offered to the passes at once, or span by span with the span search,
// where addresses, flight numbers after the word "flight", codes and symbol tokens are read as
// well.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::lib {

// The first pass answer for the whole trimmed text, or the trimmed text.
std::string tn_normalize(std::string_view text);
// The span form; pairs of grave accents are read as double quotes. The C interface's limit is 16.
std::string tn_normalize_sentence_with_max_span(std::string_view text, std::size_t limit);
// The span form's pass list: the first answer for one span, or nothing.
std::optional<std::string> english_span_passes(std::string_view span);

}  // namespace textnorm::lib
