// The decisions about a recognized dictation before it is finished: the end and send phrase
// (live against final), "delete that" / "undo that", the read phrase, spoken commands, a stray
// wake word, the website profile; then the finishing step. All on the pipeline's queue.
#include "Sources/Quendra/Dictation/FinishRun.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Commands/SpokenCommand.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"
#include "Sources/Quendra/Transcription/LeadingPhrase.hpp"
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra {

// A profile without a cleanup level of its own leaves the setting in force.
CleanupLevel levelInForce(const std::optional<AppProfile>& profile, CleanupLevel setting) {
    return profile && profile->cleanup ? *profile->cleanup : setting;
}

namespace {

// The budget given to readAddress, 50 ms: the pipeline's queue waits for the read before it can
// finish the text.
constexpr double kAddressBudgetSeconds = 0.05;

// The cast cuts off fractions: 12.9 ms counts as 12.
int64_t wholeMillisecondsBetween(FinishPipeline::Date from, FinishPipeline::Date to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// A dictation into a known browser while website profiles exist reads the page's host.
bool readsAddress(const FinishRequest& q) {
    // finish reads q.pid without a check of its own and relies on the test here.
    return !q.siteProfiles.empty() && q.pid && q.bundleID && BrowserURL::browsers().contains(*q.bundleID);
}

// Keeps what the first spot leaves over; a text without the phrase comes back unchanged.
std::string withoutWakePhrase(const std::string& text, const std::string& wakePhrase) {
    auto spots = spotPhrase(text, wakePhrase, 2);
    return spots.empty() ? text : spots.front().rest;
}

// The end phrase outcome's statistics and log line, and the notice about a send phrase that the
// final text did not confirm.
void noteEndPhrase(FinishPipeline::Run& r, const FinishPipeline::Services& s) {
    // r.outcome must be set, so decide calls this right after process.
    const auto& q = r.request;
    const auto& outcome = *r.outcome;
    switch (outcome.via) {
        case EndPhraseOutcome::Via::liveContradicted:
            appLog("end phrase: live text heard \"" + outcome.phrase.value_or("") +
                   "\" but the final text says otherwise: not sent");
            // A contradicted finish phrase needs no notice, as nothing was going to be sent. The
            // end of the recorded samples goes into the choice of the notice.
            if (!q.activeSendPhrase.empty() && outcome.phrase == q.activeSendPhrase)
                r.notice = DictationText::contradictedSendNotice(
                    q.activeSendPhrase, DictationText::endedQuietly(q.samples, DictationCore::sampleRate));
            break;
        case EndPhraseOutcome::Via::none:
            // Misses are counted for hands-free dictations alone, where a phrase was expected to
            // end the recording.
            if (q.handsFree && s.recordPhraseMisses)
                s.recordPhraseMisses({q.activeFinishPhrase, q.activeSendPhrase}, outcome.text);
            break;
        case EndPhraseOutcome::Via::final:
        case EndPhraseOutcome::Via::live:
            if (s.recordPhraseHit) s.recordPhraseHit("end", outcome.phrase.value_or(""), outcome.text);
            break;
    }
}

}  // namespace

// Each step may replace r.decidedText for the next, so their order matters. An end action or a
// spoken command leaves early through the main loop; everything else goes on to finish on this
// queue.
void FinishPipeline::decide(const RunPtr& run) {
    auto& r = *run;
    const auto& q = r.request;
    auto liveBefore = q.liveBefore;
    // process compares these words one by one with the heard text, so the dictionary's
    // replacements go in before that.
    if (liveBefore) liveBefore = applyDictionary(*liveBefore, q.dictionary);
    r.outcome = DictationText::process(r.heardText, q.activeFinishPhrase, q.activeSendPhrase,
                                       {q.liveEnding, q.liveAlone, liveBefore});
    noteEndPhrase(r, s_);

    // Looks at the text after the end phrase is taken off, so "delete that" followed by the finish
    // phrase still counts.
    if (auto action = PowerWords::endAction(r.outcome->text)) {
        // In a wake session "power, delete that" has just the wake phrase in front, which must not
        // count as dictated words: act is then true. With "buy milk" in front it is false. Either
        // way the run is not finished as a text.
        const auto before = q.startedByWake ? withoutWakePhrase(action->before, q.wakePhrase) : action->before;
        const bool act = unicode::letterOrDigitRuns(before).empty();  // nothing else said: the last dictation
        const auto which = action->action == PowerWords::EndAction::deleteThat ? DictationRelease::EndAction::deleteThat
                                                                               : DictationRelease::EndAction::undoThat;
        onMainForRun(run, [which, act](FinishPipeline& self) { self.session_.release().applyEndAction(which, act); });
        return;
    }

    r.decidedText = r.outcome->text;
    if (q.startedByWake) {
        r.decidedText = withoutWakePhrase(r.decidedText, q.wakePhrase);
        // Tests the heard text, as the wake phrase is already gone from r.decidedText. A read
        // request becomes the bare read phrase.
        if (ReadAloud::isReadRequest(r.heardText, q.wakePhrase, q.readPhrase)) r.decidedText = q.readPhrase;
    }
    // The recording was ended because the live text was the read phrase. That choice holds even if
    // the final text differs, so the final text is replaced and not pasted.
    if (q.how == "read-phrase" && r.decidedText != q.readPhrase) {
        std::string line = "decide once: a live check ended this on the read phrase: reads; the final text isn't pasted";
        if (q.logDictatedText) line += "\n  final: " + r.decidedText + "\n  live: " + q.liveText.value_or("");
        appLog(line);
        r.decidedText = q.readPhrase;
    }

    // The final text itself gives no command: the intent is spotted as for a key start.
    using Action = LiveCommand::Intent::Action;
    std::optional<LiveCommand::Intent> intent;
    // After a wake start intent stays empty, which also keeps strict false below.
    if (!q.startedByWake && s_.spotIntent) {
        intent = s_.spotIntent(r.decidedText, false, q.wakePhrase, q.enabledCommands, q.commandPhrases);
        // A read phrase with other words around it is reduced to the phrase itself.
        if (intent && intent->action == Action::read && !intent->alone) r.decidedText = q.readPhrase;
    }
    // Takes command mode and an intent that is a command with nothing else said; a command inside
    // a longer sentence does not make it strict.
    const bool strict = q.commandMode && intent && intent->alone && intent->action == Action::command;
    auto commandText =
        SpokenCommand::commandText(r.decidedText, q.startedByWake, q.wakePhrase, !q.enabledCommands.empty(), strict);
    // An empty command text counts as none. The text is copied into the task because commandText
    // ends with this call.
    if (commandText && !commandText->empty()) {
        onMainForRun(run, [run, text = *commandText](FinishPipeline& self) { self.checkCommand(run, text); });
        return;
    }
    finish(run);
}

// Reached straight from decide, or through offMain when the command handler found nothing to run
// or switched the application. The work stays off the main loop; just the delivery goes back to
// it.
void FinishPipeline::finish(const RunPtr& run) {
    auto& r = *run;
    const auto& q = r.request;
    // Comes after the command check, so a leading wake word is still there when the text is tested
    // for a command.
    if (auto removed = removeLeadingPhrase(r.decidedText, q.wakePhrase, q.startedByWake, q.silenceBefore)) {
        std::string line = "stray wake word: a key start " + foundation::fixedDecimal(q.silenceBefore.value_or(0), 1) +
                           "s after the listener heard speech began with the wake word on its own: taken off";
        if (q.logDictatedText) line += "\n  before: " + r.decidedText;
        appLog(line);
        r.decidedText = *removed;
    }

    // Taken before the address read, so r.cleanupSeconds includes the wait for it.
    r.finishStart = now();
    // A command that switched the application has no address to wait for.
    if (s_.readAddress && !r.switchedApp && readsAddress(q)) {
        const auto waitStart = now();
        const auto read = s_.readAddress(*q.pid, kAddressBudgetSeconds);
        if (read.value == BrowserURL::Outcome::Case::unread) {
            // On a failed read, as with a host that matches no site, the profile the run already
            // had stays in force.
            r.siteNote = "unread (" + read.reason + ")";
        } else if (auto site = SiteProfile::best(read.host, q.siteProfiles)) {
            // Replaces the application's profile as a whole, and must happen before the input
            // below takes its cleanup level from r.profile.
            r.profile = site->asAppProfile(q.bundleID.value_or(""));
            r.siteNote = SiteProfile::normalizedDomain(site->domain).value_or(site->domain) + " (" + read.via + ")";
        } else {
            r.siteNote = "none";
        }
        // The read runs inside the wait, so both take the same time.
        const auto waited = std::to_string(wholeMillisecondsBetween(waitStart, now()));
        *r.siteNote += " url=" + waited + "ms wait=" + waited + "ms";
    }

    const double elapsed = secondsBetween(r.start, now());
    // Slow means over 1 s and over 3% of the audio's length: for 10 s of audio the limit is 1 s,
    // as 3% is just 0.3 s; for 60 s it is 1.8 s.
    const bool slow = elapsed > 1 && elapsed > r.audioSeconds() * 0.03;
    auto& delivery = session_.core().services().delivery;
    // Filled by position, so the order here must follow the fields of FinishInput.
    DictationText::FinishInput input{r.decidedText,
                                     q.selection,
                                     q.readPhrase,
                                     q.readPhraseActive,
                                     levelInForce(r.profile, q.cleanup),
                                     q.appName,
                                     r.profile,
                                     q.dictionary,
                                     q.snippets,
                                     slow,
                                     std::nullopt,
                                     [&delivery] { delivery.showRewritingStage(); },
                                     [&delivery] { delivery.showFormattingStage(); },
                                     {}};
    // Blocks this queue until the text is ready; the two callbacks above show the stage meanwhile.
    r.result = DictationText::finishText(input, session_.core().services().cleaner);
    r.cleanupSeconds = secondsBetween(r.finishStart, now());
    // The task holds the run by its shared pointer, which keeps the result alive until the main
    // loop delivers it.
    onMainForRun(run, [run](FinishPipeline& self) { self.deliver(run); });
}

}  // namespace quendra
