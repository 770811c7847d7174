#pragma once
// One Spanish word as the phonemes the Kokoro engine's Spanish voices read, in a Castilian
// pronunciation (θ for c before e or i and for z, x for j, ʎ for ll): letters become phones,
// phones are grouped into syllables (glides, hiatus, onset clusters), the stressed syllable is
// found from the written accent or the word's ending, and "ˈ" or "ˌ" stands before its vowel.
// The softening and assimilation between neighbouring phones is left to the sentence converter
// (SpanishG2P.hpp). Every function is pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::SpanishG2P {

enum class Stress { primary, secondary, none };
enum class SegmentKind { consonant, vowel, glide };

struct Segment {
    std::string phone;  // empty for a medial h, which only keeps its neighbours apart
    SegmentKind kind = SegmentKind::consonant;
    bool accented = false;  // written á é í ó ú
};

struct Syllable {
    std::vector<std::size_t> onset, nucleus, coda;  // positions in the segment list
};

inline constexpr char32_t primaryStressMark = U'ˈ';
inline constexpr char32_t secondaryStressMark = U'ˌ';
inline constexpr std::u32string_view letters = U"abcdefghijklmnopqrstuvwxyzáéíóúüñ";
inline constexpr std::u32string_view vowelLetters = U"aeiouáéíóúü";

// The word's phonemes with stress marks as `stress` asks; empty for a word without letters.
// Adverbs in -mente of seven letters or more carry two primary stresses.
std::string phonemizeWord(std::string_view word, Stress stress);

// The Spanish letters of `text`; other letters lose their diacritics when that leaves Spanish
// letters (à gives a, ç gives c), anything else is dropped (digits, ß, œ).
std::string keepLetters(std::string_view text);
// `text` without the scalars of the Unicode Diacritic property.
std::string removeDiacritics(std::string_view text);
// á é í ó ú ü as a e i o u u; any other character as it is.
char32_t baseVowel(char32_t character);
std::vector<Segment> segments(std::u32string_view letters);
// Resolves the glides (some become vowels, in place) and groups the segments; nothing when no
// segment is a vowel or a glide.
std::optional<std::vector<Syllable>> syllabify(std::vector<Segment>& segments);
// The index of the stressed syllable of the lower-case word `word`.
std::size_t stressedSyllable(std::u32string_view word, const std::vector<Segment>& segments,
                             const std::vector<Syllable>& syllables);
// The nucleus text before and from the stress position ("ai" after the mark is written "I").
std::pair<std::string, std::string> splitNucleus(const std::vector<std::size_t>& nucleus,
                                                 const std::vector<Segment>& segments);

}  // namespace velomir::SpanishG2P
