#pragma once
// Language hints of the multilingual recognizers and the writing system each is written in.
#include "Velomir/Foundation/RawValues.hpp"

#include <string_view>

namespace velomir {

enum class Script { latin, cyrillic, greek };

enum class Language {
    english, spanish, french, german, italian, portuguese, romanian, dutch, danish, swedish,
    finnish, hungarian, estonian, latvian, lithuanian, maltese, polish, czech, slovak, slovenian,
    croatian, bosnian, russian, ukrainian, belarusian, bulgarian, serbian, greek,
};

constexpr RawValueTable<Language, 28> rawValueTable(Language) {
    return {{{{Language::english, "en"},    {Language::spanish, "es"},
              {Language::french, "fr"},     {Language::german, "de"},
              {Language::italian, "it"},    {Language::portuguese, "pt"},
              {Language::romanian, "ro"},   {Language::dutch, "nl"},
              {Language::danish, "da"},     {Language::swedish, "sv"},
              {Language::finnish, "fi"},    {Language::hungarian, "hu"},
              {Language::estonian, "et"},   {Language::latvian, "lv"},
              {Language::lithuanian, "lt"}, {Language::maltese, "mt"},
              {Language::polish, "pl"},     {Language::czech, "cs"},
              {Language::slovak, "sk"},     {Language::slovenian, "sl"},
              {Language::croatian, "hr"},   {Language::bosnian, "bs"},
              {Language::russian, "ru"},    {Language::ukrainian, "uk"},
              {Language::belarusian, "be"}, {Language::bulgarian, "bg"},
              {Language::serbian, "sr"},    {Language::greek, "el"}}}};
}

constexpr Script script(Language language) {
    if (language == Language::greek) return Script::greek;
    if (language >= Language::russian) return Script::cyrillic;
    return Script::latin;
}

// True as soon as one code point of the text lies outside the script; false for empty text.
// Cyrillic and Greek accept ASCII digits, blank and punctuation besides their own blocks, but
// not ASCII letters.
bool hasNonLatinCharacter(std::string_view text);
bool hasNonCyrillicCharacter(std::string_view text);
bool hasNonGreekCharacter(std::string_view text);
bool hasCharacterOutside(Script script, std::string_view text);

}  // namespace velomir
