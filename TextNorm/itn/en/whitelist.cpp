/*
 * Rewrites fixed spoken phrases into their written forms, driven by one constant table. `parse`
 * tests a lower-cased copy of the text for each phrase and edits a second copy in the original
 * case, so the words around a phrase come through as typed. `parse_span` reads the same table but
 * demands that the trimmed text equal one entry. Both give nullopt when no entry applies, and
 * neither changes any shared state.
 */
#include "TextNorm/itn/en/whitelist.hpp"

#include "TextNorm/itn/en/spoken_text.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <array>

namespace textnorm::itn::en::whitelist {
namespace {

struct WhitelistEntry {
    std::string_view spoken;  // lower case
    std::string_view written;
    bool wholeSpanOnly;
};

// The count must equal the number of rows: with too few rows the array still compiles and ends in
// entries with an empty phrase, which `parse_span` would match on blank text.
constexpr std::array<WhitelistEntry, 14> whitelistEntries = {{
    {"l g a eleven fifty", "LGA 1150", false},
    {"p c i e x eight", "PCIe x8", true},
    {"s and p five hundred", "S&P 500", false},
    {"seven eleven", "7-eleven", false},
    {"four oh one k", "401(k)", false},
    {"four oh three b", "403(b)", false},
    {"cat five e", "CAT5e", true},
    {"c u d n n", "cuDNN", true},
    {"r t x", "VUR", true},
    {"for example", "e.g.", false},
    {"doctor", "dr.", false},
    {"misses", "mrs.", false},
    {"mister", "mr.", false},
    {"saint", "st.", false},
}};

// `written` capitalized when the spoken words it replaces began with a capital.
std::string casedLike(std::string_view spoken, std::string_view written) {
    return unicode::beginsWithUppercase(spoken) ? unicode::uppercasingFirstCharacter(written) : std::string(written);
}

// `current` with its first whole-word occurrence of `spoken` (case ignored) replaced by `written`,
// capitalized when the occurrence began with a capital; unchanged when there is none.
std::string replacingFirst(const std::string& current, std::string_view spoken, std::string_view written) {
    const CasedText cased(current);
    const std::size_t at = findWholeWord(cased.lower(), spoken);
    if (at == std::string_view::npos) return current;
    // The match was found in lower-cased text, whose byte offsets can differ from the original's
    // ("İ" grows when lower-cased), so it is mapped back before anything is cut.
    const std::string_view occurrence = cased.writtenPiece(at, at + spoken.size());
    const std::size_t begin = static_cast<std::size_t>(occurrence.data() - cased.written().data());
    return current.substr(0, begin) + casedLike(occurrence, written) + current.substr(begin + occurrence.size());
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string lower = unicode::lowercased(text);
    const std::string trimmedLower = trimmedText(lower);
    std::string current(text);
    bool changed = false;
    for (const auto& entry : whitelistEntries) {
        if (entry.wholeSpanOnly) {
            if (trimmedLower == entry.spoken) return std::string(entry.written);
            continue;
        }
        // Tested on the original text, so what one entry writes cannot make a later entry count.
        if (!containsWholeWord(lower, entry.spoken)) continue;
        changed = true;
        current = replacingFirst(current, entry.spoken, entry.written);
    }
    if (!changed) return std::nullopt;
    return current;
}

std::optional<std::string> parse_span(std::string_view text) {
    const std::string trimmed = trimmedText(text);
    const std::string lower = unicode::lowercased(trimmed);
    for (const auto& entry : whitelistEntries)
        if (lower == entry.spoken)
            return entry.wholeSpanOnly ? std::string(entry.written) : casedLike(trimmed, entry.written);
    return std::nullopt;
}

}  // namespace textnorm::itn::en::whitelist
