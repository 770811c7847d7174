// The end of a finish, on the main loop: the timing line, the delivery (read aloud, a plain
// Return, a failure or nothing-heard notice, or the paste with its follow-ups), the return to
// idle, the outcome record and the comparison with a second speech model; and Paste Last
// Dictation.
#include "Sources/Quendra/Dictation/FinishRun.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/KeyText.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"
#include "Sources/Quendra/Dictation/TimingLine.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Speed/SpeedCounting.hpp"
#include "Sources/Quendra/Speed/SpeedTexts.hpp"

#include <cmath>

namespace quendra {
namespace {

constexpr double kPasteLastDelay = 0.05;
// For the notice without a Copy button, shown where the clipboard does not reach other apps; there
// is nothing to click, so it may go sooner.
constexpr double kUnreadNoticeSeconds = 5;
constexpr double kCopyNoticeSeconds = 8;  // time to reach its button

// Empty when no app is in front. Callers must allow for that: deliver then leaves the
// last-dictation record as it was.
std::optional<int32_t> frontPid(const appkit::Workspace& workspace) {
    auto front = workspace.frontmostApplication();
    return front ? std::optional(front->processIdentifier) : std::nullopt;
}

}  // namespace

// `whyNot` is set in the middle of a sentence, so it should come without a final period. With app
// "Editor", reason "no text field" and onClipboard false, the result is "Couldn't type into
// Editor: no text field. The text is in History."
std::string unreadPasteNotice(const std::string& app, const std::string& whyNot, bool onClipboard) {
    // A window the desktop told nothing about has no name worth showing.
    const std::string where = app.empty() || app == "unknown" ? "the app in front" : app;
    if (whyNot.empty())
        return "Couldn't type into " + where + (onClipboard ? "; the text is on the clipboard." : "; the text is in History.");
    return "Couldn't type into " + where + ": " + whyNot +
           (onClipboard ? ". The text is on the clipboard." : ". The text is in History.");
}

// Takes a failed recognition through the same deliver as a success, so the return to idle and the
// outcome record are not repeated here. Clearing the result matters: deliver picks its failure
// branch only when the text is empty and no read flag is set. The description goes to the log
// alone; the bar shows one of the two fixed messages.
void FinishPipeline::fail(const RunPtr& run, const std::string& description) {
    appLog("transcription failed: " + description);
    run->failure = session_.core().modelReady() ? "Couldn't transcribe that" : "Speech model not downloaded";
    run->result = {};
    deliver(run);
}

void FinishPipeline::backToIdle() {
    auto& session = session_;
    session.core().setState(DictationState::idle());
}

void FinishPipeline::logTimingLine(const Run& r) {
    const auto& q = r.request;
    auto& session = session_;
    TimingFigures figures;
    figures.micSeconds = q.micSeconds;
    figures.soundSeconds = q.soundSeconds;
    figures.sampleCount = q.samples.size();
    // Ends where the finishing step starts, so cleanup time is not in this figure; it is reported
    // separately in the next one.
    figures.pipelineSeconds = secondsBetween(r.start, r.finishStart);
    figures.cleanupSeconds = r.cleanupSeconds;
    figures.how = r.result.how;
    figures.level = levelInForce(r.profile, q.cleanup);
    figures.appName = q.appName;
    figures.decidedText = r.decidedText;
    figures.finishedText = r.result.text;
    figures.memoryBytes = s_.memoryBytes ? s_.memoryBytes() : 0;
    figures.profile = r.profile;
    const auto stats = session.core().services().cleaner.paragraphCache().stats();
    // The paragraph figures stay unset when the cleaner's paragraph cache did no work.
    if (stats.chunks > 0 || stats.background > 0)
        figures.paragraphs = stats.summary() + " passes=" + std::to_string(session.live().paragraphPasses);
    figures.siteNote = r.siteNote;
    figures.levelReport = Recorder::levelReport(q.samples, DictationCore::sampleRate);
    figures.logDictatedText = q.logDictatedText;
    figures.isCommand = r.result.isCommand;
    figures.selection = q.selection;
    appLog(timingLine(figures));
}

// Each branch does its own delivery and names an outcome; the shared tail then goes back to idle,
// posts the record and starts the comparison. The branch order carries meaning: read requests come
// before the Return case, and the empty-text cases run from the most specific to plain nothing
// heard, so the last branch has text to insert.
void FinishPipeline::deliver(const RunPtr& run) {
    auto& r = *run;
    const auto& q = r.request;
    const auto& services = session_.core().services();
    const auto& result = r.result;
    if (!r.failure) logTimingLine(r);

    // A failed recognition never presses Return: the field may hold anything.
    bool pressReturn = false;
    if (!r.failure) {
        // A send phrase or a held Shift asks for Return even without text, which is how a lone
        // send phrase reaches the send-only branch below. A profile's own Return needs text, so
        // silence in such an app presses nothing. A command result blocks both.
        if ((r.outcome && r.outcome->send) || q.shiftHeld) pressReturn = !result.isCommand;
        else pressReturn = r.profile && r.profile->pressReturn && !result.text.empty() && !result.isCommand;
    }

    std::string outcome;
    if (result.isReadRequest) {
        session_.core().hideBarUnlessOutcome();
        if (s_.readSelection) s_.readSelection(q.selection);
        outcome = "read-aloud";
    } else if (result.isReadOff) {
        if (s_.readOffNotice) s_.readOffNotice();
        outcome = "read-aloud-off";
    } else if (pressReturn && result.text.empty() && r.decidedText.empty()) {
        session_.core().hideBarUnlessOutcome();
        const auto front = frontPid(services.workspace);
        // One reading of the clock serves both the decision and the new record, so the two cannot
        // disagree.
        const auto now = this->now();
        // Return goes only into the app that just got the unsent dictation.
        if (auto reason = IdleSend::sendReason(IdleSend::decide(now, services.delivery.lastDictation, front))) {
            appLog("send phrase: nothing sent: " + *reason);
            services.bar.finish({DictationBar::Outcome::Kind::nothingHeard, {}});
            outcome = "nothing-heard";
        } else {
            services.paster.pressReturn(0);
            // Recorded only after the Return went out, and only with a known app, since later send
            // decisions compare the front app with this record.
            if (front) services.delivery.lastDictation = IdleSend::Last{*front, now, true};
            postDictationNotice(s_.notifications, q.handsFree, true, q.startedByWake);
            outcome = "sent-only";
        }
    } else if (result.text.empty() && r.failure) {
        services.bar.finish({DictationBar::Outcome::Kind::failed, *r.failure});
        outcome = "failed";
    } else if (result.text.empty() && result.isCommand) {
        services.bar.finish({DictationBar::Outcome::Kind::failed, "Couldn't rewrite that"});
        // The bar only says that the rewrite failed; this keeps the spoken instruction in History.
        // `r.failure` stays unset on this path, so the comparison below can still run although the
        // outcome is "failed".
        keepUnappliedEdit(r);
        outcome = "failed";
    } else if (result.text.empty()) {
        services.bar.finish({DictationBar::Outcome::Kind::nothingHeard, {}});
        outcome = "nothing-heard";
    } else {
        outcome = deliverText(run, pressReturn);
    }

    backToIdle();
    // Renames a plain paste only: text that ended as "copied" or "rewritten" keeps that outcome
    // even when the app was switched.
    if (outcome == "pasted" && r.switchedApp) outcome = "command:switch-app";
    const std::string detail =
        r.switchedApp ? "switched to " + *r.switchedApp + " and typed your words there." : std::string();
    OutcomeRecord{r.heardText, r.outcome, outcome, detail, q.startedByWake, q.handsFree}.post(s_.notifications);
    compareModels(run);
}

HistoryItem::Timing FinishPipeline::historyTiming(const Run& r) {
    // At 16 kHz, 1600 samples are a tenth of a second, so rounding before dividing by 10 gives
    // seconds to one decimal: 52,000 samples make 32.5, rounded to 33, stored as 3.3. A duration
    // that gives no whole milliseconds is stored as 0.
    return {std::round(double(r.request.samples.size()) / 1600) / 10,
            wholeMilliseconds(secondsBetween(r.start, r.finishStart)).value_or(0),
            wholeMilliseconds(r.cleanupSeconds).value_or(0), r.result.how};
}

// The item's text is left unset and the spoken words go in `raw`, so the entry shows what was
// asked for without claiming a result. With a reason "timeout" it reads "no rewrite (timeout)".
void FinishPipeline::keepUnappliedEdit(const Run& r) {
    if (!session_.core().services().settings.keepHistory) return;
    const auto& q = r.request;
    HistoryItem item;
    item.date = now();
    item.app = q.appName;
    item.raw = r.decidedText;
    item.command = true;
    item.scores = r.recognition.scores;
    item.timing = historyTiming(r);
    item.notPasted = true;
    item.notPastedReason = "no rewrite" + (r.result.why ? " (" + *r.result.why + ")" : std::string());
    appendHistory(std::move(item));
}

std::string FinishPipeline::deliverText(const RunPtr& run, bool pressReturn) {
    auto& r = *run;
    const auto& q = r.request;
    const auto& services = session_.core().services();
    auto& settings = services.settings;
    const auto& text = r.result.text;
    const bool isCommand = r.result.isCommand;

    // Shared by the unread callback and the history item written at the end; markNotPasted finds
    // the item by it, so both must use the same value.
    const foundation::UUID historyId;
    // A paste no app read: the bar says where the text is (with a Copy button that puts it there
    // again, where the clipboard reaches other apps) and the history marks it not pasted.
    auto unread = [weak = std::weak_ptr(self_), app = q.appName, historyId, text,
                   onClipboard = s_.pasteboard.reachesOtherApps()](const std::string& whyNot) {
        // The callback may run after the pipeline is gone, so it holds only a weak pointer and its
        // own copies of the text and app name, never the run.
        auto alive = weak.lock();
        if (!alive || !*alive) return;
        FinishPipeline& pipeline = **alive;
        appLog("paste: " + app + " did not take the text (not pasted" + (whyNot.empty() ? "" : ": " + whyNot) + ")");
        auto& bar = pipeline.session_.core().services().bar;
        const std::string notice = unreadPasteNotice(app, whyNot, onClipboard);
        // The button can be pressed well after this callback has returned, hence a separate copy
        // of the text and a second check that the pipeline still exists.
        auto copyAgain = [weak, text] {
            auto still = weak.lock();
            if (!still || !*still) return;
            (*still)->copyText(text);
            appLog("paste: copied again (" + std::to_string(unicode::characterCount(text)) + " chars)");
        };
        if (pipeline.session_.core().services().settings.showOverlay) {
            if (onClipboard) bar.flashWithCopy(notice, std::move(copyAgain), kCopyNoticeSeconds);
            else bar.flash(notice, true, kUnreadNoticeSeconds);
        }
        // Outside the overlay check: with the overlay off no notice appears, but History is still
        // marked.
        if (pipeline.s_.markNotPasted) pipeline.s_.markNotPasted(historyId, whyNot);
    };
    const bool pasted = services.delivery.insertText(text, !q.selection, pressReturn, std::move(unread));
    using Kind = DictationBar::Outcome::Kind;
    // Not pasted wins over command: a rewrite that could not be inserted is reported as copied, so
    // the user is told where to find it.
    const Kind kind = !pasted ? Kind::copied : isCommand ? Kind::rewritten : Kind::pasted;

    const HistoryItem::Timing timing = historyTiming(r);
    std::optional<std::string> speedLabel;
    // Without a speed recorder, or when the dictation does not count, the label stays empty and
    // the bar finishes without a rate.
    if (s_.recordSpeed &&
        YourSpeed::counts({text, pasted, settings.trackSpeed, isCommand, false, r.result.how == "snippet"})) {
        s_.recordSpeed(text, {timing.audio, timing.asr, timing.cleanup}, q.speakingSeconds);
        const YourSpeed::Count counted = YourSpeed::wordCount(text);
        speedLabel = YourSpeed::barRateLabel(
            counted.count, counted.unit, YourSpeed::recordingSeconds(timing.audio, q.speakingSeconds),
            {settings.showOverlay, settings.trackSpeed, settings.showSpeedOnBar, settings.showWordCount});
    }
    // Text left on the clipboard is pasted with the key the app in front pastes it with.
    std::string pasteKeys;
    // Looked up for copied text only; an unknown app or one without a known key gives an empty
    // string.
    if (kind == Kind::copied) pasteKeys = appkit::KeyText::clipboardPasteFor(q.bundleID.value_or("")).value_or("");
    services.bar.finish({kind, pasteKeys, speedLabel});
    if (r.notice && settings.showOverlay) services.bar.flash(*r.notice, false, 3);
    if (!pasted && services.delivery.deliverNote) {
        appLog("bar: " + *services.delivery.deliverNote);  // where the text went, as the user is told
        if (settings.showOverlay) services.bar.flash(*services.delivery.deliverNote, false, 4);
    }

    // Copied and rewritten texts skip all of this, so a first dictation that only reached the
    // clipboard leaves `firstDictationDone` unset.
    if (pasted && !isCommand) {
        postDictationNotice(s_.notifications, q.handsFree, pressReturn, q.startedByWake);
        if (s_.startWatching) s_.startWatching(text, q.appName, frontPid(services.workspace));
        if (!settings.firstDictationDone) {
            settings.firstDictationDone.set(true);
            appLog("first successful dictation");
        }
    }
    // Done for copied and rewritten text too, and whether or not History is on.
    session_.core().rememberLastText(text);
    if (settings.keepHistory) {
        HistoryItem item;
        item.id = historyId;
        item.date = now();
        item.app = q.appName;
        item.raw = r.decidedText;
        item.text = text;
        item.command = isCommand;
        item.scores = r.recognition.scores;
        item.timing = timing;
        appendHistory(std::move(item));
    }
    return std::string(kind == Kind::copied ? "copied" : kind == Kind::rewritten ? "rewritten" : "pasted");
}

// Compares the raw recognized text, not the finished one, since the cleaner's changes would say
// nothing about the speech model. It needs History on and a recognition that gave text.
void FinishPipeline::compareModels(const RunPtr& run) {
    const auto& r = *run;
    if (!s_.compare || r.failure || !r.recognized || r.recognition.text.empty()) return;
    if (!session_.core().services().settings.keepHistory) return;
    ModelCompare::Result typed{r.asrLabel, r.recognition.text, wholeMilliseconds(r.asrSeconds).value_or(0),
                               r.recognition.scores ? std::optional(r.recognition.scores->overall) : std::nullopt};
    // Capturing `run` keeps the samples alive without copying them, and the copied `compare`
    // function means the queued work does not touch the pipeline.
    compareQueue_->post([compare = s_.compare, run, typed = std::move(typed)] {
        compare(run->request.samples, typed, run->request.appName);
    });
}

// Refused unless the dictation is idle, so it cannot mix with a recording or a delivery under way.
// Where keys cannot be posted, the text goes to the clipboard and the status note is set before
// the menu is updated.
void FinishPipeline::pasteLastDictation(const std::string& text) {
    const auto& services = session_.core().services();
    if (session_.core().state.value != DictationState::Case::idle) {
        appLog("paste last dictation: not while dictating");
        return;
    }
    if (services.paster.canPostKeys()) {
        const auto front = services.workspace.frontmostApplication();
        appLog("paste last dictation: " + std::to_string(unicode::characterCount(text)) + " chars into " +
               (front && front->localizedName ? *front->localizedName : "?"));
        services.delivery.pasteAgain(text, kPasteLastDelay);
        return;
    }
    copyText(text);
    appLog("paste last dictation: this desktop lets no keys be posted, copied instead");
    services.delivery.statusNote = noKeyPostingNote;
    session_.core().updateMenu();
}

void FinishPipeline::copyText(const std::string& text) {
    // Clearing has to come first; the other way round it would wipe the text just set.
    s_.pasteboard.clearContents();
    s_.pasteboard.setString(text);
}

}  // namespace quendra
