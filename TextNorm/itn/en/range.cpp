#include "TextNorm/itn/en/range.hpp"

#include "TextNorm/itn/en/cardinal.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace textnorm::itn::en::range {

std::optional<std::string> parse(std::string_view text) {
    if (text.find(" to ") == std::string_view::npos) return std::nullopt;
    const std::string lower = unicode::lowercased(trimmedText(text));
    const auto ends = splitAtEvery(lower, " to ");
    if (ends.size() != 2) return std::nullopt;
    // Either end may be a year said in pairs: "two thousand three to twenty twenty three".
    const auto from = words_to_number_or_groups(ends[0]);
    const auto to = words_to_number_or_groups(ends[1]);
    if (!from || !to) return std::nullopt;
    return decimalText(*from) + " to " + decimalText(*to);
}

}  // namespace textnorm::itn::en::range
