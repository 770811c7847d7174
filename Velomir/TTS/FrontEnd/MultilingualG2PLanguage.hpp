#pragma once
// The nine languages of the multilingual G2P model, each with the tag it was trained with (its
// raw value) and the two-letter prefixes of the Kokoro voices that speak it.
#include "Velomir/Foundation/RawValues.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velomir {

enum class MultilingualG2PLanguage {
    americanEnglish, britishEnglish, spanish, french, hindi, italian, japanese, brazilianPortuguese, mandarinChinese
};

constexpr RawValueTable<MultilingualG2PLanguage, 9> rawValueTable(MultilingualG2PLanguage) {
    using L = MultilingualG2PLanguage;
    return {{{{L::americanEnglish, "eng-us"}, {L::britishEnglish, "eng-uk"}, {L::spanish, "spa"}, {L::french, "fra"},
              {L::hindi, "hin"}, {L::italian, "ita"}, {L::japanese, "jpn"}, {L::brazilianPortuguese, "por-bz"},
              {L::mandarinChinese, "cmn"}}}};
}

// The tag the model was trained with: the raw value.
std::string_view charsiuCode(MultilingualG2PLanguage language);
// What goes before the word: "<" + tag + ">: ".
std::string prefix(MultilingualG2PLanguage language);
// The language of a Kokoro voice by its first two characters, case-sensitively ("af_heart" and
// "af" give americanEnglish, "zf_001" mandarinChinese); absent for a shorter name or another
// prefix.
std::optional<MultilingualG2PLanguage> languageFromKokoroVoice(std::string_view voice);

}  // namespace velomir
