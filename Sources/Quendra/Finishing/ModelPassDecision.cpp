/*
 * Judges a dictation by fixed phrases, a few patterns and repeated words, and returns either a
 * reason to ask the model or nothing. aiReason works on a lower-cased copy and stops at the first
 * reason found. editWindows first asks it for reasons other than a self-correction, and only when
 * there are none does it cut the text into sentences and gather those around each cue. Its ranges
 * index the original text, not the lower-cased copy. The time limit override and the window switch
 * are process-wide and may be changed from another thread, hence the mutex and the atomic.
 */
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"

#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

namespace quendra {
namespace nl = naturallanguage;
namespace {

using Pattern = std::optional<nl::Regex>;

// Cues are searched as plain substrings of lower-cased text, so entries must be lower case. Their
// order decides which one is reported when several occur. "sorry," keeps its comma so that "sorry"
// alone in a sentence does not ask for the model.
constexpr std::string_view selfCorrectionCues[] = {
    "no wait", "no, wait", "scratch that", "i mean", "sorry,", "actually, no", "actually no"};
constexpr std::string_view ordinalCues[] = {"first,", "firstly", "secondly"};
constexpr std::string_view listRequests[] = {
    "bullet point", "in bullets", "as bullets", "with bullets", "bulleted",
    "make a list",  "as a list",  "numbered list", "list format:"};
// startsWithAnyOf takes an array of exactly seven entries, so adding or removing one here means
// changing its parameter too.
constexpr std::string_view correctionOpeners[] = {
    "no wait", "wait", "sorry", "i mean", "maybe", "actually", "scratch that"};
constexpr std::string_view listNouns[] = {
    "shopping list", "grocery list", "to do list", "to-do list", "todo list", "checklist"};
// Looser phrases than listNouns: "my list" can turn up in ordinary talk, so isCommaList wants two
// item-like parts with these, but only one with listNouns.
constexpr std::string_view extendedListNouns[] = {
    "shopping list", "grocery list", "to do list", "to-do list", "todo list", "checklist",
    "list of", "my list", "the list"};

// The first hit in table order, not in text order. The returned view points into the static table,
// so it stays valid after `text` is gone.
template <size_t N>
std::optional<std::string_view> firstContained(std::string_view text, const std::string_view (&cues)[N]) {
    for (std::string_view cue : cues)
        if (text.find(cue) != std::string_view::npos) return cue;
    return std::nullopt;
}

template <size_t N>
bool containsAny(std::string_view text, const std::string_view (&cues)[N]) {
    return firstContained(text, cues).has_value();
}

// Strips punctuation from both ends only: "sorry," is logged as "sorry" in quotation marks, while
// the comma inside "no, wait" stays.
std::string quotedCue(std::string_view cue) {
    std::string trimmed(cue);
    while (!trimmed.empty() && unicode::isPunctuation(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
    size_t start = 0;
    while (start < trimmed.size() && unicode::isPunctuation(static_cast<unsigned char>(trimmed[start]))) ++start;
    std::string quoted = "\"";
    quoted.append(trimmed, start).append("\"");
    return quoted;
}

// The lookahead rejects a "number one" that ends its sentence or the text, since nothing is being
// listed there: "browser number one?" fails, "number one we ship" matches.
const Pattern& stepOnePattern() {
    static const Pattern pattern = nl::Regex::compile("\\b(step|number) one\\b(?![\\s,]*([.?!]|$))");
    return pattern;
}

bool startsWithAnyOf(std::string_view text, const std::string_view (&prefixes)[7]) {
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; });
}

// Sentences whose comma parts read like items: "eggs, some milk, two apples".
bool isCommaList(std::string_view lowered) {
    for (const auto& sentence : unicode::splitAtAnyOf(lowered, ".!?")) {
        auto parts = unicode::splitOmittingEmpty(sentence, ',');
        std::vector<std::vector<std::string>> counting;  // the counting parts' blank words
        // Starts at 1 because the part before the first comma holds the lead-in. A part counts
        // with two to five words, unless it opens like a correction. "we need some milk, some
        // bread, some eggs" gives two counting parts that both begin with "some", which makes it a
        // list.
        for (size_t p = 1; p < parts.size(); ++p) {
            auto words = unicode::splitOmittingEmpty(parts[p], ' ');
            if (words.size() >= 2 && words.size() <= 5 &&
                !startsWithAnyOf(unicode::trimmed(parts[p], U" \t"), correctionOpeners))
                counting.push_back(std::move(words));
        }
        if (counting.size() > 2) return true;
        if (!counting.empty() && containsAny(sentence, listNouns)) return true;
        if (counting.size() == 2 &&
            (containsAny(sentence, extendedListNouns) || counting[0].front() == counting[1].front()))
            return true;
    }
    return false;
}

std::optional<double> timeLimitOverride;
// Guards timeLimitOverride only; editWindowsDisabled is atomic and needs no lock.
std::mutex switchesMutex;
std::atomic<bool> editWindowsDisabled{false};

}  // namespace

// The straight apostrophe keeps "don't" one word, whereas a curly one splits it in two. Word
// counts and restarts depend on this.
std::vector<std::string> letterWords(std::string_view text) {
    return unicode::runsWhere(text, [](char32_t c) { return unicode::isLetter(c) || c == U'\''; });
}

// `words` must be the letter words of the same `lowered` text, because the patterns read one and
// the word tests the other.
bool looksLikeList(std::string_view lowered, const std::vector<std::string>& words) {
    static const Pattern countPhrase = nl::Regex::compile(
        "\\b(two|three|four|five|a few|a couple of|couple of|several) "
        "(things|points|reasons|items|steps|questions|issues|ideas|options|changes|problems)\\b");
    static const Pattern one = nl::Regex::compile("\\bone\\b[ ,]");
    static const Pattern twoOrSecond = nl::Regex::compile("\\b(two|second)\\b[ ,]");
    static const Pattern greetingLine =
        nl::Regex::compile("^(hi|hey|hello|dear|good morning|good afternoon)\\b[^.!?]{0,30},");
    // Wants a word after the closing phrase, at the very end: "thanks, orla." matches, a final
    // "thanks." does not.
    static const Pattern signOff = nl::Regex::compile(
        "\\b(thanks|thank you|cheers|best regards|regards|best),?\\s+[a-z]+[.!]?$");

    if (isCommaList(lowered)) return true;
    if (nl::search(countPhrase, lowered) && nl::search(one, lowered) && nl::search(twoOrSecond, lowered))
        return true;
    std::set<std::string_view> wordSet(words.begin(), words.end());
    auto has = [&](std::string_view word) { return wordSet.count(word) > 0; };
    if (has("first") && (has("second") || has("then") || has("next"))) return true;
    if (has("finally") && (has("then") || has("next"))) return true;
    return nl::search(greetingLine, lowered) || nl::search(signOff, lowered);
}

std::vector<Restart> restarts(const std::vector<std::string>& words) {
    std::vector<Restart> found;
    // Two triples that do not overlap need six words.
    if (words.size() <= 5) return found;
    std::vector<std::string> triples;
    for (size_t j = 0; j + 2 < words.size(); ++j)
        triples.push_back(words[j] + " " + words[j + 1] + " " + words[j + 2]);
    // The return is sought from j + 3, past the first saying, up to j + 6. In "actually i'm not if
    // you can i'm not sure if you can grab it" the triple "if you can" stands at 3 and again at 9,
    // giving {3, 9}. Only the nearest return is kept for each start, but a repeated phrase longer
    // than three words gives one entry per triple.
    for (size_t j = 0; j < triples.size(); ++j)
        for (size_t k = j + 3; k <= j + 6 && k < triples.size(); ++k)
            if (triples[j] == triples[k]) {
                found.push_back({j, k});
                break;
            }
    return found;
}

std::vector<std::string_view> correctionCues() {
    return {std::begin(selfCorrectionCues), std::end(selfCorrectionCues)};
}

std::optional<std::string> aiReason(std::string_view rulesText, bool atSmartLevel,
                                    bool countSelfCorrections) {
    const std::string lowered = unicode::lowercased(rulesText);
    const std::vector<std::string> words = letterWords(lowered);
    // editWindows passes false here, so that the correction it wants to cut around does not itself
    // send the whole text.
    if (countSelfCorrections)
        if (auto cue = firstContained(lowered, selfCorrectionCues)) return quotedCue(*cue);
    if (auto cue = firstContained(lowered, ordinalCues)) return quotedCue(*cue);
    if (auto request = firstContained(lowered, listRequests)) return quotedCue(*request);
    if (nl::search(stepOnePattern(), lowered)) return "numbered items";
    if (!restarts(words).empty()) return "restart";
    // Length is tested before shape, so a long list is logged as "long dictation".
    if (atSmartLevel) {
        if (words.size() >= 40) return "long dictation";
        if (looksLikeList(lowered, words)) return "list shape";
    }
    return std::nullopt;
}

bool wantsFormatting(std::string_view text) {
    const std::string lowered = unicode::lowercased(text);
    if (containsAny(lowered, listRequests)) return true;
    if (nl::search(stepOnePattern(), lowered)) return true;
    return looksLikeList(lowered, letterWords(lowered));
}

std::vector<TextRange> sentenceRanges(std::string_view text) {
    static const Pattern gap = nl::Regex::compile("(?<=[.!?])\\s+");
    std::vector<TextRange> sentences;
    size_t start = 0;
    auto add = [&](size_t end) {
        // Skips empty stretches: after "Done. " the gap ends at the end of the text, and the
        // closing add finds nothing left.
        if (end > start) sentences.push_back({start, end});
    };
    if (gap)
        for (const auto& match : gap->allMatches(text)) {
            add(match.range.start);
            start = match.range.end;
        }
    add(text.size());
    return sentences;
}

std::optional<std::vector<TextRange>> editWindows(std::string_view rulesText, bool atSmartLevel) {
    if (editWindowsDisabled.load()) return std::nullopt;
    if (aiReason(rulesText, atSmartLevel, false)) return std::nullopt;  // the whole text must go
    const auto sentences = sentenceRanges(rulesText);
    const size_t n = sentences.size();
    struct Window { size_t lower, upper; };
    std::vector<Window> windows;
    for (size_t i = 0; i < n; ++i) {
        std::string_view sentence = rulesText.substr(sentences[i].start, sentences[i].end - sentences[i].start);
        if (!containsAny(unicode::lowercased(sentence), selfCorrectionCues)) continue;
        // A short correction such as a lone cue takes the sentence after it.
        size_t upper = std::min(letterWords(sentence).size() >= 4 ? i : i + 1, n - 1);
        // The sentence before is sent along because a correction often takes back something said
        // there. The first sentence has none, and the test also keeps the unsigned index from
        // wrapping.
        size_t lower = i == 0 ? 0 : i - 1;
        // Windows that overlap or adjoin become one, which keeps the ranges apart. Cues in
        // sentences 1 and 3 give 0 to 1 and 2 to 3; as 1 + 1 reaches 2, they merge into 0 to 3.
        if (!windows.empty() && windows.back().upper + 1 >= lower)
            windows.back().upper = std::max(windows.back().upper, upper);
        else
            windows.push_back({lower, upper});
    }
    if (windows.empty()) return std::nullopt;
    // One window over all sentences is no saving. An empty text has already left at the line
    // before, so n - 1 cannot wrap.
    if (windows.size() == 1 && windows[0].lower == 0 && windows[0].upper == n - 1) return std::nullopt;
    std::vector<TextRange> ranges;
    for (const auto& window : windows)
        ranges.push_back({sentences[window.lower].start, sentences[window.upper].end});
    return ranges;
}

std::string windowNote(std::string_view text, const std::vector<TextRange>& windows) {
    size_t sent = 0;
    // Words here are stretches between white space, not letter words, in both counts. The ranges
    // must come from this same `text`.
    for (const auto& window : windows)
        sent += unicode::splitAtWhitespace(text.substr(window.start, window.end - window.start)).size();
    size_t total = unicode::splitAtWhitespace(text).size();
    return "sent " + std::to_string(sent) + " of " + std::to_string(total) + " words in " +
           std::to_string(windows.size()) + " window" + (windows.size() == 1 ? "" : "s");
}

double timeLimit() { return timeLimit(foundation::UserDefaults::standard()); }

double timeLimit(const foundation::UserDefaults& defaults) {
    {
        // The inner block releases the lock before the user defaults are read.
        std::lock_guard<std::mutex> guard(switchesMutex);
        if (timeLimitOverride) return *timeLimitOverride;
    }
    // The setting may be stored as a fraction or as a whole number, so both readings are tried
    // before the built-in value.
    if (auto seconds = defaults.doubleValue("formatterTimeLimit")) return *seconds;
    if (auto seconds = defaults.integer("formatterTimeLimit")) return static_cast<double>(*seconds);
    return 3.5;
}

void setTimeLimitOverride(std::optional<double> seconds) {
    std::lock_guard<std::mutex> guard(switchesMutex);
    timeLimitOverride = seconds;
}

void setEditWindowsDisabled(bool disabled) { editWindowsDisabled.store(disabled); }

}  // namespace quendra
