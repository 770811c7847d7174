/*
 * Folds IPA readings into a fixed vocabulary, one Unicode scalar at a time, and tallies what it
 * had to change. The constructor turns the vocabulary's tokens into a set of code points; map
 * looks each scalar up there first and then in the nearest-sound table. The tally lives in the
 * mapper and grows over successive map calls, so the two counts describe everything it has mapped,
 * not the last reading.
 */
#include "tools/luxttsdata/LuxTtsSymbols.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <utility>

namespace luxttsdata {
namespace {

// Symbols of other languages' IPA (espeak-ng switches language for some loanwords) with the
// English sound nearest to each; any other symbol outside the vocabulary is dropped.
const std::map<std::u32string, std::u32string>& nearestMembers() {
    // Replacements are appended without a second look-up, so each value here has to be a
    // vocabulary member itself.
    static const std::map<std::u32string, std::u32string> table{
        {U"ʁ", U"ɹ"}, {U"ʀ", U"ɹ"}, {U"ɻ", U"ɹ"}, {U"ɽ", U"ɾ"}, {U"ɺ", U"ɾ"}, {U"œ", U"ɛ"}, {U"ø", U"ɜ"},
        {U"ɶ", U"a"}, {U"ʏ", U"ʊ"}, {U"ɯ", U"u"}, {U"ɤ", U"ʌ"}, {U"ɵ", U"ə"}, {U"ɘ", U"ə"}, {U"ɞ", U"ɜ"},
        {U"ʎ", U"l"}, {U"ɭ", U"l"}, {U"ɦ", U"h"}, {U"ħ", U"h"}, {U"ʜ", U"h"}, {U"β", U"v"},
        {U"ʋ", U"v"}, {U"ɸ", U"f"}, {U"ɳ", U"n"}, {U"ɴ", U"n"}, {U"ɱ", U"m"}, {U"ʈ", U"t"}, {U"ɖ", U"d"},
        {U"ɟ", U"d"}, {U"ʂ", U"ʃ"}, {U"ʐ", U"ʒ"}, {U"ɠ", U"ɡ"}, {U"ɢ", U"ɡ"}, {U"ʝ", U"j"}, {U"ɰ", U"w"},
        {U"ɥ", U"w"}, {U"ʙ", U"b"}, {U"ˑ", U"ː"},
    };
    return table;
}

}  // namespace

const std::vector<std::string>& luxTtsVocabulary() {
    static const auto tokens = [] {
        // Position is the token's id: the nine marks take 0 to 8, the letters 9 to 34, and "ɑ" is
        // 35. Inserting anywhere but at the end shifts the ids after it.
        std::vector<std::string> list{"_", " ", ",", ".", ";", ":", "!", "?", "-"};
        for (char letter = 'a'; letter <= 'z'; ++letter) list.emplace_back(1, letter);
        for (const char* symbol : {"ɑ", "æ", "ʌ", "ɔ", "ə", "ɚ", "ɛ", "ɜ", "ɝ", "ɪ", "ʊ", "ʃ", "ʒ", "θ", "ð", "ŋ",
                                   "ɹ", "ɾ", "ʔ", "ɡ", "ˈ", "ˌ", "ː", "ᵻ", "ɐ", "ɒ", "ɫ", "ʤ", "ʧ", "ʲ", "ɬ",
                                   "ɨ", "ʉ", "'", "ʍ", "ɣ", "ç", "χ", "ɲ", "ɕ", "ʑ", "\u0303", "\u0329"})
            list.emplace_back(symbol);
        return list;
    }();
    return tokens;
}

SymbolMapper::SymbolMapper() {
    for (const auto& token : luxTtsVocabulary()) members_.insert(unicode::codePoints(token));
}

std::string SymbolMapper::map(std::string_view reading) {
    const auto scalars = unicode::codePoints(reading);
    std::u32string mapped;
    for (const char32_t scalar : scalars) {
        const std::u32string symbol(1, scalar);
        if (members_.contains(symbol)) {
            mapped += symbol;
            continue;
        }
        const auto nearest = nearestMembers().find(symbol);
        const std::u32string replacement = nearest == nearestMembers().end() ? U"" : nearest->second;
        // A symbol's first change creates its entry with a count of 0. For "ʁa" the entry "ʁ" gets
        // the replacement "ɹ" and count 1, and the result is "ɹa"; a digit gets an empty
        // replacement and vanishes.
        auto& change = changes_[unicode::utf8(symbol)];
        change.replacement = unicode::utf8(replacement);
        ++change.count;
        mapped += replacement;
    }
    return unicode::utf8(mapped);
}

std::size_t SymbolMapper::replacedCount() const {
    std::size_t count = 0;
    for (const auto& [symbol, change] : changes_)
        if (!change.replacement.empty()) count += change.count;
    return count;
}

std::size_t SymbolMapper::droppedCount() const {
    std::size_t count = 0;
    for (const auto& [symbol, change] : changes_)
        if (change.replacement.empty()) count += change.count;
    return count;
}

}  // namespace luxttsdata
