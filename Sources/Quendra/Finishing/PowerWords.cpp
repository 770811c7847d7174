/*
 * Turns spoken phrases into actions by comparing lower-cased words with a table of split phrases.
 * The table is built on first use and then kept as a static that later lookups share. Its rows
 * stand in order of falling word count, and a lookup returns the first row that fits the front of
 * the word list. The longest phrase also sets how many words of a raw text are worth collecting
 * before such a lookup. Carrying the action out is left to Builder.
 */
#include "Sources/Quendra/Finishing/PowerWords.hpp"

#include <algorithm>

namespace quendra::PowerWords {
namespace {

using K = Action::Kind;

// Cuts at each single blank, so the phrases must be written with one blank between words; two in a
// row would give an empty word. For "new line", blank is 3 and start becomes 4; the next find
// fails, min turns that into the length 8, and start 9 ends the loop with "new" and "line".
std::vector<std::string> wordsOf(std::string_view phrase) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= phrase.size()) {
        size_t blank = std::min(phrase.find(' ', start), phrase.size());
        words.emplace_back(phrase.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

Action mark(K kind, std::string text) { return Action{kind, std::move(text)}; }
Action simple(K kind) { return Action{kind, {}}; }
Action paired(Pair pair, Side side) { return Action{K::pair, {}, pair, side}; }

std::vector<Row> build() {
    const std::string emDash = "\u2014";
    // Phrases must be in lower case, since action compares them exactly with words that have been
    // lower-cased. Different spellings such as "en dash", "n dash" and "endash" need rows of their
    // own.
    std::vector<std::pair<std::string_view, Action>> rows{
        {"new line", mark(K::lineBreak, "\n")},   {"next line", mark(K::lineBreak, "\n")},
        {"new paragraph", mark(K::lineBreak, "\n\n")}, {"comma", mark(K::left, ",")},
        {"period", mark(K::end, ".")},            {"full stop", mark(K::end, ".")},
        {"question mark", mark(K::end, "?")},     {"exclamation mark", mark(K::end, "!")},
        {"exclamation point", mark(K::end, "!")}, {"colon", mark(K::left, ":")},
        {"semicolon", mark(K::left, ";")},        {"semi colon", mark(K::left, ";")},
        {"hyphen", mark(K::join, "-")},           {"dash", simple(K::enDash)},
        {"en dash", simple(K::enDash)},           {"n dash", simple(K::enDash)},
        {"endash", simple(K::enDash)},            {"em dash", mark(K::join, emDash)},
        {"m dash", mark(K::join, emDash)},        {"emdash", mark(K::join, emDash)},
        {"ellipsis", mark(K::left, "...")},       {"dot dot dot", mark(K::left, "...")},
        {"at sign", mark(K::join, "@")},          {"at symbol", mark(K::join, "@")},
        {"hashtag", mark(K::right, "#")},         {"hash tag", mark(K::right, "#")},
        {"pound sign", mark(K::right, "#")},      {"number sign", mark(K::right, "#")},
        {"all caps", simple(K::allCaps)},         {"caps on", simple(K::capsOn)},
        {"caps off", simple(K::capsOff)},         {"unquote", paired(Pair::quotes, Side::close)},
    };
    std::vector<Row> vocabulary;
    for (auto& [phrase, act] : rows) vocabulary.push_back({wordsOf(phrase), act});

    const std::vector<std::pair<Pair, std::vector<std::string>>> groups{
        {Pair::round, {"bracket", "brackets", "parenthesis", "parentheses", "paren", "parens",
                       "round bracket", "round brackets"}},
        {Pair::square, {"square bracket", "square brackets"}},
        {Pair::curly, {"curly bracket", "curly brackets", "brace", "braces", "curly brace", "curly braces"}},
        {Pair::angle, {"angle bracket", "angle brackets"}},
        {Pair::quotes, {"quote", "quotes", "quotation mark", "quotation marks"}},
        {Pair::straightQuotes, {"straight quote", "straight quotes"}},
        {Pair::curlyQuotes, {"curly quote", "curly quotes", "smart quote", "smart quotes"}},
        {Pair::singleQuotes, {"single quote", "single quotes"}},
        {Pair::straightSingleQuotes, {"straight single quote", "straight single quotes"}},
    };
    for (const auto& [pair, names] : groups) {
        for (const auto& name : names) {
            // The bare name carries no side, so it is stored as a toggle and its direction depends
            // on what is open when the mark is resolved. These rows leave the mark text empty,
            // because it also depends on the smart-quotes option.
            vocabulary.push_back({wordsOf(name), paired(pair, Side::toggle)});
            vocabulary.push_back({wordsOf("open " + name), paired(pair, Side::open)});
            vocabulary.push_back({wordsOf("close " + name), paired(pair, Side::close)});
            // "begin" and "end" are accepted for the generic quotes only, and "left" and "right"
            // below for round brackets only; "left square bracket" is therefore no phrase.
            if (pair == Pair::quotes) {
                vocabulary.push_back({wordsOf("begin " + name), paired(pair, Side::open)});
                vocabulary.push_back({wordsOf("end " + name), paired(pair, Side::close)});
            }
            if (pair == Pair::round) {
                vocabulary.push_back({wordsOf("left " + name), paired(pair, Side::open)});
                vocabulary.push_back({wordsOf("right " + name), paired(pair, Side::close)});
            }
        }
    }
    // Since action stops at the first row that fits, a phrase that starts with the words of a
    // shorter one has to come before it. Keep this sort when adding rows, or the shorter phrase
    // could win and leave the remaining words in the text.
    std::stable_sort(vocabulary.begin(), vocabulary.end(),
                     [](const Row& a, const Row& b) { return a.words.size() > b.words.size(); });
    return vocabulary;
}

}  // namespace

const std::vector<Row>& vocabulary() {
    static const std::vector<Row> rows = build();
    return rows;
}

const std::vector<std::string>& determiners() {
    static const std::vector<std::string> list{"the", "a", "an", "more", "much", "my", "your", "our", "their",
                                               "his", "her", "its", "this", "that", "some", "any", "no"};
    return list;
}

const std::vector<std::vector<std::string>>& barePhrases() {
    static const std::vector<std::vector<std::string>> list = [] {
        std::vector<std::vector<std::string>> phrases;
        // Each of these also has a row in the vocabulary, which supplies its action; a phrase
        // added here needs one there too.
        for (auto phrase : {"comma", "new line", "next line", "new paragraph", "question mark",
                            "exclamation mark", "exclamation point"})
            phrases.push_back(wordsOf(phrase));
        return phrases;
    }();
    return list;
}

const std::vector<std::string>& codeEditors() {
    static const std::vector<std::string> list{
        "Xcode", "Visual Studio Code", "Code", "Cursor", "Windsurf", "Zed", "Sublime Text", "Nova",
        "BBEdit", "TextMate", "CotEditor", "Android Studio", "Fleet", "MacVim", "Neovide", "Emacs",
        "RStudio", "PyCharm", "WebStorm", "GoLand", "CLion", "Rider", "RubyMine", "PhpStorm"};
    return list;
}

std::vector<Word> words(std::string_view text) { return PhraseMatcher::words(text); }

size_t maxPhraseWords() {
    static const size_t longest = [] {
        // Starts at 1 and rises to 4 with the present table, from rows such as "open straight
        // single quote".
        size_t n = 1;
        for (const auto& row : vocabulary()) n = std::max(n, row.words.size());
        return n;
    }();
    return longest;
}

// The returned count tells the caller how many words the phrase used up: {"new", "line", "next"}
// gives 2 and a line break, leaving "next" as text. An empty list gives nothing, as the size test
// fails for each row. That test must come before std::equal, which reads as many words as the row
// has.
std::optional<std::pair<size_t, Action>> action(const std::vector<std::string>& words) {
    for (const auto& row : vocabulary())
        if (words.size() >= row.words.size() && std::equal(row.words.begin(), row.words.end(), words.begin()))
            return std::pair{row.words.size(), row.action};
    return std::nullopt;
}

bool isActionPhrase(std::string_view text) {
    std::vector<std::string> words;
    // The qualifier is needed because the local list named words hides the function. Collecting
    // stops at the longest phrase length, since action looks at the front of the list and further
    // words could not change its answer.
    for (auto& word : PowerWords::words(text)) {
        if (words.size() == maxPhraseWords()) break;
        words.push_back(std::move(word.word));
    }
    return action(words).has_value();
}

}  // namespace quendra::PowerWords
