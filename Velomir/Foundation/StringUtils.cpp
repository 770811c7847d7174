/*
 * Splits both texts into characters first, so an edit counts characters rather than bytes.
 */
#include "Velomir/Foundation/StringUtils.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir::StringUtils {

std::size_t levenshteinDistance(std::string_view a, std::string_view b) {
    return editDistance(unicode::characters(a), unicode::characters(b));
}

}  // namespace velomir::StringUtils
