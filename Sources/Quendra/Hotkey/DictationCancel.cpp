/*
 * Decides whether the live text ends in a spoken request to throw the dictation away. Text is
 * matched in the form wordKey gives it, so the patterns here deal with neither case nor
 * punctuation. spokenCancel tries the cancel phrases first, with a veto for everyday words, and
 * then the mishearings of "clear". Nothing is kept between calls.
 */
#include "Sources/Quendra/Hotkey/DictationCancel.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"

#include <algorithm>
#include <array>

namespace quendra::DictationCancel {
namespace {

using naturallanguage::Regex;

const std::array<std::string_view, 3> kCancelWords{"cancel", "clear", "never mind"};

// The cancel words as one alternation; a blank inside a word may be missing ("nevermind").
std::string cancelWordsPattern() {
    // Gives (cancel|clear|never ?mind). The outer group holds the alternatives together when a
    // caller puts text before them and an end anchor after them.
    std::string pattern;
    for (auto cancel : kCancelWords) {
        std::string word;
        for (auto part : unicode::splitOmittingEmpty(cancel, ' '))
            word += (word.empty() ? "" : " ?") + Regex::escapedPattern(part);
        pattern += (pattern.empty() ? "" : "|") + word;
    }
    return "(" + pattern + ")";
}

bool searchNormalized(const std::string& pattern, const std::string& normalized) {
    auto regex = Regex::compile(pattern);
    return regex && regex->search(normalized);
}

// An everyday word that sounds like the command word ("hour" for "power") said before a cancel
// word is ordinary speech.
bool everydayWordBeforeCancel(std::string_view text, std::string_view commandWord) {
    std::string normalized = wordKey(text);
    for (const auto& word : CommandWord::Variants::of(commandWord).everyday) {
        // The match must begin at a word and run to the end: with "hour" as the everyday word,
        // "the hour cancel" matches and "the hour cancel now" does not.
        if (searchNormalized("(^| )" + Regex::escapedPattern(word) + " ?" + cancelWordsPattern() + "$", normalized))
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> cancelPhrases() {
    std::string word = currentCommandWord();
    std::vector<std::string> phrases;
    for (auto cancel : kCancelWords) phrases.push_back(word + " " + std::string(cancel));
    return phrases;
}

std::optional<std::string> spokenCancel(std::string_view text) {
    if (auto match = endPhraseMatch(text, cancelPhrases())) {
        if (everydayWordBeforeCancel(text, currentCommandWord())) return std::nullopt;
        return match->phrase;
    }
    // Reported as the real phrase, so isClearPhrase holds for a mishearing too.
    if (clearSoundAlike(text)) return currentCommandWord() + " clear";
    return std::nullopt;
}

bool clearSoundAlike(std::string_view text) {
    std::string normalized = wordKey(text);
    auto regex = Regex::compile("(^| )" + CommandWord::pattern(currentCommandWord(), false) + " ?(clearer|club)$");
    // A pattern that does not compile counts as no cancel, which keeps the dictation.
    if (!regex) return false;
    auto match = regex->firstMatch(normalized);
    if (!match) return false;
    // The match takes in the blank before the command word, so "join the chess power clearer"
    // leaves "join", "the" and "chess".
    auto before = unicode::splitOmittingEmpty(std::string_view(normalized).substr(0, match->range.start), ' ');
    if (before.empty()) return true;
    // Words that make "club" or "clearer" after the command word ordinary speech.
    const auto& list = PowerWords::determiners();
    // Only the nearest word counts: "chess" lets the cancel through although "the" stands earlier.
    return std::find(list.begin(), list.end(), before.back()) == list.end();
}

bool isClearPhrase(std::string_view phrase) { return phrase == currentCommandWord() + " clear"; }

}  // namespace quendra::DictationCancel
