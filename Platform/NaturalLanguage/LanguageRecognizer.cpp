/*
 * Guesses the languages of a text with the CLD2 detector and returns them with shares that add up
 * to one before the list is cut. Text gathers in `text_` through processString() until reset(),
 * and each call of languageHypotheses() judges all of it afresh. When the detector calls its
 * result unreliable, a short text written in one script gets that script's main language instead.
 * Empty, oversized or malformed text yields an empty list.
 */
#include "Platform/NaturalLanguage/LanguageRecognizer.hpp"

#include <cstdio>  // the detector's header uses FILE without including it
#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>

namespace naturallanguage {
namespace {

// The detector still writes a few retired ISO 639 codes.
std::string currentCode(std::string code) {
    static const std::map<std::string, std::string> renamed{{"iw", "he"}, {"jw", "jv"}, {"in", "id"}, {"ji", "yi"}};
    auto found = renamed.find(code);
    // A code that isn't in the table passes through unchanged, so "en" stays "en" while "iw"
    // becomes "he".
    return found == renamed.end() ? code : found->second;
}

// A few letters of one script say little to the detector, which then names nothing; for a script
// that one language dominates, that language is the answer. Latin and Common text, and texts long
// enough for the detector to have judged, get none.
constexpr int kMostLettersForScriptGuess = 12;

std::optional<std::string> mainLanguageOfScript(UScriptCode script) {
    // Latin is left out on purpose, as too many languages share it. Han alone gives "zh", so a
    // short Japanese text gets "ja" only if all its letters are Hiragana or all are Katakana.
    static const std::map<UScriptCode, std::string> languages{
        {USCRIPT_CYRILLIC, "ru"},  {USCRIPT_GREEK, "el"},    {USCRIPT_ARABIC, "ar"},   {USCRIPT_HEBREW, "he"},
        {USCRIPT_HAN, "zh"},       {USCRIPT_HIRAGANA, "ja"}, {USCRIPT_KATAKANA, "ja"}, {USCRIPT_HANGUL, "ko"},
        {USCRIPT_THAI, "th"},      {USCRIPT_DEVANAGARI, "hi"}, {USCRIPT_ARMENIAN, "hy"}, {USCRIPT_GEORGIAN, "ka"},
        {USCRIPT_BENGALI, "bn"},   {USCRIPT_TAMIL, "ta"},    {USCRIPT_TELUGU, "te"},   {USCRIPT_KANNADA, "kn"},
        {USCRIPT_MALAYALAM, "ml"}, {USCRIPT_GUJARATI, "gu"}, {USCRIPT_GURMUKHI, "pa"}, {USCRIPT_KHMER, "km"},
        {USCRIPT_LAO, "lo"},       {USCRIPT_ETHIOPIC, "am"}, {USCRIPT_MYANMAR, "my"},  {USCRIPT_SINHALA, "si"},
    };
    auto found = languages.find(script);
    if (found == languages.end()) return std::nullopt;
    return found->second;
}

// The main language of the one script all letters of a short text are written in, if any.
std::optional<std::string> shortTextScriptLanguage(const std::string& text) {
    std::optional<UScriptCode> script;
    int letters = 0;
    int32_t at = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (at < length) {
        UChar32 c;
        // Decodes one code point and moves `at` past all its bytes; a negative `c` marks malformed
        // UTF-8.
        U8_NEXT(text.data(), at, length, c);
        if (c < 0) return std::nullopt;
        // Digits, spaces and punctuation neither count nor decide the script, so "Привет, 123!"
        // has six letters, all Cyrillic, and gives "ru".
        if (!u_isalpha(c)) continue;
        UErrorCode status = U_ZERO_ERROR;
        UScriptCode letterScript = uscript_getScript(c, &status);
        // A second script ends the guess at once: Han followed by Hiragana gives no answer, not
        // "zh".
        if (U_FAILURE(status) || (script && *script != letterScript)) return std::nullopt;
        script = letterScript;
        // Twelve letters still get a guess; the thirteenth ends it.
        if (++letters > kMostLettersForScriptGuess) return std::nullopt;
    }
    // `script` is still unset when the text held no letters at all, such as "123".
    return script ? mainLanguageOfScript(*script) : std::nullopt;
}

}  // namespace

void LanguageRecognizer::processString(std::string_view text) {
    // The newline keeps the last word of one piece from running into the first of the next: "ab"
    // then "cd" is judged as "ab\ncd". Empty pieces add no separator.
    if (!text_.empty() && !text.empty()) text_ += '\n';
    text_ += text;
}

void LanguageRecognizer::reset() { text_.clear(); }

std::vector<LanguageHypothesis> LanguageRecognizer::languageHypotheses(size_t maximum) const {
    std::vector<LanguageHypothesis> hypotheses;
    // The detector and the script scan both count bytes in a 32-bit int, so longer text is turned
    // away before the casts below could overflow.
    if (maximum == 0 || text_.empty() || text_.size() > static_cast<size_t>(INT_MAX)) return hypotheses;

    CLD2::CLDHints hints{nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    // The detector fills exactly three slots, padding with the unknown language, so these arrays
    // must keep that size.
    CLD2::Language languages[3];
    int percents[3] = {0, 0, 0};
    double scores[3];
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    CLD2::ExtDetectLanguageSummaryCheckUTF8(text_.data(), static_cast<int>(text_.size()), true, &hints, 0,
                                            languages, percents, scores, nullptr, &textBytes, &reliable,
                                            &validPrefix);
    // A valid prefix shorter than the text means malformed UTF-8 somewhere. The whole text then
    // gets no answer, not a guess from its readable part.
    if (validPrefix != static_cast<int>(text_.size())) return hypotheses;
    if (!reliable) {
        // The script guess comes alone and with probability 1.0, so it fits any `maximum` of at
        // least one.
        if (auto language = shortTextScriptLanguage(text_)) hypotheses.push_back({*language, 1.0});
        return hypotheses;
    }

    int named = 0;
    for (int i = 0; i < 3; ++i) {
        // Skips padding and slots without a share, so `named` sums only the languages that are
        // returned.
        if (languages[i] == CLD2::UNKNOWN_LANGUAGE || languages[i] == CLD2::TG_UNKNOWN_LANGUAGE || percents[i] <= 0)
            continue;
        hypotheses.push_back({currentCode(CLD2::LanguageCode(languages[i])), static_cast<double>(percents[i])});
        named += percents[i];
    }
    // Rescales the percentages over the named languages: 60 and 30 with the rest unknown become
    // 60/90 and 30/90, about 0.67 and 0.33. If none was named the list is empty, so nothing is
    // divided by zero.
    for (auto& hypothesis : hypotheses) hypothesis.probability /= named;
    // A stable sort keeps the detector's own order between equal shares.
    std::stable_sort(hypotheses.begin(), hypotheses.end(),
                     [](const auto& a, const auto& b) { return a.probability > b.probability; });
    // Cut only after rescaling, so with a `maximum` of 1 the example above returns 0.67, not 1.0.
    if (hypotheses.size() > maximum) hypotheses.resize(maximum);
    return hypotheses;
}

}  // namespace naturallanguage
