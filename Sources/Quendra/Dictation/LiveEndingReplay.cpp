/*
 * Runs lists of live texts through one LiveEndingCheck and turns its decisions into strings that
 * the replay suites compare. The shared replay loop hands every decision to a callback, which
 * either stops at the first or goes on to collect the sends. Other helpers follow one live ending
 * into the final text processing, make a test tone and look for send-like words.
 */
#include "Sources/Quendra/Dictation/LiveEndingReplay.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Dictation/LiveEndingCheck.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <algorithm>
#include <cmath>

namespace quendra::LiveEndingReplay {
namespace {

constexpr int kSampleRate = 16000;
constexpr std::string_view kTraceSendPhrase = "power send";

std::string decisionText(const LiveEndingCheck::Decision& decision) {
    if (decision.soundAlike) return "soundAlikeSend(\"" + decision.phrase + "\")";
    return "phrase(\"" + decision.phrase + "\", isSend: " + (decision.isSend ? "true" : "false") + ")";
}

// Runs the live checks in order, handing each decision and its 1-based check to `decided`,
// which returns false to stop.
template <class Decided>
void replay(const std::vector<std::string>& checks, const Phrases& phrases, Decided decided) {
    // One object for the whole list, since the two-check counts build up across texts; a new one
    // per text could decide nothing that needs a second check.
    LiveEndingCheck live;
    for (size_t i = 0; i < checks.size(); ++i) {
        auto result = live.check(checks[i], {phrases.done, phrases.send, phrases.wake}, true, false);
        if (result.decision && !decided(*result.decision, i + 1)) return;
    }
}

std::vector<std::string> lowerWords(std::string_view text) {
    std::vector<std::string> words;
    for (auto& word : PhraseMatcher::words(text)) words.push_back(std::move(word.word));
    return words;
}

}  // namespace

std::string firstLiveDecision(const std::vector<std::string>& checks, const Phrases& phrases) {
    std::string first = "none";
    replay(checks, phrases, [&](const LiveEndingCheck::Decision& decision, size_t check) {
        first = std::string(decision.isSend ? "send" : "finish") + " at check " + std::to_string(check) + ": " +
                decisionText(decision);
        // Stops the replay, so later decisions can't overwrite the first.
        return false;
    });
    return first;
}

std::vector<std::string> liveSends(const std::vector<std::string>& checks, const Phrases& phrases) {
    std::vector<std::string> sends;
    replay(checks, phrases, [&](const LiveEndingCheck::Decision& decision, size_t check) {
        if (decision.isSend)
            sends.push_back("check " + std::to_string(check) + " \"" + checks[check - 1] + "\": " + decisionText(decision));
        // Goes on past each decision. The counter that fired has cleared itself, so a phrase that
        // stays in the text can be reported again.
        return true;
    });
    return sends;
}

std::string finalTextAfterLiveEnding(std::string_view live, std::string_view finalText, const Phrases& phrases) {
    LiveEndingCheck check;
    auto result = check.check(live, {phrases.done, phrases.send, phrases.wake}, true, false);
    // A single text can't satisfy a phrase that needs two checks, so such a phrase ends here too.
    if (!result.decision || result.decision->soundAlike) return "live check didn't finish";
    return DictationText::process(finalText, phrases.done, phrases.send,
                                  {result.decision->phrase, false, result.ending.before})
        .text;
}

std::string describe(const EndPhraseOutcome& outcome) {
    return std::string(rawValue(outcome.via)) + " | sent " + (outcome.send ? "true" : "false") + " | " + outcome.text;
}

std::vector<float> testTone(double level, double seconds) {
    const auto count = static_cast<size_t>(seconds * kSampleRate);
    // The RMS of a sine is its peak divided by the square root of 2, so the peak is scaled up by
    // it: -20 dB gives an RMS of 0.1 and a peak of about 0.141.
    const double amplitude = std::pow(10.0, level / 20) * std::sqrt(2.0);
    std::vector<float> samples(count);
    // A step of 0.2 radians per sample is about 509 Hz at 16 kHz.
    for (size_t i = 0; i < count; ++i) samples[i] = float(amplitude * std::sin(0.2 * double(i)));
    return samples;
}

bool endsInSendWord(std::string_view text) {
    static const std::vector<std::string> naive = [] {
        std::vector<std::string> words{"send"};
        const auto& alike = DictationText::sendSoundAlikes();
        words.insert(words.end(), alike.begin(), alike.end());
        return words;
    }();
    auto words = lowerWords(text);
    // Sizes are unsigned, so the subtraction is guarded: five words start at index 2, two words at
    // index 0.
    for (size_t i = words.size() > 3 ? words.size() - 3 : 0; i < words.size(); ++i)
        if (std::find(naive.begin(), naive.end(), words[i]) != naive.end()) return true;
    return false;
}

bool allEndInSendWord(const std::vector<std::string>& texts) {
    // An empty list gives true.
    return std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return endsInSendWord(text); });
}

std::string soundAlikeSendTrace(const std::vector<std::string>& checks) {
    std::vector<std::string> entries;
    LiveSoundAlikeSend tracker;
    // The tracker fires on the second equal ending and then clears itself, so four identical
    // checks with a sound-alike give "-", the words, "-", the words. With an empty wake phrase
    // nothing is refused as a wake phrase, and with an empty finish phrase a fuzzy send has no
    // rival to beat.
    for (const auto& text : checks) entries.push_back(tracker.update(text, kTraceSendPhrase, "", "").value_or("-"));
    return unicode::joined(entries, " / ");
}

}  // namespace quendra::LiveEndingReplay
