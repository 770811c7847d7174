#include "Platform/Unicode/UTF16Offsets.hpp"

#include <unicode/utf8.h>

namespace unicode {
namespace {

// Calls `visit(byteStart, byteEnd, units)` for every character in order until it returns false.
template <class Visit>
void forEachCharacter(std::string_view text, Visit visit) {
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        if (!visit(size_t(start), size_t(at), c > 0xFFFF ? 2u : 1u)) return;
    }
}

}  // namespace

size_t utf16Length(std::string_view text) {
    size_t units = 0;
    forEachCharacter(text, [&](size_t, size_t, size_t n) {
        units += n;
        return true;
    });
    return units;
}

size_t byteOffsetOfUTF16(std::string_view text, size_t units) {
    size_t counted = 0, offset = 0;
    if (units == 0) return 0;
    forEachCharacter(text, [&](size_t, size_t end, size_t n) {
        counted += n;
        offset = end;
        return counted < units;
    });
    return offset;
}

std::string_view lastUTF16Units(std::string_view text, size_t units) {
    // Counted back from the end, so the cost is the tail's, not the text's; a pair that would
    // only half fit stays out.
    auto at = static_cast<int32_t>(text.size());
    size_t counted = 0;
    while (at > 0) {
        int32_t before = at;
        UChar32 c;
        U8_PREV(text.data(), 0, before, c);
        const size_t n = c > 0xFFFF ? 2u : 1u;
        if (counted + n > units) break;
        counted += n;
        at = before;
    }
    return text.substr(size_t(at));
}

}  // namespace unicode
