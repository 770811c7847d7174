#pragma once
// Japanese text made ready for the dictionary: a wave dash or full-width tilde between numbers
// becomes から, small phonetic-extension katakana become full size, the text takes the
// compatibility-composed form and each run of ASCII digits is replaced by its reading in kana,
// counted the Japanese way (units 10, 100, 1000, まん, おく, with the sound changes of 300, 600,
// 800, 3000 and 8000); a run of ten digits or more is read digit by digit. Pure functions.
#include <string>
#include <string_view>
#include <vector>

namespace velomir::JapaneseCutlet {

std::string preprocess(std::string_view text);
// The reading of a string of ASCII digits, without spaces.
std::string readDigits(std::string_view digits);
// The reading of digit characters, its parts separated by single spaces.
std::string readNumber(const std::vector<char>& digits);

}  // namespace velomir::JapaneseCutlet

namespace velomir {
// Half-width katakana widened and ～ before a digit turned into 〜: what Kokoro's Japanese
// voices get before the general text normalization.
std::string normalizeJapaneseForLanguage(std::string_view text);
}  // namespace velomir
