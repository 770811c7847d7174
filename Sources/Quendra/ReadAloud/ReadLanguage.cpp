/*
 * Splits text into sentences and chooses the language to read it in, preferring a wrong "don't
 * know" to a wrong language. `language` tries two guesses in order, each through
 * `dominantLanguage`: first on the lower-case words alone, then on the whole text with common
 * words as a second witness. When neither holds, the caller's preferred language is used, which
 * `preferredLanguageCode` can supply.
 */
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"

#include <map>
#include <set>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/NaturalLanguage/LanguageRecognizer.hpp"
#include "Platform/NaturalLanguage/SentenceTokenizer.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra::ReadAloud {
namespace {

constexpr double kConfidentProbability = 0.9;
// Below this many letters in lower-case words, the first guess is not tried.
constexpr size_t kLettersForWordGuess = 30;
constexpr size_t kCommonWordHits = 2;

// Frequent short words of the languages whose short texts the recognizer guesses least surely.
const std::map<std::string, std::set<std::string>, std::less<>>& commonWords() {
    // Entries must be lower case and start and end with a letter, because words are looked up in
    // the form commonWordForm gives them. A language without an entry can't be chosen by the
    // second guess.
    static const std::map<std::string, std::set<std::string>, std::less<>> words{
        {"de",
         {"der", "die", "das", "und", "ist", "nicht", "ich", "du", "wir", "ihr", "sie", "es", "ein", "eine", "einen",
          "den", "dem", "des", "mit", "auf", "für", "von", "zu", "bei", "nach", "aus", "habe", "hat", "haben", "bin",
          "sind", "war", "wird", "kann", "auch", "noch", "aber", "oder", "wie", "heute", "mir", "mich", "dir",
          "sich"}},
        {"fr",
         {"le", "la", "les", "un", "une", "des", "du", "et", "est", "sont", "je", "tu", "il", "elle", "nous", "vous",
          "ils", "ne", "pas", "que", "qui", "avec", "pour", "dans", "sur", "à", "au", "aux", "ce", "cette", "mais",
          "suis", "ai", "très", "demain", "aujourd'hui"}},
        {"es",
         {"el", "la", "los", "las", "un", "una", "y", "es", "está", "son", "yo", "tú", "nosotros", "que", "con",
          "para", "por", "del", "al", "en", "lo", "se", "pero", "muy", "hoy", "mañana", "tengo", "hay"}},
    };
    return words;
}

// Counts code points, not bytes, so "é" is one letter although it takes two bytes or more in
// UTF-8.
size_t letterCount(std::u32string_view codePoints) {
    size_t letters = 0;
    for (char32_t c : codePoints) letters += unicode::isLetter(c) ? 1 : 0;
    return letters;
}

// A word counts for the first guess when it has a letter and its first letter is not upper case.
bool startsLowerCase(std::u32string_view codePoints) {
    for (char32_t c : codePoints)
        if (unicode::isLetter(c)) return !unicode::isUppercase(c);
    // Text without a letter, such as "-" or "2024", is left out of the first guess.
    return false;
}

// Lower-cased, without the non-letters at both ends ("Ça," -> "ça", "aujourd'hui" stays whole).
std::string commonWordForm(std::string_view word) {
    std::u32string points = unicode::codePoints(unicode::lowercased(word));
    size_t begin = 0, end = points.size();
    while (begin < end && !unicode::isLetter(points[begin])) ++begin;
    while (end > begin && !unicode::isLetter(points[end - 1])) --end;
    // A word with no letters ends up empty, which is in none of the word sets.
    return unicode::utf8(std::u32string_view(points).substr(begin, end - begin));
}

}  // namespace

std::vector<std::string> sentences(std::string_view text) {
    std::vector<std::string> list;
    for (naturallanguage::TextRange range : naturallanguage::sentenceRanges(text)) {
        // The range holds start and end positions, while substr wants a length, hence the
        // subtraction.
        std::string sentence = unicode::trimmedWhitespace(text.substr(range.start, range.end - range.start));
        if (!sentence.empty()) list.push_back(std::move(sentence));
    }
    // Callers always get at least one entry. Empty or blank text comes back as it was, untrimmed.
    if (list.empty()) list.emplace_back(text);
    return list;
}

std::string preferredLanguageCode(const foundation::LanguagePreferences& preferences,
                                  std::string_view systemVoiceLanguage) {
    auto languages = preferences.preferredLanguages();
    if (!languages.empty()) {
        const std::string& first = languages.front();
        // Without a separator find_first_of gives npos and the whole entry is kept, so "sv" stays
        // "sv". An entry like "-x" gives an empty code and falls through to the system voice,
        // without trying the later preferences.
        std::string code = first.substr(0, first.find_first_of("-_"));
        if (!code.empty()) return code;
    }
    return std::string(systemVoiceLanguage.substr(0, 2));
}

std::optional<std::string> dominantLanguage(std::string_view text) {
    naturallanguage::LanguageRecognizer recognizer;
    recognizer.processString(text);
    auto hypotheses = recognizer.languageHypotheses(1);
    // A probability of exactly 0.9 is accepted. The empty check must come first, because front()
    // needs an element.
    if (hypotheses.empty() || hypotheses.front().probability < kConfidentProbability) return std::nullopt;
    return hypotheses.front().language;
}

std::string language(std::string_view text, std::string_view preferred) {
    const std::vector<std::string> words = unicode::splitAtWhitespace(text);

    std::vector<std::string> lowerCaseWords;
    size_t letters = 0;
    for (const std::string& word : words) {
        std::u32string points = unicode::codePoints(word);
        if (!startsLowerCase(points)) continue;
        // Only the words kept for the guess add letters, so a long list of capitalised names still
        // counts as zero.
        letters += letterCount(points);
        lowerCaseWords.push_back(word);
    }
    // "Ich habe den Termin verschoben." keeps habe, den and verschoben: 4 + 3 + 10 = 17 letters,
    // too few, so it goes on to the second guess. Text with enough letters goes on too when the
    // recognizer isn't sure.
    if (letters >= kLettersForWordGuess)
        if (auto code = dominantLanguage(unicode::joined(lowerCaseWords, " "))) return *code;

    if (auto code = dominantLanguage(text)) {
        auto common = commonWords().find(*code);
        if (common != commonWords().end()) {
            size_t hits = 0;
            // Every occurrence counts, so one common word used twice makes two hits. In the German
            // sentence above, "ich", "habe" and "den" give three.
            for (const std::string& word : words) hits += common->second.count(commonWordForm(word));
            // One hit is not enough: a single "und" between names in an English title must not
            // switch the voice to German.
            if (hits >= kCommonWordHits) return *code;
        }
    }
    return std::string(preferred);
}

}  // namespace quendra::ReadAloud
