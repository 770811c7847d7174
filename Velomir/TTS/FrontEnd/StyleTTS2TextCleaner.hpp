#pragma once
// The StyleTTS2 symbol table and its encoder: phoneme text (IPA with punctuation and blanks) to
// the token ids the StyleTTS2 models read. 177 symbols: the pad "$" (id 0), 16 punctuation marks
// with the blank, the Latin letters, then 108 IPA characters; a character is a user-perceived
// character, so the apostrophe with a combining vertical line below is one symbol (174). The
// Ostrel engine's front end encodes with it too. The tables are built once and only read.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir::StyleTTS2TextCleaner {

inline constexpr std::string_view pad = "$";
inline constexpr std::string_view punctuation = ";:,.!?\u00A1\u00BF\u2014\u2026\"\u00AB\u00BB\u201C\u201D ";
inline constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view lettersIPA =
    "\u0251\u0250\u0252\u00E6\u0253\u0299\u03B2\u0254\u0255\u00E7\u0257\u0256\u00F0\u02A4\u0259\u0258"
    "\u025A\u025B\u025C\u025D\u025E\u025F\u0284\u0261\u0260\u0262\u029B\u0266\u0267\u0127\u0265\u029C"
    "\u0268\u026A\u029D\u026D\u026C\u026B\u026E\u029F\u0271\u026F\u0270\u014B\u0273\u0272\u0274\u00F8"
    "\u0275\u0278\u03B8\u0153\u0276\u0298\u0279\u027A\u027E\u027B\u0280\u0281\u027D\u0282\u0283\u0288"
    "\u02A7\u0289\u028A\u028B\u2C71\u028C\u0263\u0264\u028D\u03C7\u028E\u028F\u0291\u0290\u0292\u0294"
    "\u02A1\u0295\u02A2\u01C0\u01C1\u01C2\u01C3\u02C8\u02CC\u02D0\u02D1\u02BC\u02B4\u02B0\u02B1\u02B2"
    "\u02B7\u02E0\u02E4\u02DE\u2193\u2191\u2192\u2197\u2198'\u0329'\u1D7B";

// pad, punctuation, letters and lettersIPA, character by character (each in NFC).
const std::vector<std::string>& symbols();
// Character (NFC) -> its place in symbols().
const std::unordered_map<std::string, std::int32_t>& symbolToId();
std::size_t vocabularySize();

// The ids of the text's characters that are in the table, in order, after the pad id 0 when
// `addPad`; any other character (a letter with a combining mark among them) is left out whole.
std::vector<std::int32_t> encode(std::string_view text, bool addPad = true);

}  // namespace velomir::StyleTTS2TextCleaner
