/*
 * Looks for one of several phrases at the end of a text and returns what stands before it together
 * with the phrase that matched. Each phrase is reduced to its key, sorted by length and turned
 * word by word into an expression tied to the end of the text; the first that matches wins.
 * Phrases of two or more words that begin with the command word in force are matched more loosely,
 * with mishearings, an optional greeting and words run together.
 */
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"
#include "Sources/Quendra/Vocabulary/WholeWordRegex.hpp"

#include <algorithm>

namespace quendra {
namespace {

using naturallanguage::Regex;

// Forms of "done" heard with command words other than "power", which "power" would confuse.
const std::vector<std::string>& looserDoneForms() {
    static const std::vector<std::string> forms{"down", "dunn", "dan", "dumb"};
    return forms;
}

std::string formPattern(std::string_view form, std::string_view joiner) {
    std::string pattern;
    // One form can hold several words: "don't" splits into "don" and "t", and the joiner goes
    // between them.
    for (const auto& word : splitWords(unicode::lowercased(form))) {
        if (!pattern.empty()) pattern += joiner;
        pattern += Regex::escapedPattern(word);
    }
    return pattern;
}

}  // namespace

const std::vector<std::pair<std::string, std::vector<std::string>>>& endPhraseWordVariants() {
    // The first column is compared with the words of a phrase key, so it must be written in lookup
    // form.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table{
        {"send", {"sand", "sent", "stand", "scent", "center"}},
        {"done", {"don", "don't", "end", "dun"}},
        {"read", {"red", "reed", "reid"}},
        {"stop", {"stops", "stopped", "stap"}},
    };
    return table;
}

std::string endPhraseWordPattern(size_t index, std::string_view word, bool strict,
                                 bool commandPhrase, std::string_view joiner) {
    std::vector<std::string> forms{std::string(word)};
    // The first word takes the command word's sound-alikes and later words take the table's. For
    // "power done", the first accepts "tower" and the second accepts "dun".
    if (commandPhrase && index == 0) {
        auto alikes = CommandWord::Variants::of(word).inPhrase;
        forms.insert(forms.end(), alikes.begin(), alikes.end());
    } else if (commandPhrase) {
        const auto& table = endPhraseWordVariants();
        auto row = std::find_if(table.begin(), table.end(),
                                [&](const auto& r) { return r.first == word; });
        if (row != table.end()) forms.insert(forms.end(), row->second.begin(), row->second.end());
        // With "quenny" in force, a lenient match takes "quenny down" for "quenny done". With
        // "power" it does not, so "power down" stays in the text.
        if (word == "done" && !strict && currentCommandWord() != "power")
            forms.insert(forms.end(), looserDoneForms().begin(), looserDoneForms().end());
    }
    std::vector<std::string> patterns;
    for (const auto& form : forms) patterns.push_back(formPattern(form, joiner));
    if (patterns.size() == 1) return patterns.front();
    return "(?:" + unicode::joined(patterns, "|") + ")";
}

std::optional<EndPhraseMatch> endPhraseMatch(std::string_view text,
                                             const std::vector<std::string>& phrases, bool strict) {
    struct Candidate {
        // Points into the caller's list, so the result can name the phrase as it was given rather
        // than its key.
        const std::string* phrase;
        std::vector<std::string> words;
        size_t length;  // characters of the phrase key
    };
    std::vector<Candidate> candidates;
    for (const auto& phrase : phrases) {
        std::string key = wordKey(phrase);
        // A phrase without any word would leave an expression with nothing to look for, so it is
        // passed over.
        if (key.empty()) continue;
        candidates.push_back(
            {&phrase, unicode::splitOmittingEmpty(key, ' '), unicode::characterCount(key)});
    }
    // The longer phrase must be tried first: with "send" and "please send" both listed, the
    // shorter would match too and leave "please" behind in the text.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.length > b.length; });

    const std::string command = currentCommandWord();
    for (const auto& candidate : candidates) {
        const auto& words = candidate.words;
        // The command word alone does not qualify, so a one-word phrase "power" is not matched by
        // "tower".
        bool commandPhrase = words.size() >= 2 && words.front() == command;
        std::vector<std::string> parts;
        for (size_t i = 0; i < words.size(); ++i)
            parts.push_back(endPhraseWordPattern(i, words[i], strict, commandPhrase, kWordGap));
        std::string pattern(kNoLetterOrDigitBefore);
        // The greeting is part of the match, so "hey" in "hey quenny done" is cut off along with
        // the phrase.
        if (commandPhrase) pattern += CommandWord::greetingPrefixPattern(command);
        // A command phrase's words may run together ("PowerDone.").
        pattern += unicode::joined(parts, commandPhrase ? kOptionalWordGap : kWordGap);
        pattern += kOptionalWordGap;
        pattern += "$";
        auto regex = Regex::compile(pattern, Regex::caseInsensitive);
        // An expression that does not compile drops only its own phrase; the remaining candidates
        // are still tried.
        if (!regex) continue;
        if (auto match = regex->firstMatch(text))
            return EndPhraseMatch{trimmedBeforePhrase(text.substr(0, match->range.start)),
                                  *candidate.phrase};
    }
    return std::nullopt;
}

}  // namespace quendra
