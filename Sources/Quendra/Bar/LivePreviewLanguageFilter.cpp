/*
 * Decides whether a line is shown or skipped through a row of cheap checks that each can let the
 * line through, with the recognizer asked last. Language tags are cut down to base codes on both
 * sides, so en-AU and en-GB count as the same language. The line is skipped only if the strongest
 * hypothesis is foreign and near certain while the user's own languages together weigh next to
 * nothing.
 */
#include "Sources/Quendra/Bar/LivePreviewLanguageFilter.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"

#include <cstddef>
#include <set>

namespace quendra {
namespace {

constexpr size_t kMostHypotheses = 12;
// Latin text needs a few words before a recognizer can tell languages apart; other scripts
// narrow it down within two letters.
constexpr size_t kLatinLettersToJudge = 8;
constexpr size_t kOtherLettersToJudge = 2;
constexpr double kCertainTop = 0.95;
constexpr double kMostOwnLanguageWeight = 0.02;

bool isLatinLetter(char32_t c) {
    return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0xC0 && c <= 0x2AF) ||
           (c >= 0x1E00 && c <= 0x1EFF);
}

bool tooShortToJudge(std::string_view text) {
    size_t latin = 0;
    size_t other = 0;
    for (const auto& character : unicode::characters(text)) {
        // Only the first code point counts, so an accent in a code point of its own does not make
        // a second letter.
        char32_t first = unicode::codePoints(character).front();
        if (!unicode::isLetter(first)) continue;
        if (isLatinLetter(first)) ++latin;
        else ++other;
    }
    // A tie counts as Latin: with one letter of each, eight are needed. Text with no letters has 0
    // of 8 and is too short.
    size_t needed = latin >= other ? kLatinLettersToJudge : kOtherLettersToJudge;
    return latin + other < needed;
}

}  // namespace

std::string baseLanguageCode(std::string_view identifier) {
    // Returns in the first round, as only the first piece matters: zh-Hans-CN stops at zh.
    for (const auto& piece : unicode::splitAtAnyOf(unicode::lowercased(identifier), "-_")) {
        if (piece == "no" || piece == "nn") return "nb";
        return piece;
    }
    return {};
}

std::optional<std::string> shouldShowLiveLine(std::string_view line, const std::vector<std::string>& languages,
                                              const std::optional<std::string>& dictationLanguage) {
    return shouldShowLiveLine(line, languages, dictationLanguage, [](std::string_view text) {
        naturallanguage::LanguageRecognizer recognizer;
        recognizer.processString(text);
        return recognizer.languageHypotheses(kMostHypotheses);
    });
}

std::optional<std::string> shouldShowLiveLine(std::string_view line, const std::vector<std::string>& languages,
                                              const std::optional<std::string>& dictationLanguage,
                                              const LanguageHypotheses& recognize) {
    std::set<std::string> allowed;
    for (const auto& language : languages) allowed.insert(baseLanguageCode(language));
    if (dictationLanguage) allowed.insert(baseLanguageCode(*dictationLanguage));
    if (allowed.empty()) return std::nullopt;
    // Comes before the length check, so a line that looks Japanese passes however short it is,
    // without recognition.
    if (allowed.count("ja") && looksJapanese(line)) return std::nullopt;
    if (tooShortToJudge(line)) return std::nullopt;

    auto hypotheses = recognize(line);
    if (hypotheses.empty()) return std::nullopt;
    const naturallanguage::LanguageHypothesis* top = &hypotheses.front();
    for (const auto& hypothesis : hypotheses)
        if (hypothesis.probability > top->probability) top = &hypothesis;
    auto topCode = baseLanguageCode(top->language);
    if (allowed.count(topCode)) return std::nullopt;

    // The user's languages add up: en at 0.01 and fr at 0.015 make 0.025, above 0.02, so the line
    // shows even with de at 0.96.
    double ownWeight = 0;
    for (const auto& hypothesis : hypotheses)
        if (allowed.count(baseLanguageCode(hypothesis.language))) ownWeight += hypothesis.probability;
    if (top->probability >= kCertainTop && ownWeight <= kMostOwnLanguageWeight) return topCode;
    return std::nullopt;
}

}  // namespace quendra
