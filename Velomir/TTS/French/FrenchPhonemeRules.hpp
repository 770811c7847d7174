#pragma once
// The word-level rules of the French synthesis front end, pure functions over phoneme strings
// (Unicode scalars; a nasal vowel is its base vowel and U+0303) and lower-case written words:
// where the stress mark goes, how an acronym is read letter by letter, how pronunciations from
// the built-in table or the neural fallback are corrected from the spelling (script g, the glide
// ɥ, restored and dropped schwas, open e, closed o and eu, the palatal nasal, long ô and û), and
// which consonant a word carries into a following vowel. Lexicon pronunciations are trusted and
// never adjusted; the text pipeline (FrenchTextPipeline.hpp) decides when each rule runs.
//
// The tables are built once, on first use; the spelling patterns are compiled once, and a pattern
// that does not compile leaves its step out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::FrenchPhonology {

inline constexpr char32_t primaryStressMark = U'ˈ';    // U+02C8
inline constexpr char32_t secondaryStressMark = U'ˌ';  // U+02CC

enum class StressMode { primary = 0, secondary = 1, none = 2 };

bool isVowelPhoneme(char32_t scalar);      // a e i o u y ø œ ɛ ɔ ɑ ə ɜ
bool isConsonantPhoneme(char32_t scalar);  // b d f ɡ k l m n p s t v z ʃ ʒ ʁ j w ɲ ŋ
bool isLiquidOrGlide(char32_t scalar);     // ʁ l j

// The position of the vowel that takes the stress: the last vowel, or the one before a final
// ə when there is one; nothing without a vowel.
std::optional<std::size_t> stressVowelIndex(std::u32string_view scalars);
// The mark of `mode` inserted right before the stress vowel; unchanged for `none` or without a vowel.
std::string applyStress(std::string_view phonemes, StressMode mode);
std::string stripStress(std::string_view phonemes);
// The first scalar, and the position of the last scalar, that is not a stress mark.
std::optional<char32_t> firstSoundingScalar(std::string_view phonemes);
std::optional<std::size_t> lastSoundingIndex(std::u32string_view scalars);

// A word as written that is read letter by letter: all capitals, and one letter other than A
// and Y, or two to five letters none of which is a vowel.
bool isSpelledAcronym(std::string_view word);
// The French names of the letters of a lower-case word, each with a secondary stress but the
// last, which has the primary one ("sncf" gives ˌɛsˌɛnsˌeˈɛf).
std::string spellLetters(std::string_view word);

// Table or fallback phonemes corrected with the cues of the written word (lower case; empty for
// an elided prefix).
std::string adjustPhonemes(std::string_view phonemes, std::string_view word);
// The phonemes of `word` with the consonant it carries into a following vowel, if any.
std::string applyLiaison(std::string_view word, std::string_view phonemes);

// Capture group 1 of every match of `pattern` in `text` (matches without it skipped); nothing
// when the pattern does not compile.
std::vector<std::string> groupOneCaptures(std::string_view text, std::string_view pattern);

}  // namespace velomir::FrenchPhonology
