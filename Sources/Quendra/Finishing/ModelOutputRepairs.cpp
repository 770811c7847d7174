/*
 * Repairs a model's answer and checks it against the rules text it was made from. One group of
 * functions reshapes text: cutting an echoed label, tidying colons and quotes, flattening lines
 * for a terminal, fitting a window to its source. The other judges it by its words, negations and
 * facts. A refusal by the word check makes fixColons return the rules text, while a changed fact
 * leaves checkFacts as an exception. The functions share nothing that changes, only word lists and
 * patterns compiled on first use.
 */
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"

#include "Sources/Quendra/Finishing/DroppedContent.hpp"
#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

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
// Looked for in the lower-cased rules text; one of them is enough for the answer to hold fewer
// negations than the rules text.
constexpr std::string_view negationCorrectionCues[] = {"no wait", "no, wait", "scratch that",
                                                       "i mean", "actually", "sorry"};
constexpr std::string_view keepCapitalWords[] = {"I", "I'm", "I've", "I'll", "I'd"};

// Contractions are missing here because containsNegation knows them by their "n't". "no" is not
// listed either, so the "no" of "no wait" does not count as a negation.
const WordSet& negationWords() {
    static const WordSet words = {"not",  "never", "cannot",  "nothing", "nobody",
                                  "none", "neither", "nor",   "nowhere", "without"};
    return words;
}

// Expects lower-cased text. The comma must come within 30 characters and before the sentence ends:
// "hi anna, we paint" matches, "hi anna. first, we paint" does not.
const Pattern& greetingStart() {
    static const Pattern pattern =
        nl::Regex::compile("^(hi|hey|hello|dear|good morning|good afternoon)\\b[^.!?]{0,30},");
    return pattern;
}

// The space belongs to the marker, so "3. Open" is an item while "3.5 litres" and "-5 degrees" are
// not.
const Pattern& listLine() {
    static const Pattern pattern = nl::Regex::compile("^(- |\\d+\\. )");
    return pattern;
}

// A set, so a word said twice counts once in the comparisons below. The apostrophe is part of a
// word, which keeps "don't" in one piece.
WordSet contentWords(std::string_view text) {
    const std::string lowered = loweredWithStraightApostrophes(text);
    auto words = unicode::runsWhere(lowered, [](char32_t c) {
        return unicode::isLetter(c) || unicode::isDigit(c) || c == U'\'';
    });
    return WordSet(words.begin(), words.end());
}

// The order of the arguments gives the meaning: answer against rules counts added words, rules
// against answer counts dropped ones. Free words count in neither direction.
size_t countMissing(const WordSet& from, const WordSet& in) {
    return static_cast<size_t>(std::count_if(from.begin(), from.end(), [&](const std::string& word) {
        return !in.count(word) && !isFreeWord(word);
    }));
}

// The label is plain text and must not act as a pattern: "C++" becomes "C\+\+". Bytes of
// multi-byte letters are never among the escaped characters, so they pass unchanged.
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

// The whole name must match, in whatever case: "ITERM2" counts, "Terminal notes" does not.
bool isTerminal(std::string_view app) {
    const std::string lowered = unicode::lowercased(app);
    return std::any_of(std::begin(terminalApps), std::end(terminalApps),
                       [&](std::string_view name) { return unicode::lowercased(name) == lowered; });
}

std::string stripEchoedLabel(std::string_view answer, std::string_view label, std::string_view rules) {
    std::string trimmed = unicode::trimmedWhitespace(answer);
    // A dictation that itself begins with the label keeps it, since the word is then the speaker's
    // own. An empty label would match every text, so it is ruled out first.
    if (label.empty() || startsWithCaseInsensitive(rules, label)) return trimmed;
    // Takes an optional "app:", the label, and the marks and blanks after it: "App: Slack - see
    // you" becomes "see you".
    auto pattern = nl::Regex::compile("^(app:\\s*)?" + escapedForPattern(label) +
                                          "\\s*[.:,;!\\-\u2013\u2014]*\\s*",
                                      nl::Regex::caseInsensitive);
    if (!pattern) return trimmed;
    auto match = pattern->firstMatch(trimmed);
    // A match that reaches the end would leave nothing, so an answer made of the label alone is
    // returned as it is.
    if (match && match->range.start == 0 && match->range.end < trimmed.size())
        return trimmed.substr(match->range.end);
    return trimmed;
}

std::string tidyColons(std::string_view answer) {
    static const Pattern blanksBeforeBreak = nl::Regex::compile("[ \\t]+\\n");
    static const Pattern manyBreaks = nl::Regex::compile("\\n{3,}");
    static const Pattern colonEndingLine = nl::Regex::compile(":(?=\\n+(?!\\s*(- |\\d+\\. )))");
    // Blanks before a break must go first: lines holding only blanks become empty, and the next
    // step can then see three or more breaks in a row and reduce them to two.
    std::string tidy = nl::replaceAll(blanksBeforeBreak, answer, "\n");
    tidy = nl::replaceAll(manyBreaks, tidy, "\n\n");
    // The pattern also looks past empty lines, so a colon stays when its list starts after a blank
    // line.
    tidy = nl::replaceAll(colonEndingLine, tidy, ".");  // a heading colon before prose
    return unicode::trimmed(unicode::trimmedWhitespace(tidy), U"\"\u201C\u201D");
}

// Gives the reason for a refusal, or nothing when the answer may stand. The checks run in turn and
// the first to fail supplies the reason.
std::optional<std::string> wordCheckRefusal(std::string_view rules, std::string_view tidied) {
    if (tidied.empty()) return "refused: empty answer";
    const WordSet rulesWords = contentWords(rules);
    const WordSet answerWords = contentWords(tidied);
    size_t added = countMissing(answerWords, rulesWords);
    size_t dropped = countMissing(rulesWords, answerWords);
    // Up to 16 different words two may go, above that one in eight: 17 words allow 2, 24 allow 3
    // and 40 allow 5.
    size_t allowance = rulesWords.size() < 17 ? 2 : rulesWords.size() / 8;
    if (added >= 2) return "refused: " + std::to_string(added) + " words added";
    if (dropped > allowance) return "refused: " + std::to_string(dropped) + " words dropped";
    // A text can lose few words and still lose content, so this check runs even when the count is
    // within the allowance.
    if (const size_t lost = droppedContentWords(rules, tidied).size())
        return "refused: " + std::to_string(lost) + (lost == 1 ? " content word dropped" : " content words dropped");

    // A spoken correction may remove a negation; otherwise none may go.
    const std::string loweredRules = unicode::lowercased(rules);
    bool corrected = std::any_of(std::begin(negationCorrectionCues), std::end(negationCorrectionCues),
                                 [&](std::string_view cue) { return loweredRules.find(cue) != std::string::npos; });
    if (corrected || containsNegation(tidied) >= containsNegation(rules)) return std::nullopt;
    return "refused: a negation dropped";
}

// All or nothing: the check sees the tidied text, the very one that would be returned, and a
// refusal gives back the rules text untouched.
std::string fixColons(std::string_view rules, std::string_view answer) {
    std::string tidy = tidyColons(answer);
    return wordCheckRefusal(rules, tidy) ? std::string(rules) : tidy;
}

// Returns how many there are, not just whether there is one, so that wordCheckRefusal can compare
// two texts.
int containsNegation(std::string_view text) {
    // A typographic apostrophe is made straight first, otherwise the "n't" ending would not be
    // recognised.
    std::string lowered = unicode::replacingOccurrences(unicode::lowercased(text), "\u2019", "'");
    int count = 0;
    for (const auto& word : letterWords(lowered)) {
        bool endsInNt = word.size() >= 3 && word.compare(word.size() - 3, 3, "n't") == 0;
        if (endsInNt || negationWords().count(word)) ++count;
    }
    return count;
}

// One reason is enough: a list line anywhere in the answer, a greeting at the start of the rules
// text, or a rules text of 40 words or more.
bool keepsLineBreaks(std::string_view answer, std::string_view rules) {
    static const Pattern listLineAnywhere = nl::Regex::compile("(?m)^\\s*(- |\\d+\\. )");
    return nl::search(listLineAnywhere, answer) || nl::search(greetingStart(), unicode::lowercased(rules)) ||
           letterWords(rules).size() >= 40;
}

// Returns the answer unchanged when no fact differs and throws FactGuard::Changed when one does,
// so a caller that wants to fall back on the rules text has to catch it.
std::string checkFacts(std::string_view answer, std::string_view rules, bool logDictatedText) {
    auto change = FactGuard::check(rules, answer);
    if (!change) return std::string(answer);
    if (std::getenv("QUENDRA_FACT_DEBUG")) {
        // Both texts are written out only when the caller permits logging dictated words;
        // otherwise the line names just the kinds of change.
        if (logDictatedText)
            foundation::writeAll(STDERR_FILENO, "FACTGUARD " + change->detail + "\n  rules: " + std::string(rules) +
                                 "\n  model: " + std::string(answer) + "\n");
        else
            foundation::writeAll(STDERR_FILENO, "FACTGUARD " + unicode::joined(change->kinds, ", ") + "\n");
    }
    throw FactGuard::Changed(std::move(*change));
}

// Lowers the first character only, for text that moves into the middle of a sentence. Words that
// keep their capital and acronyms come back unchanged.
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
    // It takes at least two characters to be an acronym, so the "A" of "A file" is lowered while
    // "NASA" is not.
    if (firstWord.size() >= 2 && hasLetter && allCapitals) return std::string(text);  // an acronym
    return unicode::lowercased(unicode::utf8(points.substr(0, 1))) + unicode::utf8(std::u32string_view(points).substr(1));
}

// List items are gathered until another kind of line or the end of the text comes, then written as
// one sentence behind the line that introduced them.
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
        // The list joins the last piece, as in "Steps: (1) open the app, (2) choose a file."; with
        // nothing before it, it becomes a piece of its own.
        if (pieces.empty()) pieces.push_back(list);
        else pieces.back() += " " + list;
    };
    for (const auto& rawLine : unicode::splitOmittingEmpty(text, '\n')) {
        std::string line = unicode::trimmed(rawLine, U" \t");
        if (line.empty()) continue;
        if (auto marker = listLine() ? listLine()->firstMatch(line) : std::nullopt) {
            // The item's own end marks go, because the items are joined by commas: "- Paint the
            // fence." gives "paint the fence".
            std::string rest = lowercaseStart(unicode::trimmed(line.substr(marker->range.end), U" .;"));
            bool numbered = line[0] >= '0' && line[0] <= '9';
            // The number is what stands before the first full stop: "12. Save" becomes "(12)
            // save".
            items.push_back(numbered ? "(" + line.substr(0, line.find('.')) + ") " + rest : rest);
            continue;
        }
        // Items gathered so far belong before this line, so they are written out before it is
        // added.
        writeOutItems();
        // A greeting line ending in a comma and the next line become one sentence.
        if (pieces.size() == 1 && !pieces[0].empty() && pieces[0].back() == ',' &&
            nl::search(greetingWord, unicode::lowercased(pieces[0])))
            line = lowercaseStart(line);
        pieces.push_back(std::move(line));
    }
    // A text that ends in a list has no later line to write its items out.
    writeOutItems();
    return unicode::joined(pieces, " ");
}

std::string fitWindow(std::string_view answer, std::string_view source) {
    static const Pattern lineBreaks = nl::Regex::compile("\\s*\\n+\\s*");
    std::string fitted = unicode::trimmedWhitespace(nl::replaceAll(lineBreaks, answer, " "));
    // An empty answer gives way to the source. The return also makes sure there is a last
    // character to look at below.
    if (fitted.empty()) return std::string(source);
    std::u32string sourcePoints = unicode::codePoints(source);
    std::u32string points = unicode::codePoints(fitted);
    auto firstSourceLetter = std::find_if(sourcePoints.begin(), sourcePoints.end(), unicode::isLetter);
    // This works one way only: a capital is added when the source has one, but never taken away
    // when it has none.
    if (firstSourceLetter != sourcePoints.end() && unicode::isUppercase(*firstSourceLetter)) {
        auto firstLetter = std::find_if(points.begin(), points.end(), unicode::isLetter);
        if (firstLetter != points.end() && !unicode::isUppercase(*firstLetter)) {
            // Upper-casing can turn one character into two, as "ß" into "SS", so the result is
            // kept as a string and the code points are read again afterwards.
            std::string raised = unicode::uppercased(unicode::utf8(std::u32string(1, *firstLetter)));
            size_t at = static_cast<size_t>(firstLetter - points.begin());
            fitted = unicode::utf8(std::u32string_view(points).substr(0, at)) + raised +
                     unicode::utf8(std::u32string_view(points).substr(at + 1));
            points = unicode::codePoints(fitted);
        }
    }
    constexpr std::u32string_view sentenceMarks = U".!?";
    constexpr std::u32string_view closingMarks = U".!?\"'\u201D\u2019)";
    // The source's own mark is added, be it a full stop, "!" or "?", and only when the answer does
    // not already end in a mark, a closing quote or a bracket.
    if (!sourcePoints.empty() && sentenceMarks.find(sourcePoints.back()) != std::u32string_view::npos &&
        closingMarks.find(points.back()) == std::u32string_view::npos)
        unicode::appendUTF8(fitted, sourcePoints.back());
    return fitted;
}

}  // namespace quendra
