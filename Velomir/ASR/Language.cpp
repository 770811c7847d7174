/*
 * Checks text against the Unicode ranges accepted for a script. The three named checks only pick
 * the script for hasCharacterOutside, which decodes the text and stops at the first code point
 * isInScript rejects.
 */
#include "Velomir/ASR/Language.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir {
namespace {

bool within(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

bool isAsciiLetter(char32_t c) { return within(c, 'A', 'Z') || within(c, 'a', 'z'); }

bool isInScript(Script script, char32_t c) {
    switch (script) {
    case Script::latin:
        // The control codes 0x80 to 0x9F lie between the first two ranges and count as outside;
        // 0x300 to 0x36F lets letters with separate combining accents pass.
        return within(c, 0x20, 0x7F) || within(c, 0xA0, 0x24F) || within(c, 0x300, 0x36F) ||
               within(c, 0x1E00, 0x1EFF);
    case Script::cyrillic:
        return (within(c, 0x20, 0x7F) && !isAsciiLetter(c)) || within(c, 0x400, 0x4FF);
    case Script::greek:
        // 0x300 to 0x3FF takes in the combining accents together with the Greek block.
        return (within(c, 0x20, 0x7F) && !isAsciiLetter(c)) || within(c, 0x300, 0x3FF) ||
               within(c, 0x1F00, 0x1FFF);
    }
    return false;
}

}  // namespace

bool hasCharacterOutside(Script script, std::string_view text) {
    for (char32_t c : unicode::codePoints(text))
        if (!isInScript(script, c)) return true;
    return false;
}

bool hasNonLatinCharacter(std::string_view text) { return hasCharacterOutside(Script::latin, text); }
bool hasNonCyrillicCharacter(std::string_view text) {
    return hasCharacterOutside(Script::cyrillic, text);
}
bool hasNonGreekCharacter(std::string_view text) { return hasCharacterOutside(Script::greek, text); }

}  // namespace velomir
