#include "Velomir/TTS/FrontEnd/KokoroWeakForms.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <string_view>

namespace velomir::KokoroEspeakFrontEnd {
namespace {

constexpr std::u32string_view kVowels = U"AIOQWYaiuæɑɒɔəɛɜɪʊʌᵻɚ";
constexpr char32_t kPrimary = U'ˈ', kSecondary = U'ˌ';

bool isVowel(char32_t c) { return kVowels.find(c) != std::u32string_view::npos; }

// Whether a reading starts with a vowel sound (stress marks skipped); nothing when it is empty.
std::optional<bool> startsWithVowel(std::string_view reading) {
    for (const auto c : unicode::codePoints(reading)) {
        if (c == kPrimary || c == kSecondary) continue;
        return isVowel(c);
    }
    return std::nullopt;
}

bool has(std::string_view reading, char32_t mark) {
    const auto scalars = unicode::codePoints(reading);
    return std::ranges::find(scalars, mark) != scalars.end();
}

// `mark` before the first vowel, or for a primary stress the first secondary one raised; the
// reading as it is when it has no vowel.
std::string withStress(std::string_view reading, char32_t mark) {
    auto scalars = unicode::codePoints(reading);
    if (mark == kPrimary) {
        const auto secondary = std::ranges::find(scalars, kSecondary);
        if (secondary != scalars.end()) {
            *secondary = kPrimary;
            return unicode::utf8(scalars);
        }
    }
    const auto vowel = std::ranges::find_if(scalars, isVowel);
    if (vowel == scalars.end()) return std::string(reading);
    scalars.insert(vowel, mark);
    return unicode::utf8(scalars);
}

// The reading with its primary stresses made secondary ones.
std::string lowered(std::string_view reading) {
    auto scalars = unicode::codePoints(reading);
    std::ranges::replace(scalars, kPrimary, kSecondary);
    return unicode::utf8(scalars);
}

// "thirteen" to "nineteen", their ordinals and plurals, in any case.
bool isTeenNumeral(std::string_view word) {
    std::string lower(word);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    std::string_view stem = lower;
    for (const std::string_view end : {"s", "th"})
        if (stem.ends_with(end)) stem.remove_suffix(end.size());
    if (!stem.ends_with("teen")) return false;
    stem.remove_suffix(4);
    for (const std::string_view unit : {"thir", "four", "fif", "six", "seven", "eigh", "nine"})
        if (stem == unit) return true;
    return false;
}

// A -teen numeral's reading with the primary stress on its "teen" and a secondary one on its
// first vowel ("fˈɪftin" as fˌɪftˈin), as Kokoro's lexicon writes them; absent when the reading
// has no "tin" after its first vowel.
std::optional<std::string> teenStressed(std::string_view reading) {
    std::u32string scalars;
    for (const auto c : unicode::codePoints(reading))
        if (c != kPrimary && c != kSecondary) scalars += c;
    const auto first = std::size_t(std::ranges::find_if(scalars, isVowel) - scalars.begin());
    const auto teen = scalars.rfind(U"tin");
    if (first == scalars.size() || teen == std::u32string::npos || teen <= first) return std::nullopt;
    scalars.insert(teen + 1, 1, kPrimary);
    scalars.insert(first, 1, kSecondary);
    return unicode::utf8(scalars);
}

bool isCapitalizedWord(std::string_view word) {
    const auto scalars = unicode::codePoints(word);
    if (scalars.empty() || !unicode::isUppercase(scalars.front())) return false;
    return std::ranges::none_of(scalars.begin() + 1, scalars.end(), [](char32_t c) { return unicode::isUppercase(c); });
}

}  // namespace

std::vector<std::optional<std::string>> weakForms(const std::vector<KokoroAneEnglishPhonemizer::TextWord>& words,
                                                  const std::vector<std::string>& readings) {
    std::vector<std::optional<std::string>> forms(words.size());
    for (std::size_t k = 0; k < words.size() && k < readings.size(); ++k) {
        const auto& word = words[k].word;
        const bool clauseStart = k == 0 || words[k - 1].markAfter;
        const bool last = words[k].markAfter || k + 1 == words.size();
        const auto nextIsVowel = last ? std::nullopt : startsWithVowel(readings[k + 1]);
        const bool nextIsLowerCase = !last && !words[k + 1].word.empty() &&
                                     !unicode::isUppercase(unicode::codePoints(words[k + 1].word).front());
        if (isTeenNumeral(word)) {
            if (auto stressed = teenStressed(readings[k]); stressed && *stressed != readings[k]) forms[k] = std::move(stressed);
        } else if (word == "a" || (word == "A" && clauseStart && nextIsLowerCase)) {
            forms[k] = "ɐ";
        } else if (word == "an" || word == "An") {
            forms[k] = "ɐn";
        } else if (word == "to" || word == "To") {
            if (last) forms[k] = "tu";
            else if (nextIsVowel) forms[k] = *nextIsVowel ? "tʊ" : "tə";
        } else if (word == "The") {
            // A secondary stress only: the word alone may carry a primary one (ðˈə), which is lowered.
            if (clauseStart && has(readings[k], kPrimary)) forms[k] = lowered(readings[k]);
            else if (clauseStart && !readings[k].empty() && !has(readings[k], kSecondary))
                forms[k] = withStress(readings[k], kSecondary);
        } else if (isCapitalizedWord(word) && !readings[k].empty() && !has(readings[k], kPrimary)) {
            if (clauseStart) forms[k] = withStress(readings[k], kPrimary);
            else if (!has(readings[k], kSecondary)) forms[k] = withStress(readings[k], kSecondary);
        }
    }
    return forms;
}

}  // namespace velomir::KokoroEspeakFrontEnd
