// The end of a finish that does not come back: a recognition that hangs (a recognizer stuck, a
// model still loading behind it) would hold the dictation in processing. A stop (key, link, menu)
// ends it at once: the bar says it was not typed and History keeps the dictation at once, so that
// the text that comes later joins that item. With no stop, the deadline ends it (the bar says it
// failed). Either way the state goes back to idle, and a run that comes back after that types
// nothing (the user has moved on): its text is kept in History as not typed, with the reason.
#include "Sources/Quendra/Dictation/FinishRun.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"
#include "Sources/Quendra/Dictation/TimingLine.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

// A recognition runs many times faster than the audio; a model load on the first dictation
// takes some seconds more. Past this, nothing is coming.
constexpr double kDeadlineBaseSeconds = 30;
constexpr double kDeadlinePerAudioSecond = 2;
constexpr const char* kStoppedReason = "the dictation was stopped before it was recognized";
constexpr const char* kStoppedLateReason = "it was recognized only after the dictation was stopped";

}  // namespace

double finishDeadlineSeconds(double audioSeconds) {
    return kDeadlineBaseSeconds + kDeadlinePerAudioSecond * std::max(0.0, audioSeconds);
}

bool FinishPipeline::endOnStop() {
    auto run = latest_.lock();
    if (!run || run->givenUp) return false;
    giveUp(run, secondsBetween(run->requestedAt, now()), true);
    return run->givenUp;
}

void FinishPipeline::watchDeadline(const RunPtr& run) {
    const double seconds = finishDeadlineSeconds(run->audioSeconds());
    // The run is held weakly: one that has ended is gone by then.
    session_.core().dispatcher().mainLoop().postAfter(
        seconds, [weak = std::weak_ptr(self_), watched = std::weak_ptr<Run>(run), seconds] {
            auto self = weak.lock();
            auto running = watched.lock();
            if (self && *self && running && !running->givenUp) (*self)->giveUp(running, seconds);
        });
}

void FinishPipeline::giveUp(const RunPtr& run, double seconds, bool byStop) {
    auto& core = session_.core();
    // A run whose delivery is done holds no dictation any more.
    if (core.state.value != DictationState::Case::processing) return;
    run->givenUp = true;
    const auto& q = run->request;
    if (byStop) {
        const bool keep = core.services().settings.keepHistory;
        appLog("finish: stopped " + foundation::fixedDecimal(seconds, 1) + "s into the finish of " +
               foundation::fixedDecimal(run->audioSeconds(), 1) + "s of audio (" + q.how +
               "): the dictation is ended, not typed" +
               (keep ? "; it is kept in History, where a text that still comes joins it" : "; History is off"));
        core.services().bar.finish(
            {DictationBar::Outcome::Kind::failed, keep ? "Stopped: not typed, kept in History" : "Stopped: not typed"});
        backToIdle();
        if (keep) {
            HistoryItem item;
            item.date = now();
            item.app = q.appName;
            item.timing = HistoryItem::Timing{std::round(run->audioSeconds() * 10) / 10, 0, 0, {}};
            item.notPasted = true;
            item.notPastedReason = kStoppedReason;
            run->keptAtStop = item;
            appendHistory(std::move(item));
        }
        OutcomeRecord{{}, std::nullopt, "failed", "stopped", q.startedByWake, q.handsFree}.post(s_.notifications);
        return;
    }
    appLog("finish: no text after " + foundation::fixedDecimal(seconds, 0) + "s for " +
           foundation::fixedDecimal(run->audioSeconds(), 1) + "s of audio (" + q.how +
           "): the dictation is ended; a text that still comes goes to History, not typed");
    const std::string message = core.modelReady() ? "Couldn't transcribe that" : "Speech model not downloaded";
    core.services().bar.finish({DictationBar::Outcome::Kind::failed, message});
    backToIdle();
    OutcomeRecord{{}, std::nullopt, "failed", "no text in time", q.startedByWake, q.handsFree}.post(s_.notifications);
}

void FinishPipeline::keepLateArrival(const RunPtr& run) {
    const auto& r = *run;
    const auto& q = r.request;
    // The furthest text the run got to: finished, decided, or as heard.
    const std::string& text = !r.result.text.empty() ? r.result.text : !r.decidedText.empty() ? r.decidedText : r.heardText;
    // From the hand-over, as the stop's line counts: a finish held up before its recognition began
    // has its own start only once it goes on.
    const double late = secondsBetween(r.requestedAt, now());
    const std::string ended = r.keptAtStop ? "finish: the dictation ended by a stop came back "
                                           : "finish: the dictation ended for taking too long came back ";
    if (r.failure || text.empty()) {
        appLog(ended + foundation::fixedDecimal(late, 0) + "s after its start without a text");
        return;
    }
    // A dictation kept at its stop is filled in, even when History was switched off since.
    const bool keep = r.keptAtStop || session_.core().services().settings.keepHistory;
    std::string line = ended + foundation::fixedDecimal(late, 0) + "s after its start: not typed" +
                       (r.keptAtStop ? ", its History item filled in" : keep ? ", kept in History" : "; History is off");
    if (q.logDictatedText) line += "\n  text: " + text;
    appLog(line);
    if (!keep) return;
    HistoryItem item = r.keptAtStop.value_or(HistoryItem{});
    if (!r.keptAtStop) {
        item.date = now();
        item.app = q.appName;
    }
    item.raw = !r.decidedText.empty() ? r.decidedText : r.heardText;
    item.text = text;
    item.command = r.result.isCommand;
    item.scores = r.recognition.scores;
    item.timing = HistoryItem::Timing{std::round(r.audioSeconds() * 10) / 10, wholeMilliseconds(r.asrSeconds).value_or(0),
                                      wholeMilliseconds(r.cleanupSeconds).value_or(0), r.result.how};
    item.notPasted = true;
    if (r.keptAtStop) {
        item.notPastedReason = kStoppedLateReason;
        if (s_.replaceHistory) s_.replaceHistory(std::move(item));
        return;
    }
    item.notPastedReason = "it was recognized only after the dictation had ended";
    appendHistory(std::move(item));
}

}  // namespace quendra
