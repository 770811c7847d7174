/*
 * Judges whether a transcript begins with a phrase and cuts out the text that follows it. Close
 * matches come from spotPhrase, whose last argument bounds the word at which a match may begin,
 * while whole-text checks go through endPhraseMatch. startsWithPhrase grades the start and
 * opensWithPhrase narrows that grade; textAfterWakePhrase falls back on sentenceWithPhrase when
 * the start gives no match. The result of saidOnItsOwn also depends on the current command word.
 */
#include "Sources/Quendra/Vocabulary/WakePhraseStart.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <algorithm>

namespace quendra {
namespace {

// The phrase ends the text and nothing comes before it.
bool isWholeEndPhrase(std::string_view text, const std::string& phrase) {
    auto match = endPhraseMatch(text, {phrase});
    return match && match->before.empty();
}

std::string firstWordsJoined(const std::vector<std::string>& words, size_t count) {
    // count must not exceed words.size(), or the range would run past the vector's end; both calls
    // below check this first.
    return unicode::joined(std::vector<std::string>(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count)), " ");
}

bool beginsWithOther(const std::vector<std::string>& words, const std::vector<std::string>& others) {
    for (const auto& other : others) {
        size_t k = phraseWords(other).size();
        if (k == 0) continue;
        // A phrase of k words is tried against the first k and then the first k + 1 words, which
        // leaves room for one heard with a word split in two.
        if (words.size() >= k && isWholeEndPhrase(firstWordsJoined(words, k), other)) return true;
        if (words.size() > k && isWholeEndPhrase(firstWordsJoined(words, k + 1), other)) return true;
    }
    return false;
}

// With a command word of its own the user may say the phrase without the wake phrase's
// greeting ("Quenny send." for "Hey Quenny" and "quenny send").
bool saidWithCommandWord(std::string_view text, std::string_view phrase, const std::string& p) {
    const std::string commandWord = joinedWords(currentCommandWord());
    // The phrase must open with the command word as a separate word, and the command word "power"
    // never takes this route.
    if (commandWord == "power" || !p.starts_with(commandWord + " ")) return false;
    auto words = PhraseMatcher::words(text);
    if (words.empty()) return false;
    const auto& greetings = CommandWord::greetings();
    std::string_view from = text;
    if (std::find(greetings.begin(), greetings.end(), words[0].word) != greetings.end()) {
        if (words.size() < 2) return false;
        // Cut the text before erasing the greeting, while words[1] still is the word after it;
        // with "hey" as a greeting, "Hey Quenny send." leaves "Quenny send."
        from = text.substr(words[1].range.begin);
        words.erase(words.begin());
    }
    return words[0].word.starts_with(commandWord) && isWholeEndPhrase(from, std::string(phrase));
}

}  // namespace

PhraseStart startsWithPhrase(std::string_view text, std::string_view phrase, const std::vector<std::string>& others) {
    // The other phrases are ruled out first, so even a close match with the wanted phrase yields
    // none when the text opens with one of them.
    if (beginsWithOther(phraseWords(text), others)) return PhraseStart::none;
    auto matches = spotPhrase(text, phrase, 2);
    if (std::any_of(matches.begin(), matches.end(), [](const PhraseMatch& m) { return m.sameFirstLetter; }))
        return PhraseStart::clear;
    if (std::any_of(matches.begin(), matches.end(), [](const PhraseMatch& m) { return m.wholeText; }))
        return PhraseStart::loose;
    return PhraseStart::none;
}

bool opensWithPhrase(std::string_view text, std::string_view phrase, const std::vector<std::string>& others) {
    switch (startsWithPhrase(text, phrase, others)) {
    case PhraseStart::loose: return true;
    case PhraseStart::none: return false;
    case PhraseStart::clear: break;
    }
    // A clear start may rest on a match at the second word, so the search runs again for the first
    // word only.
    auto matches = spotPhrase(text, phrase, 1);
    return std::any_of(matches.begin(), matches.end(), [](const PhraseMatch& m) { return m.sameFirstLetter; });
}

bool saidOnItsOwn(std::string_view text, std::string_view phrase, std::string_view wakePhrase) {
    const std::string p = joinedWords(phrase);
    const std::string w = joinedWords(wakePhrase);
    if (p.empty() || w.empty()) return false;
    if (saidWithCommandWord(text, phrase, p)) return true;
    // With the wake phrase "power", both "send" and "power send" give the expected "power send",
    // so the wake phrase is not doubled.
    const std::string expected = p.starts_with(w + " ") ? p : w + " " + p;
    // No space follows w in this test, so a run-together "powersend" gets through to the phrase
    // check.
    return joinedWords(text).starts_with(w) && isWholeEndPhrase(text, expected);
}

std::optional<std::string> sentenceWithPhrase(std::string_view text, std::string_view phrase, bool firstBreakOnly) {
    auto words = PhraseMatcher::words(text);
    // This also keeps words.size() - 1 below from wrapping round on an empty list.
    if (words.size() < 2) return std::nullopt;
    for (size_t i = firstBreakOnly ? 1 : words.size() - 1; i >= 1; --i) {
        auto gap = text.substr(words[i - 1].range.end, words[i].range.begin - words[i - 1].range.end);
        if (gap.find_first_of(".?!") != std::string_view::npos) {
            std::string rest(text.substr(words[i].range.begin));
            if (!spotPhrase(rest, phrase, 1).empty()) return rest;
        }
        if (firstBreakOnly) break;
    }
    return std::nullopt;
}

std::optional<std::string> textAfterWakePhrase(std::string_view text, std::string_view phrase) {
    auto matches = spotPhrase(text, phrase, 1);
    if (!matches.empty()) return matches.front().rest;
    // Only a break right after the first word is tried: "Okay. Power, open mail" can give the text
    // after "Power", while a break further on is not looked at.
    if (auto sentence = sentenceWithPhrase(text, phrase, true)) {
        auto later = spotPhrase(*sentence, phrase, 1);
        if (!later.empty()) return later.front().rest;
    }
    return std::nullopt;
}

bool startsWithWakeSoundAlike(std::string_view text, std::string_view phrase) {
    auto words = PhraseMatcher::words(text);
    if (words.empty()) return false;
    auto row = wakeSoundAlikeTable().find(joinedWords(phrase));
    // The table is keyed by the phrase's joined words, and a phrase without a row has no
    // sound-alikes.
    return row != wakeSoundAlikeTable().end() && row->second.contains(words[0].word);
}

}  // namespace quendra
