#pragma once
// English text made readable for a pronunciation lexicon before it is phonemized: titles and
// street designators are read by their neighbours (EnglishAbbreviations) and Roman numerals used
// as list or bracket labels become words, then the library's English grammars
// (NemoTextNormalizer) speak the text; only when they give it back unchanged do the front end's
// own passes read clock times ("7:45 p.m." as "seven forty five PM", the letters to be spelled), decades, decimals,
// ordinals, zero-led digit strings, years from 1000 to 2099 and other whole numbers. Number
// words come from the say-as readings, their hyphens turned into blanks.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velomir {

// A longer text goes the whole road sentence by sentence (unicode::sentencePieces), the white
// space between sentences kept as written, so its cost grows with its length and no more; a word
// longer than the bound is kept as written.
inline constexpr std::size_t maximumWholeEnglishTextBytes = 2048;

// The normalized text. Never fails; safe from any thread.
std::string normalizeEnglishText(std::string_view text);

// The same road with another grammar step in the library's place: `grammars` gets the text
// after the Roman numerals and answers with its spoken form (the text itself for none).
using EnglishGrammarStep = std::function<std::string(const std::string&)>;
std::string normalizeEnglishText(std::string_view text, const EnglishGrammarStep& grammars);

// The stages on their own: the Roman-numeral labels, and the seven passes after the grammars.
std::string expandingRomanNumeralLabels(std::string_view text);
std::string applyingEnglishFallbackPasses(std::string_view text);

}  // namespace velomir
