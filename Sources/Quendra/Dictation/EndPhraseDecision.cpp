// The finish or send phrase ending the final transcript, reconciled with the live text.
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Sources/Quendra/Dictation/DictationText.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <algorithm>

namespace quendra::DictationText {
namespace {

using Via = EndPhraseOutcome::Via;

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> out;
    for (auto& word : PhraseMatcher::words(text)) out.push_back(std::move(word.word));
    return out;
}

// The added space makes the command word match whole and asks for something after it: with
// "quenny", the key "quenny done" passes and "quennys done" does not.
bool isCommandPhrase(std::string_view phrase) { return wordKey(phrase).starts_with(currentCommandWord() + " "); }

// A finish or send phrase that is not set must not take part in the matching.
std::vector<std::string> nonEmpty(std::initializer_list<std::string_view> phrases) {
    std::vector<std::string> out;
    for (auto phrase : phrases)
        if (!wordKey(phrase).empty()) out.emplace_back(phrase);
    return out;
}

// How many words of the live text anchor the phrase: 3 with more than 2 words, 2 with exactly 2.
size_t anchorLength(size_t liveWords) { return liveWords > 2 ? 3 : liveWords == 2 ? 2 : 0; }

// Looks for the place of the live phrase in a final text that has no exact match: a fuzzy match
// first, then the live words in front of it, then a sound-alike. The first hit decides where the
// text is cut. live.phrase must be set.
EndPhraseOutcome confirm(std::string_view text, std::string_view finishPhrase, std::string_view sendPhrase,
                         const LiveEnding& live, bool sendCandidate) {
    const std::string& phrase = *live.phrase;
    std::optional<std::string> before = fuzzyEndPhrase(text, phrase);
    if (!before) before = anchorOnLiveWords(text, live.before, phrase);
    if (!before) before = soundAlikePhraseAtEnd(text, phrase);
    if (before) return {stripCommandPhrases(*before, finishPhrase, sendPhrase), phrase, sendCandidate, Via::live};
    return {stripCommandPhrases(text, finishPhrase, sendPhrase), phrase,
            sendCandidate && endsLikeLive(text, live.before), Via::live};
}

// The live phrase is kept in the outcome for the log and the notice, but send is off. The tail is
// cut just for a phrase that begins with the command word; words close to another phrase may be
// real dictation.
EndPhraseOutcome contradict(std::string_view text, const std::string& livePhrase) {
    return {isCommandPhrase(livePhrase) ? cutCommandTail(text) : std::string(text), livePhrase, false,
            Via::liveContradicted};
}

EndPhraseOutcome decide(std::string_view text, std::string_view finishPhrase, std::string_view sendPhrase,
                        const LiveEnding& live) {
    // An exact match in the final text wins over whatever the live text said.
    if (auto found = endPhraseMatch(text, nonEmpty({finishPhrase, sendPhrase}))) {
        bool send = !wordKey(sendPhrase).empty() && found->phrase == sendPhrase;
        return {stripCommandPhrases(found->before, finishPhrase, sendPhrase), found->phrase, send, Via::final};
    }
    // Set whenever this line is reached: process returns early when there is neither a live phrase
    // nor a match in the final text.
    const std::string& phrase = *live.phrase;
    if (!wordKey(sendPhrase).empty() && phrase == sendPhrase) {
        if (auto before = soundAlikeSendAtEnd(text, sendPhrase))
            return {stripCommandPhrases(*before, finishPhrase, sendPhrase), phrase, true, Via::live};
        // The live text was the send phrase and nothing else, so a final text of up to three words
        // is taken as that phrase misheard: it is sent with an empty text. This comes before the
        // near-miss test, which could refuse it.
        if (live.alone && wordsOf(text).size() < 4) return {"", phrase, true, Via::live};
        if (endPhraseNearMiss(text, phrase)) return contradict(text, phrase);
        return confirm(text, finishPhrase, sendPhrase, live, true);
    }
    if (endPhraseNearMiss(text, phrase)) return contradict(text, phrase);
    return confirm(text, finishPhrase, sendPhrase, live, false);
}

}  // namespace

EndPhraseOutcome process(std::string_view text, std::string_view finishPhrase, std::string_view sendPhrase,
                         const LiveEnding& live) {
    // decide relies on this return, as it reads live.phrase without a check once the final text
    // has no match.
    if (!live.phrase && !endPhraseMatch(text, nonEmpty({finishPhrase, sendPhrase})))
        return {std::string(text), std::nullopt, false, Via::none};
    EndPhraseOutcome outcome = decide(text, finishPhrase, sendPhrase, live);
    if (outcome.phrase && isCommandPhrase(*outcome.phrase))
        outcome.text = CommandWord::dropTrailingGreeting(outcome.text, currentCommandWord());
    // Sending can't be taken back, so a heard text that ends like "done" overrules a send, unless
    // the send phrase itself ends that way. The test reads the original text, as outcome.text has
    // lost its ending by now. The finish phrase takes the send phrase's place if one is set.
    if (outcome.send && endsWithDoneSoundAlike(text) && !endsWithDoneSoundAlike(sendPhrase)) {
        outcome.send = false;
        if (!wordKey(finishPhrase).empty()) outcome.phrase = std::string(finishPhrase);
    }
    return outcome;
}

std::string stripCommandPhrases(std::string_view text, std::string_view finishPhrase, std::string_view sendPhrase) {
    std::vector<std::string> phrases;
    for (auto phrase : {finishPhrase, sendPhrase})
        if (isCommandPhrase(phrase)) phrases.emplace_back(phrase);
    std::string current(text);
    if (phrases.empty()) return current;
    // Repeated phrases go one per round: "buy milk quenny done quenny done" takes two rounds to
    // reach "buy milk". The size test ends the loop if a match removes nothing.
    while (auto found = endPhraseMatch(current, phrases, true)) {
        if (found->before.size() >= current.size()) break;
        current = found->before;
    }
    return current;
}

std::string cutCommandTail(std::string_view text) {
    std::string word = currentCommandWord();
    // Matches the command word, with a greeting before it, and up to three more words at the very
    // end. "Call Sam. Quenny say when." is cut before "Quenny"; with four words after it the text
    // stays whole. The lookbehind keeps the match from starting inside a longer word.
    auto regex = naturallanguage::Regex::compile("(?i)(?<![\\p{L}\\p{N}])" + CommandWord::greetingPrefixPattern(word) +
                                                 CommandWord::pattern(word, false) +
                                                 "(?:[^\\p{L}\\p{N}]+[\\p{L}\\p{N}]+){0,3}[^\\p{L}\\p{N}]*$");
    auto match = regex ? regex->firstMatch(text) : std::nullopt;
    return match ? trimmedBeforePhrase(text.substr(0, match->range.start)) : std::string(text);
}

// Finds the cut by the words in front of the phrase. With live words "buy milk and eggs", the last
// three are searched in "buy milk and eggs quenny cent"; two words follow them, as many as in
// "quenny send", so the text is cut after "eggs".
std::optional<std::string> anchorOnLiveWords(std::string_view text, const std::optional<std::string>& liveBefore,
                                             std::string_view livePhrase) {
    if (!liveBefore) return std::nullopt;
    auto live = wordsOf(*liveBefore);
    size_t c = anchorLength(live.size());
    auto words = PhraseMatcher::words(text);
    if (c == 0 || words.size() <= c) return std::nullopt;
    std::string command = currentCommandWord();
    size_t k = wordsOf(livePhrase).size();
    // Goes backwards, so the last occurrence decides, and a wrong number of words after it gives
    // up without trying an earlier one. c is at least 2 here, so the unsigned end can't wrap.
    for (size_t end = words.size(); end >= c; --end) {
        bool equal = true;
        for (size_t j = 0; j < c && equal; ++j) equal = words[end - c + j].word == live[live.size() - c + j];
        if (!equal) continue;
        size_t after = words.size() - end;
        if (after == 0) return std::nullopt;
        const auto& greetings = CommandWord::greetings();
        bool greeting = end < words.size() &&
                        std::find(greetings.begin(), greetings.end(), words[end].word) != greetings.end();
        // One more word is allowed for a greeting, as in "hey quenny send", but not with "power",
        // where the greeting belongs to the text.
        bool extra = command != "power" && isCommandPhrase(livePhrase) && greeting;
        if (after == k || (extra && after == k + 1)) return trimmedBeforePhrase(text.substr(0, words[end].range.begin));
        return std::nullopt;
    }
    return std::nullopt;
}

// Uses the same anchor as anchorOnLiveWords, but at the very end of the text. Fewer than two live
// words prove nothing, so the answer is false and confirm does not send.
bool endsLikeLive(std::string_view text, const std::optional<std::string>& liveBefore) {
    if (!liveBefore) return false;
    auto live = wordsOf(*liveBefore);
    size_t c = anchorLength(live.size());
    auto words = wordsOf(text);
    if (c == 0 || words.size() < c) return false;
    return std::equal(words.end() - static_cast<std::ptrdiff_t>(c), words.end(), live.end() - static_cast<std::ptrdiff_t>(c));
}

}  // namespace quendra::DictationText
