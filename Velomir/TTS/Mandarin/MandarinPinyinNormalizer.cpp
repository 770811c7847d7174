/*
 * Splits a pinyin syllable into plain letters and a tone number, by two independent routes.
 * parseToneMarked looks each character up in a table of marked letters and copies what it does not
 * find. parseNumbered takes the tone from a final digit and rejects whatever is not a plain letter
 * or ü. Both write ü as "v", so their results can be compared.
 */
#include "Velomir/TTS/Mandarin/MandarinPinyinNormalizer.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <unordered_map>

namespace velomir::MandarinPinyinNormalizer {

const std::vector<ToneMark>& toneMarks() {
    static const std::vector<ToneMark> marks = {
        {"ā", 'a', 1}, {"á", 'a', 2}, {"ǎ", 'a', 3}, {"à", 'a', 4}, {"ē", 'e', 1}, {"é", 'e', 2}, {"ě", 'e', 3},
        {"è", 'e', 4}, {"ī", 'i', 1}, {"í", 'i', 2}, {"ǐ", 'i', 3}, {"ì", 'i', 4}, {"ō", 'o', 1}, {"ó", 'o', 2},
        {"ǒ", 'o', 3}, {"ò", 'o', 4}, {"ū", 'u', 1}, {"ú", 'u', 2}, {"ǔ", 'u', 3}, {"ù", 'u', 4}, {"ǖ", 'v', 1},
        {"ǘ", 'v', 2}, {"ǚ", 'v', 3}, {"ǜ", 'v', 4}, {"ü", 'v', 0}, {"ń", 'n', 2}, {"ň", 'n', 3}, {"ǹ", 'n', 4},
        {"ḿ", 'm', 2},
    };
    return marks;
}

namespace {

// The map holds pointers into the vector of toneMarks(), which stay valid because that vector is a
// constant static and never reallocates. Both are built on first use.
const std::unordered_map<std::string, const ToneMark*>& marksByLetter() {
    static const auto byLetter = [] {
        std::unordered_map<std::string, const ToneMark*> map;
        // The loop variable has to be a reference: the address of a copy would dangle after each
        // round.
        for (const auto& mark : toneMarks()) map.emplace(mark.letter, &mark);
        return map;
    }();
    return byLetter;
}

}  // namespace

Syllable parseToneMarked(std::string_view pinyin) {
    Syllable syllable;
    // unicode::characters gives NFC clusters, so a letter with a combining mark finds its row.
    for (const auto& character : unicode::characters(pinyin)) {
        const auto found = marksByLetter().find(character);
        if (found == marksByLetter().end()) {
            syllable.base += character;
            continue;
        }
        syllable.base += found->second->plain;
        // ü has tone 0 and must not overwrite the tone: nü keeps the default 5, while the single
        // letter ǜ in lǜ gives both "v" and 4.
        if (found->second->tone != 0) syllable.tone = found->second->tone;
    }
    return syllable;
}

std::optional<Syllable> parseNumbered(std::string_view pinyin) {
    const auto characters = unicode::characters(pinyin);
    // back() on an empty vector is undefined, so the empty input leaves here.
    if (characters.empty()) return std::nullopt;
    const std::string& last = characters.back();
    // The size test rules out multi-byte characters, full-width digits among them, before the
    // single byte is compared.
    if (last.size() != 1 || last[0] < '1' || last[0] > '5') return std::nullopt;
    // Dropping one byte is enough because the tone digit was just shown to be one byte long.
    // Lower-casing first lets LÜ4 reach the ü comparison below and become "lv", tone 4.
    const std::string rest = unicode::lowercased(pinyin.substr(0, pinyin.size() - 1));
    if (rest.empty()) return std::nullopt;
    Syllable syllable{.base = "", .tone = last[0] - '0'};
    for (const auto& character : unicode::characters(rest)) {
        if (character == "ü")
            syllable.base += 'v';
        else if (character.size() == 1 && character[0] >= 'a' && character[0] <= 'z')
            syllable.base += character;
        else
            return std::nullopt;
    }
    return syllable;
}

}  // namespace velomir::MandarinPinyinNormalizer
