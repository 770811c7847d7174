// The content a rewrite left out: every word of the dictation but the fillers, closed-class
// words and hedges, the facts the fact guard reads, and what a spoken correction or a restarted
// phrase took back.
#include "Sources/Quendra/Finishing/DroppedContent.hpp"

#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/EnglishNumberWords.hpp"

#include <algorithm>
#include <unordered_set>

namespace quendra {
namespace {

using WordSet = std::unordered_set<std::string>;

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

}  // namespace

std::string loweredWithStraightApostrophes(std::string_view text) {
    std::string lowered = unicode::lowercased(text);
    for (const char* apostrophe : {"\u2019", "\u2018"}) lowered = unicode::replacingOccurrences(lowered, apostrophe, "'");
    return lowered;
}

bool isFreeWord(const std::string& word) { return freeWords().count(word) > 0; }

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

}  // namespace quendra
