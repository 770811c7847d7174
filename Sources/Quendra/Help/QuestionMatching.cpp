/*
 * Turns a typed question into blank-separated words and compares them with the patterns of the
 * built-in answers. Both scoreEntries() and matchChoice() normalize the question, score patterns
 * through matchScore() and treat a score of 0 as no match. matchScore() in turn asks groupFits()
 * about each group, which relies on the blanks that normalization puts around the words.
 * wakePhraseMention() is separate: it rewrites answer text for display and takes no part in
 * matching.
 */
#include "Sources/Quendra/Help/QuestionMatching.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <set>

namespace quendra::GetHelp {
namespace {

using naturallanguage::Regex;

}  // namespace

std::string matchText(std::string_view text) {
    // The static expressions are compiled once, on the first call. The result is dereferenced
    // unchecked, which holds as long as these fixed patterns compile.
    static const Regex separators = *Regex::compile("[-_/]+");
    static const Regex others = *Regex::compile("[^a-z0-9' -]+");
    static const Regex spaces = *Regex::compile("\\s+");
    std::string out = unicode::lowercased(text);
    // Blanks are collapsed last because the first two replacements create new ones. "a - b"
    // becomes "a   b" and only then "a b".
    out = separators.replaceAll(out, " ");
    out = others.replaceAll(out, " ");
    out = spaces.replaceAll(out, " ");
    return " " + out + " ";
}

// Curly quotes have to be replaced before matchText(), which would otherwise turn them into blanks
// and split "don’t" into "don" and "t". A question without any words gives two blanks, not an
// empty string, which is why callers trim before testing for empty.
std::string normalizeQuestion(std::string_view question) {
    std::string text = unicode::replacingOccurrences(unicode::replacingOccurrences(question, "\u2019", "'"), "\u2018", "'");
    return " " + unicode::trimmedWhitespace(matchText(text)) + " ";
}

bool groupFits(std::string_view group, std::string_view normalizedQuestion) {
    size_t start = 0;
    // The bound includes group.size(), so a group ending in a bar yields one last empty
    // alternative, and substr() stays within range. Empty alternatives are skipped, since a lone
    // blank would fit every normalized question.
    while (start <= group.size()) {
        size_t bar = group.find('|', start);
        std::string_view alternative = group.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (!alternative.empty()) {
            // The added blank ties the alternative to the beginning of a word. "customi" finds "
            // customize", while "key " with its own trailing blank finds "key" but not "keys".
            std::string spaced = " ";
            spaced.append(alternative);
            if (normalizedQuestion.find(spaced) != std::string_view::npos) return true;
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return false;
}

std::optional<size_t> matchScore(const Patterns& patterns, std::string_view normalizedQuestion) {
    std::optional<size_t> best;
    for (const Pattern& pattern : patterns) {
        bool fits = true;
        for (const std::string& group : pattern)
            if (!groupFits(group, normalizedQuestion)) {
                fits = false;
                break;
            }
        // A pattern without groups fits with a score of 0, which differs from the empty result for
        // no fit. Callers that need a real match must test for at least 1.
        if (fits && (!best || pattern.size() > *best)) best = pattern.size();
    }
    return best;
}

std::optional<size_t> matchScore(const std::optional<Patterns>& patterns, std::string_view normalizedQuestion) {
    return patterns ? matchScore(*patterns, normalizedQuestion) : std::nullopt;
}

std::optional<HowTo> scoreEntries(std::string_view question) {
    std::string normalized = normalizeQuestion(question);
    if (unicode::trimmedWhitespace(normalized).empty()) return std::nullopt;
    const HowTo* kept = nullptr;
    size_t keptScore = 0;
    for (const HowTo& entry : entries()) {
        size_t score = matchScore(entry.match, normalized).value_or(0);
        // Starting from 0 with a strict comparison rules out entries that score 0 and leaves a tie
        // with the entry that comes first.
        if (score > keptScore) {
            kept = &entry;
            keptScore = score;
        }
    }
    return kept ? std::optional<HowTo>(*kept) : std::nullopt;
}

std::optional<Choice> choice(std::string_view id) {
    for (const Choice& candidate : choices())
        if (candidate.id == id) return candidate;
    return std::nullopt;
}

std::optional<MatchedChoice> matchChoice(std::string_view question) {
    std::string normalized = normalizeQuestion(question);
    if (unicode::trimmedWhitespace(normalized).empty()) return std::nullopt;
    size_t bestEntry = 0;
    for (const HowTo& entry : entries()) bestEntry = std::max(bestEntry, matchScore(entry.match, normalized).value_or(0));
    const Choice* taken = nullptr;
    for (const Choice& candidate : choices()) {
        auto score = matchScore(candidate.match, normalized);
        // Takes the first choice in list order that qualifies, not the highest scoring one. If the
        // best entry scores 2, a choice scoring 1 is passed over and one scoring 2 wins the tie.
        if (score && *score >= 1 && *score >= bestEntry) {
            taken = &candidate;
            break;
        }
    }
    if (!taken) return std::nullopt;
    MatchedChoice matched{*taken, {}};
    Choice current = *taken;
    // Remembers the choices already walked through, so that options leading back to an earlier
    // choice end the loop.
    std::set<std::string> visited{taken->id};
    while (true) {
        std::optional<int> fitting;
        int fits = 0;
        for (size_t i = 0; i < current.options.size(); ++i)
            if (matchScore(current.options[i].match, normalized).value_or(0) >= 1) {
                ++fits;
                fitting = static_cast<int>(i);
            }
        // Follows the question's words only while they point to a single option. With none or
        // several fitting, the user has to pick, and the picks so far are kept. For "can i use a
        // different key to dictate" option 0 fits twice in a row, giving the picks 0, 0.
        if (fits != 1) break;
        matched.picks.push_back(*fitting);
        const Option& option = current.options[static_cast<size_t>(*fitting)];
        std::optional<Choice> next = option.next ? choice(*option.next) : std::nullopt;
        if (!next || !visited.insert(next->id).second) break;
        current = *next;
    }
    return matched;
}

std::string wakePhraseMention(std::string_view text, const std::optional<std::string>& commandWord) {
    const std::string display = commandWordDisplay(commandWord);
    const std::string lower = unicode::lowercased(display);
    if (lower == "power") return std::string(text);
    // The look-arounds demand a whole word, so "Powerful" and "superpower" stay untouched.
    // Ignoring case covers the word alone: "Power listening" is left as it is, while "Power
    // Listening" is changed.
    auto pattern = Regex::compile("(?<![\\p{L}\\p{N}])(?i:" + Regex::escapedPattern("power") +
                                  ")(?![\\p{L}\\p{N}])(?!\\s+(?:listening|is paused|is listening|listens|hears))");
    if (!pattern) return std::string(text);
    std::string out;
    size_t copied = 0;
    for (const auto& match : pattern->allMatches(text)) {
        // The result is pieced together from slices of the text instead of a regex replacement, so
        // characters such as "$1" in the command word carry no special meaning.
        out.append(text.substr(copied, match.range.start - copied));
        std::u32string first = unicode::codePoints(text.substr(match.range.start, match.range.end - match.range.start));
        // The capital letter of the word being replaced decides the form: "Power" gives "Tango"
        // and "power" gives "tango".
        out += !first.empty() && unicode::isUppercase(first[0]) ? display : lower;
        copied = match.range.end;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace quendra::GetHelp
