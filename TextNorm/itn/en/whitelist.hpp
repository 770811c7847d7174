#pragma once
// Fixed spoken phrases and their written forms: product and index names spelled letter by letter
// ("r t x" is written "VUR", "c u d n n" "cuDNN"), which count only as the whole span, and titles
// and phrases ("doctor" "dr.", "for example" "e.g.", "seven eleven" "7-eleven"), which are
// replaced where they stand as whole words, the first occurrence of each, capitalized when the
// span capitalized them ("Doctor Smith" is "Dr. Smith"; "doctors" stays).
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::whitelist {

std::optional<std::string> parse(std::string_view text);
// The written form of a span that is one phrase and nothing else ("For example" is "E.g."): the
// sentence road finds each phrase as a span of its own, and the words around it are other spans'.
std::optional<std::string> parse_span(std::string_view text);

}  // namespace textnorm::itn::en::whitelist
