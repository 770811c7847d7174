#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"

#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/EnglishNumberWords.hpp"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace quendra {
namespace nl = naturallanguage;
namespace {

using Pattern = std::optional<nl::Regex>;
using WordSet = std::unordered_set<std::string>;

constexpr std::string_view terminalApps[] = {"Terminal", "iTerm2", "iTerm", "Ghostty", "Warp",
                                             "WezTerm",  "kitty",  "Alacritty", "Hyper", "Tabby"};
constexpr std::string_view negationCorrectionCues[] = {"no wait", "no, wait", "scratch that",
                                                       "i mean", "actually", "sorry"};
constexpr std::string_view keepCapitalWords[] = {"I", "I'm", "I've", "I'll", "I'd"};

// The text in lower case, its typographic apostrophes made straight.
std::string loweredWithStraightApostrophes(std::string_view text) {
    std::string lowered = unicode::lowercased(text);
    for (const char* apostrophe : {"\u2019", "\u2018"}) lowered = unicode::replacingOccurrences(lowered, apostrophe, "'");
    return lowered;
}

const WordSet& freeWords() {
    static const WordSet words = {
        "um", "uh", "uhm", "erm", "like", "so", "okay", "ok", "you", "know", "no", "wait", "actually",
        "i", "mean", "sorry", "scratch", "that", "new", "line", "paragraph", "bullet", "points",
        "point", "list", "first", "second", "third", "fourth", "step", "one", "two", "three",
        "firstly", "secondly", "then", "next", "finally", "and", "a", "the"};
    return words;
}

// Closed-class words (articles, pronouns, prepositions, conjunctions, auxiliaries) and the
// hedges a cleanup may smooth away: leaving one out changes no content. The negations are the
// negation check's.
const WordSet& functionWords() {
    static const WordSet words = {
        "an", "this", "these", "those", "my", "your", "his", "her", "its", "our", "their", "some", "any",
        "each", "every", "all", "both", "either", "such", "what", "which", "who", "whom", "whose", "me", "he",
        "him", "she", "it", "we", "us", "they", "them", "myself", "yourself", "itself", "ourselves",
        "themselves", "of", "to", "in", "on", "at", "by", "for", "with", "from", "about", "as", "into", "onto",
        "over", "under", "up", "down", "out", "off", "through", "after", "before", "between", "during", "within",
        "around", "or", "but", "if", "because", "than", "when", "while", "though", "although", "whether", "be",
        "am", "is", "are", "was", "were", "been", "being", "have", "has", "had", "do", "does", "did", "will",
        "would", "shall", "should", "can", "could", "may", "might", "must", "let", "just", "really", "very",
        "quite", "pretty", "maybe", "perhaps", "also", "too", "even", "still", "now", "here", "there", "well",
        "basically", "literally", "kind", "sort", "kinda", "sorta", "gonna", "wanna", "gotta", "cause", "oh", "hey",
        "hi", "yeah", "yep", "right", "alright", "not",
        "never", "nor", "neither", "nothing", "none", "without"};
    return words;
}

// Words the fact guard reads as numbers, units and addresses ("twenty five" is 25, "percent" %,
// "dot" a point of an address): whether a rewrite kept them is its check.
bool isFactWord(const std::string& word) {
    static const WordSet units = {"percent", "dollar", "dollars", "euro", "euros", "pound", "pounds",
                                  "cent",    "cents",  "yen",     "dot",    "o'clock"};
    return (!word.empty() && unicode::isDigit(static_cast<unsigned char>(word[0]))) || units.count(word) ||
           velomir::englishNumberWord(word).has_value();
}

// A contraction of a closed-class word ("I'm", "let's", "we'll", "don't").
bool isFunctionContraction(const std::string& word) {
    const size_t apostrophe = word.find('\'');
    if (apostrophe == std::string::npos) return false;
    if (word.size() >= 3 && word.compare(word.size() - 3, 3, "n't") == 0) return true;
    const std::string stem = word.substr(0, apostrophe);
    return functionWords().count(stem) || freeWords().count(stem);
}

// The lower-case words of a text, apostrophes (typographic ones made straight) and hyphens
// inside them kept ("let's", "e-mail").
std::vector<std::string> hyphenatedWords(std::string_view text) {
    const std::string lowered = loweredWithStraightApostrophes(text);
    std::vector<std::string> words;
    for (auto& run : unicode::runsWhere(lowered, [](char32_t c) {
             return unicode::isLetter(c) || unicode::isDigit(c) || c == U'\'' || c == U'-';
         })) {
        std::string word = unicode::trimmed(run, U"'-");
        if (!word.empty()) words.push_back(std::move(word));
    }
    return words;
}

// A word's letters and digits alone.
std::string lettersAndDigitsOf(std::string_view word) {
    std::string letters;
    for (char c : word)
        if (c != '\'' && c != '-') letters += c;
    return letters;
}

// Whether the answer holds `word` in another spelling: written together or apart ("e-mail"), a
// possessive or plural ending, or a longer form of it ("ticket", "tickets").
bool keptInAnotherForm(std::string word, const std::vector<std::string>& answerWords, const std::string& answerLetters) {
    if (word.size() >= 2 && word.compare(word.size() - 2, 2, "'s") == 0) word.resize(word.size() - 2);
    const std::string letters = lettersAndDigitsOf(word);
    if (letters.size() >= 4 && answerLetters.find(letters) != std::string::npos) return true;
    return std::any_of(answerWords.begin(), answerWords.end(), [&](const std::string& other) {
        const std::string& shorter = other.size() < letters.size() ? other : letters;
        const std::string& longer = other.size() < letters.size() ? letters : other;
        return shorter.size() >= 4 && longer.compare(0, shorter.size(), shorter) == 0;
    });
}

// The words of `rules` a right cleanup leaves out although they are no filler: those of the
// clauses a spoken correction takes back, and those a restarted phrase abandoned.
WordSet takenBackWords(std::string_view rules) {
    WordSet words;
    for (const auto& clause : FactGuard::correctedClauses(rules))
        for (auto& word : hyphenatedWords(clause)) words.insert(std::move(word));
    const std::vector<std::string> spoken = letterWords(unicode::lowercased(rules));
    for (const Restart& restart : restarts(spoken))
        for (size_t at = restart.first + 3; at < restart.again; ++at) words.insert(spoken[at]);
    return words;
}

const WordSet& negationWords() {
    static const WordSet words = {"not",  "never", "cannot",  "nothing", "nobody",
                                  "none", "neither", "nor",   "nowhere", "without"};
    return words;
}

const Pattern& greetingStart() {
    static const Pattern pattern =
        nl::Regex::compile("^(hi|hey|hello|dear|good morning|good afternoon)\\b[^.!?]{0,30},");
    return pattern;
}

const Pattern& listLine() {
    static const Pattern pattern = nl::Regex::compile("^(- |\\d+\\. )");
    return pattern;
}

WordSet contentWords(std::string_view text) {
    const std::string lowered = loweredWithStraightApostrophes(text);
    auto words = unicode::runsWhere(lowered, [](char32_t c) {
        return unicode::isLetter(c) || unicode::isDigit(c) || c == U'\'';
    });
    return WordSet(words.begin(), words.end());
}

size_t countMissing(const WordSet& from, const WordSet& in) {
    return static_cast<size_t>(std::count_if(from.begin(), from.end(), [&](const std::string& word) {
        return !in.count(word) && !freeWords().count(word);
    }));
}

std::string escapedForPattern(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}-/#&~ ").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

bool startsWithCaseInsensitive(std::string_view text, std::string_view prefix) {
    std::string lowered = unicode::lowercased(text);
    std::string loweredPrefix = unicode::lowercased(prefix);
    return lowered.compare(0, loweredPrefix.size(), loweredPrefix) == 0;
}

}  // namespace

bool isTerminal(std::string_view app) {
    const std::string lowered = unicode::lowercased(app);
    return std::any_of(std::begin(terminalApps), std::end(terminalApps),
                       [&](std::string_view name) { return unicode::lowercased(name) == lowered; });
}

std::string stripEchoedLabel(std::string_view answer, std::string_view label, std::string_view rules) {
    std::string trimmed = unicode::trimmedWhitespace(answer);
    if (label.empty() || startsWithCaseInsensitive(rules, label)) return trimmed;
    auto pattern = nl::Regex::compile("^(app:\\s*)?" + escapedForPattern(label) +
                                          "\\s*[.:,;!\\-\u2013\u2014]*\\s*",
                                      nl::Regex::caseInsensitive);
    if (!pattern) return trimmed;
    auto match = pattern->firstMatch(trimmed);
    if (match && match->range.start == 0 && match->range.end < trimmed.size())
        return trimmed.substr(match->range.end);
    return trimmed;
}

std::string tidyColons(std::string_view answer) {
    static const Pattern blanksBeforeBreak = nl::Regex::compile("[ \\t]+\\n");
    static const Pattern manyBreaks = nl::Regex::compile("\\n{3,}");
    static const Pattern colonEndingLine = nl::Regex::compile(":(?=\\n+(?!\\s*(- |\\d+\\. )))");
    std::string tidy = nl::replaceAll(blanksBeforeBreak, answer, "\n");
    tidy = nl::replaceAll(manyBreaks, tidy, "\n\n");
    tidy = nl::replaceAll(colonEndingLine, tidy, ".");  // a heading colon before prose
    return unicode::trimmed(unicode::trimmedWhitespace(tidy), U"\"\u201C\u201D");
}

std::vector<std::string> droppedContentWords(std::string_view rules, std::string_view tidied) {
    const std::vector<std::string> spoken = hyphenatedWords(rules);
    const std::vector<std::string> answer = hyphenatedWords(tidied);
    const WordSet answerWords(answer.begin(), answer.end());
    std::string answerLetters;
    for (const auto& word : answer) answerLetters += lettersAndDigitsOf(word);
    const WordSet takenBack = takenBackWords(rules);
    // Days, months and names are the fact guard's, which says what became of them.
    const FactGuard::Facts facts = FactGuard::facts(rules, false);
    std::vector<std::string> dropped;
    for (size_t at = 0; at < spoken.size(); ++at) {
        const std::string& word = spoken[at];
        if (answerWords.count(word) || freeWords().count(word) || functionWords().count(word) || isFactWord(word) ||
            isFunctionContraction(word) || takenBack.count(word) || facts.dates.count(word) || facts.names.count(word))
            continue;
        // "number one", "number two": the spoken marks of a numbered list.
        if (word == "number" && at + 1 < spoken.size() && isFactWord(spoken[at + 1])) continue;
        if (keptInAnotherForm(word, answer, answerLetters)) continue;
        if (std::find(dropped.begin(), dropped.end(), word) == dropped.end()) dropped.push_back(word);
    }
    return dropped;
}

std::optional<std::string> wordCheckRefusal(std::string_view rules, std::string_view tidied) {
    if (tidied.empty()) return "refused: empty answer";
    const WordSet rulesWords = contentWords(rules);
    const WordSet answerWords = contentWords(tidied);
    size_t added = countMissing(answerWords, rulesWords);
    size_t dropped = countMissing(rulesWords, answerWords);
    size_t allowance = rulesWords.size() < 17 ? 2 : rulesWords.size() / 8;
    if (added >= 2) return "refused: " + std::to_string(added) + " words added";
    if (dropped > allowance) return "refused: " + std::to_string(dropped) + " words dropped";
    if (const size_t lost = droppedContentWords(rules, tidied).size())
        return "refused: " + std::to_string(lost) + (lost == 1 ? " content word dropped" : " content words dropped");

    // A spoken correction may remove a negation; otherwise none may go.
    const std::string loweredRules = unicode::lowercased(rules);
    bool corrected = std::any_of(std::begin(negationCorrectionCues), std::end(negationCorrectionCues),
                                 [&](std::string_view cue) { return loweredRules.find(cue) != std::string::npos; });
    if (corrected || containsNegation(tidied) >= containsNegation(rules)) return std::nullopt;
    return "refused: a negation dropped";
}

std::string fixColons(std::string_view rules, std::string_view answer) {
    std::string tidy = tidyColons(answer);
    return wordCheckRefusal(rules, tidy) ? std::string(rules) : tidy;
}

int containsNegation(std::string_view text) {
    std::string lowered = unicode::replacingOccurrences(unicode::lowercased(text), "\u2019", "'");
    int count = 0;
    for (const auto& word : letterWords(lowered)) {
        bool endsInNt = word.size() >= 3 && word.compare(word.size() - 3, 3, "n't") == 0;
        if (endsInNt || negationWords().count(word)) ++count;
    }
    return count;
}

bool keepsLineBreaks(std::string_view answer, std::string_view rules) {
    static const Pattern listLineAnywhere = nl::Regex::compile("(?m)^\\s*(- |\\d+\\. )");
    return nl::search(listLineAnywhere, answer) || nl::search(greetingStart(), unicode::lowercased(rules)) ||
           letterWords(rules).size() >= 40;
}

std::string checkFacts(std::string_view answer, std::string_view rules, bool logDictatedText) {
    auto change = FactGuard::check(rules, answer);
    if (!change) return std::string(answer);
    if (std::getenv("QUENDRA_FACT_DEBUG")) {
        if (logDictatedText)
            foundation::writeAll(STDERR_FILENO, "FACTGUARD " + change->detail + "\n  rules: " + std::string(rules) +
                                 "\n  model: " + std::string(answer) + "\n");
        else
            foundation::writeAll(STDERR_FILENO, "FACTGUARD " + unicode::joined(change->kinds, ", ") + "\n");
    }
    throw FactGuard::Changed(std::move(*change));
}

std::string lowercaseStart(std::string_view text) {
    std::u32string points = unicode::codePoints(text);
    if (points.empty()) return std::string(text);
    auto firstWordEnd = std::find_if(points.begin(), points.end(), unicode::isWhitespace);
    std::u32string firstWord(points.begin(), firstWordEnd);
    std::string firstWordText = unicode::utf8(firstWord);
    if (std::find(std::begin(keepCapitalWords), std::end(keepCapitalWords), firstWordText) !=
        std::end(keepCapitalWords))
        return std::string(text);
    bool hasLetter = std::any_of(firstWord.begin(), firstWord.end(), unicode::isLetter);
    bool allCapitals = std::all_of(firstWord.begin(), firstWord.end(),
                                   [](char32_t c) { return !unicode::isLetter(c) || unicode::isUppercase(c); });
    if (firstWord.size() >= 2 && hasLetter && allCapitals) return std::string(text);  // an acronym
    return unicode::lowercased(unicode::utf8(points.substr(0, 1))) + unicode::utf8(std::u32string_view(points).substr(1));
}

std::string flattenForTerminal(std::string_view text) {
    if (text.find('\n') == std::string_view::npos) return std::string(text);
    static const Pattern greetingWord =
        nl::Regex::compile("^(hi|hey|hello|dear|good morning|good afternoon)\\b");
    std::vector<std::string> pieces;
    std::vector<std::string> items;
    auto writeOutItems = [&] {
        if (items.empty()) return;
        std::string list = unicode::joined(items, ", ") + ".";
        items.clear();
        if (pieces.empty()) pieces.push_back(list);
        else pieces.back() += " " + list;
    };
    for (const auto& rawLine : unicode::splitOmittingEmpty(text, '\n')) {
        std::string line = unicode::trimmed(rawLine, U" \t");
        if (line.empty()) continue;
        if (auto marker = listLine() ? listLine()->firstMatch(line) : std::nullopt) {
            std::string rest = lowercaseStart(unicode::trimmed(line.substr(marker->range.end), U" .;"));
            bool numbered = line[0] >= '0' && line[0] <= '9';
            items.push_back(numbered ? "(" + line.substr(0, line.find('.')) + ") " + rest : rest);
            continue;
        }
        writeOutItems();
        // A greeting line ending in a comma and the next line become one sentence.
        if (pieces.size() == 1 && !pieces[0].empty() && pieces[0].back() == ',' &&
            nl::search(greetingWord, unicode::lowercased(pieces[0])))
            line = lowercaseStart(line);
        pieces.push_back(std::move(line));
    }
    writeOutItems();
    return unicode::joined(pieces, " ");
}

std::string fitWindow(std::string_view answer, std::string_view source) {
    static const Pattern lineBreaks = nl::Regex::compile("\\s*\\n+\\s*");
    std::string fitted = unicode::trimmedWhitespace(nl::replaceAll(lineBreaks, answer, " "));
    if (fitted.empty()) return std::string(source);
    std::u32string sourcePoints = unicode::codePoints(source);
    std::u32string points = unicode::codePoints(fitted);
    auto firstSourceLetter = std::find_if(sourcePoints.begin(), sourcePoints.end(), unicode::isLetter);
    if (firstSourceLetter != sourcePoints.end() && unicode::isUppercase(*firstSourceLetter)) {
        auto firstLetter = std::find_if(points.begin(), points.end(), unicode::isLetter);
        if (firstLetter != points.end() && !unicode::isUppercase(*firstLetter)) {
            std::string raised = unicode::uppercased(unicode::utf8(std::u32string(1, *firstLetter)));
            size_t at = static_cast<size_t>(firstLetter - points.begin());
            fitted = unicode::utf8(std::u32string_view(points).substr(0, at)) + raised +
                     unicode::utf8(std::u32string_view(points).substr(at + 1));
            points = unicode::codePoints(fitted);
        }
    }
    constexpr std::u32string_view sentenceMarks = U".!?";
    constexpr std::u32string_view closingMarks = U".!?\"'\u201D\u2019)";
    if (!sourcePoints.empty() && sentenceMarks.find(sourcePoints.back()) != std::u32string_view::npos &&
        closingMarks.find(points.back()) == std::u32string_view::npos)
        unicode::appendUTF8(fitted, sourcePoints.back());
    return fitted;
}

}  // namespace quendra
