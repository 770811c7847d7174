/*
 * Decides from successive live texts of a recording whether its end holds the finish or the send
 * phrase. LiveEndingCheck::check matches the two phrases first and counts agreeing checks in
 * endPhrase; when that gives no decision, soundAlike counts a send heard as similar words. Both
 * counters carry over from check to check, so the texts of one recording must go through the same
 * object in order. A matched phrase fills the result's ending even when nothing is decided yet.
 */
#include "Sources/Quendra/Dictation/LiveEndingCheck.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <algorithm>

namespace quendra {
namespace {

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> out;
    for (auto& word : PhraseMatcher::words(text)) out.push_back(std::move(word.word));
    return out;
}

// Keeps the phrases as written, not as word lists, so a match can be compared with the configured
// phrase. One that is empty or holds no words is left out of the matching.
std::vector<std::string> nonEmpty(std::initializer_list<std::string_view> phrases) {
    std::vector<std::string> out;
    for (auto phrase : phrases)
        if (!wordsOf(phrase).empty()) out.emplace_back(phrase);
    return out;
}

bool hasLetterOrDigit(std::string_view text) { return !PhraseMatcher::words(text).empty(); }

// True when the text ends in something like "done" although the send phrase doesn't. If the send
// phrase ends that way itself, the ending tells the two phrases apart no longer, so this is false.
bool doneWithoutDoneSend(std::string_view text, std::string_view sendPhrase) {
    return DictationText::endsWithDoneSoundAlike(text) && !DictationText::endsWithDoneSoundAlike(sendPhrase);
}

}  // namespace

namespace DictationText {

int liveChecksNeeded(std::string_view phrase, std::string_view finishPhrase, std::string_view sendPhrase) {
    auto h = wordsOf(phrase);
    if (h.size() < 2 || h.front() != currentCommandWord()) return 2;
    for (auto longer : {finishPhrase, sendPhrase}) {
        auto other = wordsOf(longer);
        // "power send" is the start of "power send now", so it waits one more check in which the
        // longer phrase may appear. A phrase of equal length, such as the phrase itself, doesn't
        // count as longer.
        if (h.size() < other.size() && std::equal(h.begin(), h.end(), other.begin())) return 2;
    }
    return 1;
}

std::string foldedKey(std::string_view phrase) {
    // Joined without spaces, so the similarity compares letters and not where the transcript split
    // the words.
    return unicode::joined(CommandWord::foldLeadingWord(wordsOf(phrase), currentCommandWord()), "");
}

std::optional<std::string> fuzzySendAtEnd(std::string_view liveText, std::string_view sendPhrase,
                                          std::string_view finishPhrase) {
    if (!fuzzyEndPhraseAllowed(finishPhrase, sendPhrase)) return std::nullopt;
    auto before = fuzzyEndPhrase(liveText, sendPhrase);
    if (!before || wordsOf(finishPhrase).empty()) return before;
    auto all = wordsOf(liveText);
    size_t kept = wordsOf(*before).size();
    // The words past those in `before` are what was heard as the phrase. The min keeps the start
    // inside the list should `before` split into more words than the whole text.
    std::vector<std::string> heard(all.begin() + static_cast<std::ptrdiff_t>(std::min(kept, all.size())), all.end());
    std::string heardKey = unicode::joined(CommandWord::foldLeadingWord(heard, currentCommandWord()), "");
    // The heard words must be strictly closer to the send phrase than to the finish phrase; a tie
    // means no send.
    if (textSimilarity(heardKey, foldedKey(sendPhrase)) > textSimilarity(heardKey, foldedKey(finishPhrase))) return before;
    return std::nullopt;
}

bool endsWithWakePhrase(const std::vector<std::string>& words, std::string_view wakePhrase) {
    auto wake = wordsOf(wakePhrase);
    size_t e = wake.size();
    if (e < 2 || words.size() < e) return false;
    auto tail = words.end() - static_cast<std::ptrdiff_t>(e);
    // The words before the last must match exactly; the last one is compared after folding, so a
    // variant of the command word that folds alike still counts. Wake phrases of fewer than two
    // words were ruled out above.
    if (!std::equal(wake.begin(), wake.end() - 1, tail)) return false;
    std::string command = currentCommandWord();
    return CommandWord::foldLeadingWord({words.back()}, command) == CommandWord::foldLeadingWord({wake.back()}, command);
}

}  // namespace DictationText

std::optional<std::string> LiveEndPhrase::update(const std::optional<std::string>& found, std::string_view finishPhrase,
                                                 std::string_view sendPhrase) {
    // Compares with the previous check, so it must come before `phrase` is overwritten. Hearing A,
    // A, B and then nothing counts 1, 2, 1, 0.
    int count = !found ? 0 : found == phrase ? seen + 1 : 1;
    phrase = found;
    seen = count;
    if (!found || count < DictationText::liveChecksNeeded(*found, finishPhrase, sendPhrase)) return std::nullopt;
    *this = {};
    // The count was cleared first, so the same phrase in the next text starts again from one.
    return found;
}

std::optional<std::string> LiveSoundAlikeSend::update(const std::optional<std::string>& liveText,
                                                      std::string_view sendPhrase, std::string_view wakePhrase,
                                                      std::string_view finishPhrase) {
    auto heard = liveText ? LiveEndingCheck::soundAlikeSend(*liveText, sendPhrase, wakePhrase, finishPhrase) : std::nullopt;
    if (!heard) {
        *this = {};
        return std::nullopt;
    }
    auto words = wordsOf(*liveText);
    // Up to three words before the heard ones are compared too, so the same sound-alike after
    // different words counts as a new one.
    size_t k = std::min(wordsOf(*heard).size() + 3, words.size());
    std::vector<std::string> ending(words.end() - static_cast<std::ptrdiff_t>(k), words.end());
    // The first sight stores the ending with seen at 1; an equal ending next time raises it to 2
    // and fires. A different ending replaces it and starts again at 1.
    if (last == ending && ++seen > 1) {
        *this = {};
        return heard;
    }
    if (last != ending) {
        last = ending;
        seen = 1;
    }
    return std::nullopt;
}

std::optional<std::string> LiveEndingCheck::soundAlikeSend(std::string_view liveText, std::string_view sendPhrase,
                                                           std::string_view wakePhrase, std::string_view finishPhrase) {
    if (wordsOf(sendPhrase).empty() || endPhraseMatch(liveText, {std::string(sendPhrase)}) ||
        endPhraseNearMiss(liveText, sendPhrase) || doneWithoutDoneSend(liveText, sendPhrase))
        return std::nullopt;
    auto before = DictationText::soundAlikeSendAtEnd(liveText, sendPhrase);
    if (!before) before = DictationText::fuzzySendAtEnd(liveText, sendPhrase, finishPhrase);
    if (!before) return std::nullopt;
    auto words = wordsOf(liveText);
    size_t g = wordsOf(*before).size();
    // Between one and four words must remain after `before`; anything longer is not taken for the
    // send phrase.
    if (words.size() <= g || words.size() > g + 4) return std::nullopt;
    // Adds the first heard word to the text before it: in "just say hey quenny and", a send heard
    // as "quenny and" would start inside the wake phrase, so it is refused.
    std::vector<std::string> upToHeard(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(g + 1));
    if (DictationText::endsWithWakePhrase(upToHeard, wakePhrase)) return std::nullopt;
    return unicode::joined(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(g), words.end()), " ");
}

LiveEndingCheck::Result LiveEndingCheck::check(std::string_view liveText, const Phrases& phrases, bool handsFree,
                                               bool startedByWake) {
    auto match = endPhraseMatch(liveText, nonEmpty({phrases.finish, phrases.send}));
    std::optional<Decision> decision;
    if (handsFree && match) {
        if (auto phrase = endPhrase.update(match->phrase, phrases.finish, phrases.send)) {
            bool isSend = *phrase == phrases.send;
            // A loose send match on a text ending like "done" is decided as a finish, so the
            // dictation ends without being sent.
            if (isSend && doneWithoutDoneSend(liveText, phrases.send)) decision = Decision{phrases.finish, false, false};
            else decision = Decision{*phrase, isSend, false};
        }
    } else {
        endPhrase = {};
    }
    if (!decision) {
        // Passing no text when not hands-free clears the sound-alike count as well.
        auto text = handsFree ? std::optional<std::string>(liveText) : std::nullopt;
        if (auto heard = soundAlike.update(text, phrases.send, phrases.wake, phrases.finish))
            decision = Decision{*heard, true, true};
    }
    Result result{decision, {}};
    if (decision && decision->soundAlike) {
        result.ending = {phrases.send, false, std::nullopt};
    } else if (match) {
        // `before` is a view, so `skipped` has to outlive it. The wake phrase is dropped just for
        // the question whether the phrase stood alone; the ending still gets the full text before
        // the phrase.
        std::string_view before = match->before;
        std::string skipped;
        if (startedByWake) {
            auto spots = spotPhrase(before, phrases.wake, 2);
            if (!spots.empty()) skipped = spots.front().rest, before = skipped;
        }
        result.ending = {match->phrase, !hasLetterOrDigit(before), match->before};
    }
    return result;
}

}  // namespace quendra
