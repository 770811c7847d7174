#pragma once
// The text-normalization library's written-to-spoken grammars (nemo_tn_fst of
// libvelomir-textnorm) for the synthesis front end: "$5" as "five dollars" in the languages the
// library serves.
#include "Velomir/Foundation/RawValues.hpp"

#include <string>
#include <string_view>

namespace velomir::NemoTextNormalizer {

enum class Language { english, mandarin, japanese, french, spanish, german, hindi };

// The library's two-letter codes, matched exactly ("en", never "EN" or "en-US").
constexpr RawValueTable<Language, 7> rawValueTable(Language) {
    return {{{{Language::english, "en"},
              {Language::mandarin, "zh"},
              {Language::japanese, "ja"},
              {Language::french, "fr"},
              {Language::spanish, "es"},
              {Language::german, "de"},
              {Language::hindi, "hi"}}}};
}

// The library is linked in, so it is always there.
inline constexpr bool isAvailable = true;

// The library's spoken form of `text`, each NUL read as a space; `text` itself when the library
// gives no result (text that is no valid UTF-8). Never fails; safe from any thread.
std::string normalize(std::string_view text, Language language);

}  // namespace velomir::NemoTextNormalizer
