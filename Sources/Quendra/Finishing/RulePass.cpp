/*
 * Tidies dictated text by fixed rules and, as a separate step, cuts a long text into paragraphs.
 * applyRules passes one string through its steps in order: fillers and doubled words go first, the
 * punctuation patterns then clear up the commas and blanks these leave behind, and capitals come
 * last, when the sentence starts are settled. addParagraphs cuts the text into sentences and
 * groups them by word counts and opening words. The word tables are in lower case, so text is
 * lowered before it is compared. Patterns are compiled once, at first use.
 */
#include "Sources/Quendra/Finishing/RulePass.hpp"

#include "Platform/NaturalLanguage/LanguageRecognizer.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

namespace quendra {
namespace nl = naturallanguage;
namespace {

using Pattern = std::optional<nl::Regex>;

bool isSentenceMark(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }

// Only a space divides words here; a line break stays inside a word.
std::vector<std::string> blankWords(std::string_view text) { return unicode::splitOmittingEmpty(text, ' '); }

template <size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& table) {
    return std::find(table.begin(), table.end(), word) != table.end();
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A dictation may start with one of these and stay lower case.
constexpr std::array<std::string_view, 4> lowerCaseOpeners = {"e.g.", "i.e.", "etc.", "vs."};
// No capital follows these.
constexpr std::array<std::string_view, 9> noCapitalAfter = {
    "e.g.", "i.e.", "etc.", "vs.", "approx.", "mr.", "mrs.", "ms.", "dr."};
// These do not end a sentence when paragraphs are cut.
constexpr std::array<std::string_view, 10> noSentenceEndAfter = {
    "e.g.", "i.e.", "etc.", "vs.", "approx.", "mr.", "mrs.", "ms.", "dr.", "st."};
constexpr std::array<std::string_view, 22> topicShiftOpeners = {
    "also",          "one other thing", "another thing",   "the other thing", "one more thing",
    "separately",    "furthermore",     "additionally",    "in addition",     "on another note",
    "on a different note", "moving on", "anyway",          "besides that",    "apart from that",
    "by the way",    "oh and",          "oh, and",         "secondly",        "thirdly",
    "finally",       "lastly"};
constexpr std::array<std::string_view, 5> greetingOpeners = {"hi", "hey", "hello", "dear", "good"};

// Words that may rightly stand twice in speech, as in "that that" or "bye bye"; they are looked up
// in lower case.
const std::unordered_set<std::string>& wordsAllowedToRepeat() {
    static const std::unordered_set<std::string> words = {
        "that", "had", "is", "no", "yes", "yeah", "very", "really", "so", "bye",
        "blah", "ha", "haha", "now", "well", "there", "go", "wow", "okay", "ok",
        "knock", "chop", "night", "boo", "tut", "cha", "choo", "do", "hush"};
    return words;
}

std::string lastBlankWordLowered(std::string_view text) {
    auto words = blankWords(text);
    return words.empty() ? std::string() : unicode::lowercased(words.back());
}

// Step 9 of the rule pass: one left-to-right pass that raises the first letter of each sentence.
std::string capitaliseSentences(std::string_view text) {
    auto words = blankWords(text);
    // The comma goes so that "e.g.," is still found in the table.
    std::string first = words.empty() ? std::string() : unicode::trimmed(unicode::lowercased(words.front()), U",");
    bool capitalPending = !isOneOf(first, lowerCaseOpeners);
    bool afterSentenceMark = false;
    std::string out;
    out.reserve(text.size());
    for (char32_t c : unicode::codePoints(text)) {
        if (unicode::isWhitespace(c)) {
            // Asked before the blank is added, while out still ends in the mark: after "ask dr."
            // the last word is "dr.", so "smith" stays small.
            if (afterSentenceMark) capitalPending = !isOneOf(lastBlankWordLowered(out), noCapitalAfter);
            unicode::appendUTF8(out, c);
            afterSentenceMark = false;
        } else if (capitalPending && unicode::isLetter(c)) {
            out += unicode::uppercased(unicode::utf8(std::u32string(1, c)));
            capitalPending = false;
            afterSentenceMark = false;
        } else {
            unicode::appendUTF8(out, c);
            // A mark counts only if white space comes right after it: in "3.5" the 5 clears it
            // again.
            afterSentenceMark = isSentenceMark(c);
            // A digit or other sign that is no sentence mark uses up a waiting capital, so "3
            // apples" keeps its small a.
            capitalPending = capitalPending && afterSentenceMark;
        }
    }
    return out;
}

// Step 2 of paragraphs: sentences end at ". ", "! " or "? " before a capital or a digit, unless
// the sentence's last word is an abbreviation such as "Dr.".
std::vector<std::string> cutSentences(std::string_view text) {
    std::vector<std::string> sentences;
    std::u32string points = unicode::codePoints(text);
    std::string current;
    auto store = [&](const std::string& sentence) {
        std::string trimmed = unicode::trimmed(sentence, U" \t");
        if (!trimmed.empty()) sentences.push_back(std::move(trimmed));
    };
    for (size_t i = 0; i < points.size(); ++i) {
        char32_t c = points[i];
        unicode::appendUTF8(current, c);
        // In "See Dr. Smith. He left." the mark after "Dr" is followed by a blank and a capital,
        // but "dr." stands in the table; the one after "Smith" cuts. The last mark lacks two
        // characters after it, so the rest is stored after the loop.
        bool ends = isSentenceMark(c) && i + 2 < points.size() && points[i + 1] == U' ' &&
                    (unicode::isUppercase(points[i + 2]) || unicode::isDigit(points[i + 2])) &&
                    !isOneOf(lastBlankWordLowered(current), noSentenceEndAfter);
        if (ends) {
            store(current);
            current.clear();
        }
    }
    store(current);
    return sentences;
}

bool startsWithOpener(std::string_view lowered, std::string_view opener) {
    // An opener must be a whole word: "hi" does not fit "history". A sentence that is nothing but
    // the opener does not count either.
    if (!startsWith(lowered, opener) || lowered.size() == opener.size()) return false;
    char next = lowered[opener.size()];
    return next == ' ' || next == ',';
}

template <size_t N>
bool startsWithAnyOpener(std::string_view lowered, const std::array<std::string_view, N>& openers) {
    return std::any_of(openers.begin(), openers.end(),
                       [&](std::string_view opener) { return startsWithOpener(lowered, opener); });
}

// The fillers are English words: a text the language recognizer names as written in another
// language keeps them ("um 9 Uhr" is German for "at 9"). A text too short for it to decide is
// taken as English.
bool inAnotherLanguage(std::string_view text) {
    nl::LanguageRecognizer recognizer;
    recognizer.processString(text);
    const auto hypotheses = recognizer.languageHypotheses(1);
    return !hypotheses.empty() && hypotheses.front().language != "en";
}

// Step 1. A filler set off by commas goes with both ("should, uh, push" → "should push"), except
// that a sentence's first word keeps its comma ("Yes, um, I think" → "Yes, I think"); any other
// filler goes with one comma after it ("Um, so" → "so"), the character before it staying.
std::string removeFillers(std::string_view text) {
    // Group 1 is the character before the filler, which "$1" puts back. The look-ahead wants a
    // blank, a mark or the end, so "umbrella" is left alone.
    static const Pattern fillers =
        nl::Regex::compile("(?i)(^|[\\s,])(?:um+|uh+|uhm+|erm+|hmm+|ah+)(?=[\\s,.!?]|$)[,]?");
    static const Pattern betweenCommas =
        nl::Regex::compile("(?i)\\s*,\\s*(?:um+|uh+|uhm+|erm+|hmm+|ah+)\\s*,\\s*");
    if (!nl::search(fillers, text) || inAnotherLanguage(text)) return std::string(text);
    // This pass has to come first: the plain filler pattern takes just one comma and would leave
    // the one after "should" in "should, uh, push".
    std::string joined(text);
    if (betweenCommas)
        joined = betweenCommas->replacingMatches(text, [&](const nl::RegexMatch& match) -> std::optional<std::string> {
            // What stands before the word before the filler (the match starts right after it).
            const std::string_view before = text.substr(0, match.range.start);
            const size_t space = before.find_last_of(" \t\n");
            std::string_view opening = space == std::string_view::npos ? std::string_view() : before.substr(0, space);
            opening = opening.substr(0, opening.find_last_not_of(" \t\n") + 1);
            // For "Yes, um, I" nothing stands before "Yes", so a comma stays; for "we should, uh,
            // push" the opening is "we", so a blank takes its place. A word right after "Done."
            // counts as first too.
            const bool firstWord = opening.empty() || isSentenceMark(static_cast<unsigned char>(opening.back()));
            return std::string(firstWord ? ", " : " ");
        });
    return nl::replaceAll(fillers, joined, "$1");
}

}  // namespace

std::string removeRepeatedWords(std::string_view text) {
    // The closing look-ahead spares a second word that goes on, as in "we we'll".
    static const Pattern repeat =
        nl::Regex::compile("\\b([A-Za-z']+) +\\1\\b(?![\\w'-])", nl::Regex::caseInsensitive);
    if (!repeat) return std::string(text);
    std::string out(text);
    auto matches = repeat->allMatches(text);
    // The ranges belong to the unchanged text, so the edits run from the last to the first and
    // leave the earlier ranges valid.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        if (match->groups.empty() || !match->groups[0]) continue;
        std::string first(match->group(text, 1));
        if (wordsAllowedToRepeat().count(unicode::lowercased(first))) continue;
        // The first spelling stays: "The the" becomes "The".
        out.replace(match->range.start, match->range.end - match->range.start, first);
    }
    return out;
}

std::string applyRules(std::string_view text) {
    static const Pattern commaBeforePunctuation = nl::Regex::compile("\\s*,\\s*([,.!?])");
    static const Pattern commaOpeningSentence = nl::Regex::compile("(^|[.!?]\\s+),\\s*");
    // Blank lines fall under this as well: two line breaks in a row become one space, while a
    // single one stays.
    static const Pattern whiteSpaceRun = nl::Regex::compile("\\s{2,}");
    static const Pattern spaceBeforePunctuation = nl::Regex::compile("\\s+([,.!?])");
    // The first mark wins: "really?." becomes "really?" and "wait..." becomes "wait." The
    // look-behind keeps the comma in "etc.,".
    static const Pattern doubledSentenceMark = nl::Regex::compile(
        "(?<!\\b(?:i\\.e|e\\.g|etc|vs))([.!?])[\\s.,]*[.,]", nl::Regex::caseInsensitive);

    std::string t = removeFillers(text);
    t = removeRepeatedWords(t);
    t = nl::replaceAll(commaBeforePunctuation, t, "$1");
    t = nl::replaceAll(commaOpeningSentence, t, "$1");
    t = nl::replaceAll(whiteSpaceRun, t, " ");
    t = nl::replaceAll(spaceBeforePunctuation, t, "$1");
    t = nl::replaceAll(doubledSentenceMark, t, "$1");
    // Has to precede the capitals, since a leading comma would use up the one that waits for the
    // first letter. "um, so it works" gets here as " so it works" and leaves as "So it works".
    t = unicode::trimmed(t, U" ,");
    return capitaliseSentences(t);
}

std::string addParagraphs(std::string_view text) {
    if (blankWords(text).size() < 40) return std::string(text);
    auto sentences = cutSentences(text);
    std::vector<size_t> wordCounts;
    for (const auto& sentence : sentences) wordCounts.push_back(blankWords(sentence).size());
    // Sums from the back with an extra 0 at the end: counts 5, 10, 8 give 23, 18, 8, 0.
    std::vector<size_t> wordsFrom(sentences.size() + 1, 0);  // words of sentence i and after
    for (size_t i = sentences.size(); i-- > 0;) wordsFrom[i] = wordsFrom[i + 1] + wordCounts[i];

    const bool opensWithGreeting =
        !sentences.empty() && startsWithAnyOpener(unicode::lowercased(sentences[0]), greetingOpeners);
    std::vector<std::vector<std::string>> paragraphs;
    std::vector<std::string> current;
    size_t currentWords = 0;
    for (size_t i = 0; i < sentences.size(); ++i) {
        bool topicShift = startsWithAnyOpener(unicode::lowercased(sentences[i]), topicShiftOpeners);
        size_t rest = wordsFrom[i];
        // At i == 1 current holds just the first sentence, so a short "Hi Tom." gets a line of its
        // own.
        bool greetingLine = i == 1 && currentWords < 7 && opensWithGreeting;
        // A topic opener breaks once more than 11 words are collected. Otherwise more than 44
        // words or three sentences are needed, and at least 8 words still to come, so that a short
        // ending joins the paragraph before it.
        bool breakHere = !current.empty() &&
                         (greetingLine || (currentWords > 11 && topicShift) ||
                          ((currentWords > 44 || current.size() > 2) && rest > 7));
        if (breakHere) {
            paragraphs.push_back(std::move(current));
            // clear() gives the moved-from vector a known state before it is filled again.
            current.clear();
            currentWords = 0;
        }
        current.push_back(sentences[i]);
        currentWords += wordCounts[i];
    }
    if (!current.empty()) paragraphs.push_back(std::move(current));

    std::string out;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) out += "\n";
        for (size_t s = 0; s < paragraphs[p].size(); ++s) {
            if (s > 0) out += " ";
            out += paragraphs[p][s];
        }
    }
    return out;
}

}  // namespace quendra
